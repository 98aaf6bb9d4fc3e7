// The INVITE server transaction (RFC 3261 section 17.2.1). It ends with a 2xx: repeating that until its ACK
// arrives is the application's.
#include <algorithm>

#include "osip2/fsm.h"

namespace qnz {
namespace {

// An answer that the callback queues is run after this action, when the state is IST_PROCEEDING
// and has rows for it. In IST_PRE_PROCEEDING it would be ignored.
void ist_rcv_invite(osip_transaction_t& tr, osip_event_t& event) {
    tr.orig_request = std::move(event.sip);
    fsm_notify(tr, OSIP_IST_INVITE_RECEIVED, *tr.orig_request);
    tr.state = IST_PROCEEDING;
}

// The stored INVITE goes to the callback, and the new copy is dropped with its event. This also
// serves IST_COMPLETED, where the repeated response is the final one.
void ist_rcv_invite_again(osip_transaction_t& tr, osip_event_t&) {
    fsm_notify(tr, OSIP_IST_INVITE_RECEIVED_AGAIN, *tr.orig_request);
    fsm_repeat_response(tr, OSIP_IST_STATUS_1XX_SENT, OSIP_IST_STATUS_2XX_SENT_AGAIN,
                        OSIP_IST_STATUS_3456XX_SENT_AGAIN);
}

// The state stays IST_PROCEEDING, so any number of provisional answers can come before the final
// one.
void ist_snd_1xx(osip_transaction_t& tr, osip_event_t& event) {
    if (fsm_respond(tr, event) != 0) return;
    fsm_notify(tr, OSIP_IST_STATUS_1XX_SENT, *tr.last_response);
}

// The callback has to come before the termination, which raises the kill callback.
void ist_snd_2xx(osip_transaction_t& tr, osip_event_t& event) {
    if (fsm_respond(tr, event) != 0) return;
    fsm_notify(tr, OSIP_IST_STATUS_2XX_SENT, *tr.last_response);
    fsm_terminate(tr);
}

void ist_snd_3456xx(osip_transaction_t& tr, osip_event_t& event) {
    if (fsm_respond(tr, event) != 0) return;
    fsm_notify(tr, fsm_failure_callback(OSIP_IST_STATUS_3XX_SENT, *tr.last_response), *tr.last_response);
    const msec now = clock_now();
    // Timer G repeats the response until an ACK arrives, and timer H gives up waiting for it. Both
    // start only after a successful send, as a failed one has ended the transaction.
    tr.ist_context->timer_g.start(now);
    tr.ist_context->timer_h.start(now);
    tr.state = IST_COMPLETED;
}

void osip_ist_timeout_g_event(osip_transaction_t& tr, osip_event_t&) {
    osip_timer& timer_g = tr.ist_context->timer_g;
    // Doubles up to 4 seconds: from 500 the lengths are 1000, 2000, 4000 and then 4000 each time.
    timer_g.length = std::min(2 * timer_g.length, FIXED_T2);
    timer_g.start(clock_now());
    if (fsm_send_last_response(tr) != 0) return;
    fsm_notify(tr, OSIP_IST_STATUS_3456XX_SENT_AGAIN, *tr.last_response);
}

void ist_rcv_ack(osip_transaction_t& tr, osip_event_t& event) {
    tr.ack = std::move(event.sip);
    // The old state tells the first ACK from a repeated one, so it has to be read before the
    // assignment below.
    fsm_notify(tr, tr.state == IST_COMPLETED ? OSIP_IST_ACK_RECEIVED : OSIP_IST_ACK_RECEIVED_AGAIN, *tr.ack);
    tr.ist_context->timer_i.start(clock_now());
    // IST_CONFIRMED has no rows for timers G and H, so this change is what stops the repeats. A
    // further ACK comes through here again and restarts timer I.
    tr.state = IST_CONFIRMED;
}

// clang-format off
constexpr transition_t transitions[] = {
    {IST_PRE_PROCEEDING, RCV_REQINVITE,      ist_rcv_invite},
    {IST_PROCEEDING,     RCV_REQINVITE,      ist_rcv_invite_again},
    {IST_PROCEEDING,     SND_STATUS_1XX,     ist_snd_1xx},
    {IST_PROCEEDING,     SND_STATUS_2XX,     ist_snd_2xx},
    {IST_PROCEEDING,     SND_STATUS_3456XX,  ist_snd_3456xx},
    {IST_PROCEEDING,     TIMEOUT_UNANSWERED, fsm_timed_out},
    {IST_COMPLETED,      RCV_REQINVITE,      ist_rcv_invite_again},
    {IST_COMPLETED,      TIMEOUT_G,          osip_ist_timeout_g_event},
    {IST_COMPLETED,      TIMEOUT_H,          fsm_timed_out},
    {IST_COMPLETED,      RCV_REQACK,         ist_rcv_ack},
    {IST_CONFIRMED,      RCV_REQACK,         ist_rcv_ack},
    {IST_CONFIRMED,      TIMEOUT_I,          fsm_timed_out},
};
// clang-format on

}  // namespace

// Events without a row are ignored, for example an ACK while the INVITE has no final answer yet.
constinit const osip_statemachine_t ist_fsm = transitions;

osip_ist_t osip_ist_init(bool reliable) {
    return {
        .timer_g = {reliable ? osip_timer::UNUSED : osip_timer_settings().retransmit_t1},
        .timer_h = {FIXED_64_T1},
        .timer_i = {reliable ? 0 : FIXED_T4},
    };
}

message_ptr ist_create_resp_100(const osip_transaction_t& tr, const osip_message_t& invite) {
    message_ptr response = fsm_new_message_like(invite);
    // The Vias come from the stored INVITE, which is there only after ist_rcv_invite has run.
    // Before that the frame has no Via, and osip_response_destination would find no address for
    // it.
    if (response && tr.orig_request) list_append_clones<osip_via_t>(response->vias, tr.orig_request->vias);
    return response;
}

}  // namespace qnz
