// The non-INVITE client transaction (RFC 3261 section 17.1.2).
#include <algorithm>

#include "osip2/fsm.h"

namespace qnz {
namespace {

void nict_snd_request(osip_transaction_t& tr, osip_event_t& event) {
    tr.orig_request = std::move(event.sip);
    // The address is used as it stands, with no fallback to the Request-URI. A request without a
    // Route needs one from osip_nict_set_destination first.
    if (fsm_send(tr, *tr.orig_request, tr.nict_context->destination) != 0) return;
    fsm_notify(tr, fsm_method_callback(OSIP_NICT_REGISTER_SENT, *tr.orig_request), *tr.orig_request);
    tr.state = NICT_TRYING;
}

void osip_nict_timeout_e_event(osip_transaction_t& tr, osip_event_t&) {
    osip_nict_t& nict = *tr.nict_context;
    const msec backed_off = std::min(2 * nict.timer_e.length, osip_timer_settings().retransmit_t2);
    // While trying, the interval doubles up to the configured T2; after a provisional answer it is
    // 4 seconds at once. With T2 at 4000, a length of 500 becomes 1000 in NICT_TRYING but 4000 in
    // NICT_PROCEEDING.
    nict.timer_e.length = tr.state == NICT_TRYING ? backed_off : FIXED_T2;
    nict.timer_e.start(clock_now());
    if (fsm_send(tr, *tr.orig_request, nict.destination) != 0) return;
    fsm_notify(tr, OSIP_NICT_REQUEST_SENT_AGAIN, *tr.orig_request);
}

// Unlike with an INVITE, a provisional answer stops neither the repeats nor the timeout, as
// NICT_PROCEEDING has rows for timers E and F. The running interval of timer E is left alone, so
// the longer one applies from its next expiry.
void nict_rcv_1xx(osip_transaction_t& tr, osip_event_t& event) {
    tr.last_response = std::move(event.sip);
    fsm_notify(tr, OSIP_NICT_STATUS_1XX_RECEIVED, *tr.last_response);
    tr.state = NICT_PROCEEDING;
}

void nict_rcv_23456xx(osip_transaction_t& tr, osip_event_t& event) {
    tr.last_response = std::move(event.sip);
    // A 2xx has one callback of its own; the others are counted from the 3xx callback, so 404
    // gives that plus 1.
    const int callback = event.type == RCV_STATUS_2XX
                             ? OSIP_NICT_STATUS_2XX_RECEIVED
                             : fsm_failure_callback(OSIP_NICT_STATUS_3XX_RECEIVED, *tr.last_response);
    fsm_notify(tr, callback, *tr.last_response);
    // NICT_COMPLETED reacts to timer K alone. Until it expires, late copies of the answer still
    // find this transaction and are dropped without another callback, and timers E and F no longer
    // have an effect.
    tr.nict_context->timer_k.start(clock_now());
    tr.state = NICT_COMPLETED;
}

// clang-format off
constexpr transition_t transitions[] = {
    {NICT_PRE_TRYING, SND_REQUEST,       nict_snd_request},
    {NICT_TRYING,     TIMEOUT_F,         fsm_timed_out},
    {NICT_TRYING,     TIMEOUT_E,         osip_nict_timeout_e_event},
    {NICT_TRYING,     RCV_STATUS_1XX,    nict_rcv_1xx},
    {NICT_TRYING,     RCV_STATUS_2XX,    nict_rcv_23456xx},
    {NICT_TRYING,     RCV_STATUS_3456XX, nict_rcv_23456xx},
    {NICT_PROCEEDING, TIMEOUT_F,         fsm_timed_out},
    {NICT_PROCEEDING, TIMEOUT_E,         osip_nict_timeout_e_event},
    {NICT_PROCEEDING, RCV_STATUS_1XX,    nict_rcv_1xx},
    {NICT_PROCEEDING, RCV_STATUS_2XX,    nict_rcv_23456xx},
    {NICT_PROCEEDING, RCV_STATUS_3456XX, nict_rcv_23456xx},
    {NICT_COMPLETED,  TIMEOUT_K,         fsm_timed_out},
};
// clang-format on

}  // namespace

// The timeout rows end the transaction without a callback for a response; the kill callback is
// what reports it.
constinit const osip_statemachine_t nict_fsm = transitions;

osip_nict_t osip_nict_init(const osip_message_t& request, bool reliable) {
    osip_nict_t nict{
        .timer_e = {reliable ? osip_timer::UNUSED : osip_timer_settings().retransmit_t1},
        .timer_f = {osip_timer_settings().non_invite_ts_exp},
        .timer_k = {reliable ? 0 : FIXED_T4},
        .destination = fsm_first_route_of(request),
    };
    // Timer F counts from here, so time spent before the request is sent is part of the timeout.
    // Timer K gets its length only and starts with the final answer.
    const msec now = clock_now();
    nict.timer_e.start(now);
    nict.timer_f.start(now);
    return nict;
}

// Repeats read the address anew each time, so a change after the first send applies to the next
// repeat.
void osip_nict_set_destination(osip_nict_t& nict, host_port destination) {
    nict.destination = std::move(destination);
}

}  // namespace qnz
