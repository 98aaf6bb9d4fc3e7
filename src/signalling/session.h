// Call transfers, followed from the REFER to their end by a small state machine.
#pragma once

#include <memory>
#include <string_view>

#include "phone/ct_session.h"

namespace qnz {

// As transferor. Both send the REFER and record the session. A failure, even one to send, reaches the line
// later as the call handed back, never inside these.
void ct_session_transfer_blind(std::unique_ptr<call> transferee, std::string_view target);
void ct_session_transfer_attended(std::unique_ptr<call> transferee, std::unique_ptr<call> consultation);

// As transferee: calls the target that the peer of the current call referred us to.
int phone_transfer_invite(phone& ph, line& ln, std::string_view refer_to);
// The first report to the transferor, once its REFER has been accepted.
void ct_session_report_trying(call& first);

// For a call that is being hung up: gives up the transfer that its peer asked for, if one is under way.
void ct_session_call_ended(call& c);

// The session outlives the event; either of its calls may not. Before CT_EV_FIRST_CALL_END and
// CT_EV_SECOND_CALL_END the raiser marks a call that the peer ended as call_phase::ended, and afterwards it
// deals with that call if it still lives.
int ct_session_raise(ct_session& session, ct_event event);

}  // namespace qnz
