// The non-INVITE server transaction (RFC 3261 section 17.2.2).
#include "osip2/fsm.h"

namespace qnz {
namespace {

void nist_rcv_request(osip_transaction_t& tr, osip_event_t& event) {
    tr.orig_request = std::move(event.sip);
    fsm_notify(tr, fsm_method_callback(OSIP_NIST_REGISTER_RECEIVED, *tr.orig_request), *tr.orig_request);
    tr.state = NIST_TRYING;
}

void nist_rcv_request_again(osip_transaction_t& tr, osip_event_t&) {
    fsm_notify(tr, OSIP_NIST_REQUEST_RECEIVED_AGAIN, *tr.orig_request);
    fsm_repeat_response(tr, OSIP_NIST_STATUS_1XX_SENT, OSIP_NIST_STATUS_2XX_SENT_AGAIN,
                        OSIP_NIST_STATUS_3456XX_SENT_AGAIN);
}

void nist_snd_1xx(osip_transaction_t& tr, osip_event_t& event) {
    if (fsm_respond(tr, event) != 0) return;
    fsm_notify(tr, OSIP_NIST_STATUS_1XX_SENT, *tr.last_response);
    tr.state = NIST_PROCEEDING;
}

void nist_snd_23456xx(osip_transaction_t& tr, osip_event_t& event) {
    if (fsm_respond(tr, event) != 0) return;
    const int callback = event.type == SND_STATUS_2XX
                             ? OSIP_NIST_STATUS_2XX_SENT
                             : fsm_failure_callback(OSIP_NIST_STATUS_3XX_SENT, *tr.last_response);
    fsm_notify(tr, callback, *tr.last_response);
    tr.nist_context->timer_j.start(clock_now());
    tr.state = NIST_COMPLETED;
}

// clang-format off
constexpr transition_t transitions[] = {
    {NIST_PRE_TRYING, RCV_REQUEST,        nist_rcv_request},
    {NIST_TRYING,     SND_STATUS_1XX,     nist_snd_1xx},
    {NIST_TRYING,     SND_STATUS_2XX,     nist_snd_23456xx},
    {NIST_TRYING,     SND_STATUS_3456XX,  nist_snd_23456xx},
    {NIST_TRYING,     TIMEOUT_UNANSWERED, fsm_timed_out},
    {NIST_PROCEEDING, SND_STATUS_1XX,     nist_snd_1xx},
    {NIST_PROCEEDING, SND_STATUS_2XX,     nist_snd_23456xx},
    {NIST_PROCEEDING, SND_STATUS_3456XX,  nist_snd_23456xx},
    {NIST_PROCEEDING, RCV_REQUEST,        nist_rcv_request_again},
    {NIST_PROCEEDING, TIMEOUT_UNANSWERED, fsm_timed_out},
    {NIST_COMPLETED,  TIMEOUT_J,          fsm_timed_out},
    {NIST_COMPLETED,  RCV_REQUEST,        nist_rcv_request_again},
};
// clang-format on

}  // namespace

constinit const osip_statemachine_t nist_fsm = transitions;

osip_nist_t osip_nist_init(bool reliable) {
    return {.timer_j = {reliable ? 0 : FIXED_64_T1}};
}

}  // namespace qnz
