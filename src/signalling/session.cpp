/*
 * Runs a transfer session through tables, one per state, whose rows pair an event with a handler
 * and a next state. Events enter through ct_session_raise, also from the deadline timer, which
 * turns silence into the failure of the session's role. A transferee's session starts in
 * CT_CONNECTING, a transferor's in CT_WAITING_REFER_RESPONSE. Once the state is CT_FINISHED, a
 * release timer ends the calls that the session still owns and then deletes it from its line.
 */
#include "signalling/session.h"

#include "core/log.h"
#include "core/settings.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/session_handlers.h"
#include "ui/report.h"

namespace qnz {
namespace {

// Leaves the peers the time to end their calls themselves.
constexpr msec RELEASE_DELAY = 2000;

// The deadline set when the target was called is left running, so ringing gives the target no
// extra time.
int on_ct_connecting_remote_ringing(ct_session&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_ct_waiting_refer_response_success(ct_session&) {
    LOG_CHECKPOINT();
    return 0;
}

constexpr state_op<ct_session> ct_connecting_state_op_array[] = {
    {CT_EV_REMOTE_RINGING, on_ct_connecting_remote_ringing, CT_REMOTE_RINGING},
    {CT_EV_REMOTE_BUSY, on_ct_connecting_remote_busy, CT_FINISHED},
    {CT_EV_REMOTE_ANSWER, on_ct_remote_ringing_remote_answer, CT_FINISHED},
    {CT_EV_FIRST_CALL_END, on_ct_connecting_first_call_end, CT_FINISHED},
    {CT_EV_SECOND_CALL_END, on_ct_connecting_remote_busy, CT_FINISHED},
};

// CT_EV_REMOTE_RINGING has no row here, so repeated ringing finds no handler.
constexpr state_op<ct_session> ct_remote_ringing_state_op_array[] = {
    {CT_EV_REMOTE_BUSY, on_ct_connecting_remote_busy, CT_FINISHED},
    {CT_EV_REMOTE_ANSWER, on_ct_remote_ringing_remote_answer, CT_FINISHED},
    {CT_EV_FIRST_CALL_END, on_ct_connecting_first_call_end, CT_FINISHED},
    {CT_EV_SECOND_CALL_END, on_ct_connecting_remote_busy, CT_FINISHED},
};

// The report may overtake the response to the REFER, so both notify events are accepted here too.
// Losing the second call does not settle the transfer, and the wait goes on.
constexpr state_op<ct_session> ct_waiting_refer_response_op_array[] = {
    {CT_EV_REFER_SUCCESS, on_ct_waiting_refer_response_success, CT_WAITING_NOTIFY},
    {CT_EV_REFER_FAILED, on_ct_waiting_notify_failed, CT_FINISHED},
    {CT_EV_NOTIFY_SUCCESS, on_ct_waiting_notify_success, CT_FINISHED},
    {CT_EV_NOTIFY_FAILED, on_ct_waiting_notify_failed, CT_FINISHED},
    {CT_EV_FIRST_CALL_END, on_ct_waiting_notify_first_call_end, CT_FINISHED},
    {CT_EV_SECOND_CALL_END, on_ct_waiting_notify_second_call_end, CT_WAITING_REFER_RESPONSE},
};

constexpr state_op<ct_session> ct_waiting_notify_op_array[] = {
    {CT_EV_NOTIFY_SUCCESS, on_ct_waiting_notify_success, CT_FINISHED},
    {CT_EV_NOTIFY_FAILED, on_ct_waiting_notify_failed, CT_FINISHED},
    {CT_EV_FIRST_CALL_END, on_ct_waiting_notify_first_call_end, CT_FINISHED},
    {CT_EV_SECOND_CALL_END, on_ct_waiting_notify_second_call_end, CT_WAITING_NOTIFY},
    {CT_EV_REMOTE_BUSY, on_ct_waiting_notify_second_call_end, CT_WAITING_NOTIFY},
};

constexpr state_entry<ct_session> ct_session_state_entry[] = {
    {CT_CONNECTING, ct_connecting_state_op_array},
    {CT_REMOTE_RINGING, ct_remote_ringing_state_op_array},
    {CT_WAITING_REFER_RESPONSE, ct_waiting_refer_response_op_array},
    {CT_WAITING_NOTIFY, ct_waiting_notify_op_array},
};

// Deleting the session here would break a raiser that still uses it, such as the loop in
// ct_session_call_ended, which goes on through the line's list after the event.
void release_when_finished(ct_session& session) {
    if (session.state != CT_FINISHED) return;
    ktimer_rearm(timers_of(session), RELEASE_DELAY, ct_session_release_timer, session);
}

constexpr state_handle<ct_session> ct_session_state_handle = {ct_session_state_entry, release_when_finished};

// A transferor that hears nothing gets its call handed back; a transferee drops the target and
// reports 480 to its peer.
int ct_session_deadline_timer(ct_session& session) {
    ct_session_raise(session, session.role == CT_ROLE_TRANSFEROR ? CT_EV_NOTIFY_FAILED : CT_EV_REMOTE_BUSY);
    return 0;
}

}  // namespace

int ct_session_raise(ct_session& session, ct_event event) {
    return state_proc_event(ct_session_state_handle, event, session.state, session);
}

void ct_session_set_deadline(ct_session& session, msec delay) {
    ktimer_rearm(timers_of(session), delay, ct_session_deadline_timer, session);
}

// The calls go first, because deleting the session would destroy those still in its list without a
// BYE. After an answered transfer the first call is among them, as the target's call has taken its
// place on the line.
int ct_session_release_timer(ct_session& session) {
    LOG_CHECKPOINT();
    while (!session.calls.empty()) ct_session_let_go(klist_pop(session.calls));
    klist_delete(line_of(session).ct_sessions, &session);
    return 0;
}

int ct_session_let_go(std::unique_ptr<call> c) {
    if (!c) return -1;
    if (c->started) report_conversation(*c);
    // Fetched before the call below, since the order in which arguments are evaluated is
    // unspecified and c could already have been moved from.
    phone& ph = phone_of(*c);
    return phone_bye(ph, std::move(c));
}

// Taking the call out of the list first keeps the release timer from ending it again.
void ct_session_end_second_call(ct_session& session) {
    ct_session_let_go(klist_remove_get(session.calls, session.second_call.get()));
}

void line_refresh_queue(line& ln) {
    // A line that holds shows its queue although it refuses the event.
    const bool shown = line_change_state(ln, LNE_REFRESH) == 0 || ln.state == LS_HOLDING;
    // The new dialect learns of it with the next state report.
    if (!shown && gi_old_ui != UI_DIALECT_NEWUI) line_show_pending_call(ln);
}

}  // namespace qnz
