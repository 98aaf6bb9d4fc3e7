// What the handlers of the answers to a call's own requests share.
#pragma once

#include "phone/app.h"

namespace qnz {

// The call, whoever owns it, that holds the transaction in the given field.
call* find_call(const osip_transaction_t& tr, weak_ref<osip_transaction_t> call::*field);

// The session for which the call is the one with the target, or null.
ct_session* session_calling(const call& c);

// Tells the owner of a call that did not come about, then lets the call go.
void invite_failed(call& c, int status);

void reinvite_accepted(call& c, const osip_message_t& response);
void reinvite_failed(call& c, int status);

// Ends a call that cannot go on. A line whose state has no row for the event sees the peer hang up.
void end_broken_call(call& c, line_event event);

// The body as a session description, whatever type it claims; null when there is none.
sdp_ptr sdp_in_answer(const osip_message_t& response);

}  // namespace qnz
