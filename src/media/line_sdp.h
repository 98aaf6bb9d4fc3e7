// Every session description that the daemon sends: offers, answers, hold and T.38. The builders give null
// after logging why.
#pragma once

#include <string_view>

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

sdp_ptr line_create_sdp(line& ln);
sdp_ptr line_create_sdp_with_call(line& ln, call& c);

sdp_ptr call_create_local_sdp(call& c, const sdp_message_t& offer);
sdp_ptr line_create_local_sdp(line& ln, const sdp_message_t& offer);
// What line_create_local_sdp() gives, for a call that need not be the current one.
sdp_ptr call_create_audio_answer(call& c, const sdp_message_t& offer);

// Both set call.i_t38.
sdp_ptr call_create_t38_sdp(call& c);
sdp_ptr line_create_t38_sdp(line& ln);

// Raises the version of `local` beyond that of the hold offer.
sdp_ptr line_create_hold_sdp(sdp_message_t& local);
// A copy of `local` that says "sendrecv".
sdp_ptr line_create_retrieve_sdp(const sdp_message_t& local);

// Gives a description that is about to be sent the call's origin line: the id and address of the call's
// first, and a version one above the last unless nothing else changed. The builders that take a call do it
// themselves; a description made otherwise needs it before it is sent.
void call_stamp_sdp(call& c, sdp_message_t& sdp);

// Whether the connection address is 0.0.0.0: the session's or, when it has none, the audio line's.
bool sdp_is_hold(const sdp_message_t* sdp);
bool is_t38(const line& ln, const sdp_message_t& sdp);
int sdp_get_ptime(const sdp_message_t& sdp);
// -1 when no media line of that kind maps the encoding.
int get_sdp_payload_type(const sdp_message_t& sdp, std::string_view media, std::string_view encoding);

void filter_sdp(sdp_message_t& sdp);
void media_port_set(sdp_message_t& sdp);
// Adds the fast cipher's key line when the offer has it, and only once.
void sdp_set_zudoze_key(sdp_message_t* answer, const sdp_message_t* offer);

}  // namespace qnz
