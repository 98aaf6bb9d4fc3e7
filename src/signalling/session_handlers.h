// What the table of a transfer session shares with its two roles.
#pragma once

#include <memory>

#include "phone/ct_session.h"

namespace qnz {

// Ends what is left of the session's calls and deletes it.
int ct_session_release_timer(ct_session& session);

// Raises the failure of the session's role after the delay, unless the session has ended by then.
void ct_session_set_deadline(ct_session& session, msec delay);

// Ends a call that the session has taken over, for good, with the record of its conversation if it had one.
int ct_session_let_go(std::unique_ptr<call> c);

// Hangs the second call up, if there is one.
void ct_session_end_second_call(ct_session& session);

// Tells the handset that the line's queued calls have changed.
void line_refresh_queue(line& ln);

int on_ct_connecting_remote_busy(ct_session& session);
int on_ct_connecting_first_call_end(ct_session& session);
int on_ct_remote_ringing_remote_answer(ct_session& session);

int on_ct_waiting_notify_success(ct_session& session);
int on_ct_waiting_notify_failed(ct_session& session);
int on_ct_waiting_notify_first_call_end(ct_session& session);
int on_ct_waiting_notify_second_call_end(ct_session& session);

}  // namespace qnz
