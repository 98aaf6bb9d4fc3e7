// What a peer's message says about the peer: who calls, how it wants DTMF, and its SDP.
#pragma once

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

void get_remote_party_id(const osip_message_t& msg, call& c);
void get_p_asserted_identity(const osip_message_t& msg, call& c);
void get_vos_key(const osip_message_t& msg, call& c);
void get_remote_party_outband_dtmf_type(const osip_message_t& msg, call& c);

// 0 with the description, alone or one of several parts, in `sdp`; 1 when the message has none; -1 when it
// does not parse.
int get_sdp(const osip_message_t& msg, sdp_ptr& sdp);

}  // namespace qnz
