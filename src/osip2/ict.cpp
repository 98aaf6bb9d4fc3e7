// The INVITE client transaction (RFC 3261 section 17.1.1). It ends with a 2xx: the ACK for that is the
// application's.
#include "core/settings.h"
#include "osip2/fsm.h"
#include "osipparser2/fields.h"

namespace qnz {
namespace {

// RFC 3261 section 17.1.1.3.
message_ptr ict_create_ack(const osip_message_t& invite, const osip_message_t& response) {
    // The headers come from the response because its To carries the tag of the other side. The
    // copied CSeq keeps its number, but its method is still INVITE and has to be replaced below.
    message_ptr ack = fsm_new_message_like(response);
    if (!ack || !top_via(invite)) return nullptr;
    set_field(ack->sip_method, "ACK");
    set_field(ack->cseq->method, "ACK");
    if (invite.sip_version) set_field(ack->sip_version, invite.sip_version);
    set_field(ack->req_uri, clone(invite.req_uri));
    // Only the top Via of the INVITE is taken, so the ACK has the same branch and the server can
    // match it to the INVITE's transaction.
    list_append(ack->vias, clone(top_via(invite)));
    if (!gi_disable_route_field) list_append_clones<osip_route_t>(ack->routes, invite.routes);
    return ack;
}

int send_ack(osip_transaction_t& tr) {
    // A reference, so an address found here stays in the context and repeated ACKs go to the same
    // place. An address that is already set wins, then the first Route, then the Request-URI.
    host_port& destination = tr.ict_context->destination;
    if (destination.host.empty()) destination = fsm_first_route_of(*tr.ack);
    if (destination.host.empty()) destination = fsm_destination_of(tr.ack->req_uri);
    return fsm_send(tr, *tr.ack, destination);
}

void ict_snd_invite(osip_transaction_t& tr, osip_event_t& event) {
    tr.orig_request = std::move(event.sip);
    // A failed send has already terminated the transaction. Going on would set ICT_CALLING and
    // bring it back to life.
    if (fsm_send(tr, *tr.orig_request, tr.ict_context->destination) != 0) return;
    fsm_notify(tr, OSIP_ICT_INVITE_SENT, *tr.orig_request);
    tr.state = ICT_CALLING;
}

void osip_ict_timeout_a_event(osip_transaction_t& tr, osip_event_t&) {
    osip_ict_t& ict = *tr.ict_context;
    // The interval doubles without an upper bound: 500 becomes 1000, then 2000. Timer B ends the
    // series, as it terminates a transaction that is still calling.
    ict.timer_a.length *= 2;
    ict.timer_a.start(clock_now());
    if (fsm_send(tr, *tr.orig_request, ict.destination) != 0) return;
    fsm_notify(tr, OSIP_ICT_INVITE_SENT_AGAIN, *tr.orig_request);
}

// ICT_PROCEEDING has no rows for timers A and B, so the first provisional answer stops the repeats
// and the short timeout. From then on only a final answer or TIMEOUT_UNANSWERED ends the wait.
// Further 1xx answers replace the stored one.
void ict_rcv_1xx(osip_transaction_t& tr, osip_event_t& event) {
    tr.last_response = std::move(event.sip);
    fsm_notify(tr, OSIP_ICT_STATUS_1XX_RECEIVED, *tr.last_response);
    tr.state = ICT_PROCEEDING;
}

void ict_rcv_2xx(osip_transaction_t& tr, osip_event_t& event) {
    tr.last_response = std::move(event.sip);
    fsm_notify(tr, OSIP_ICT_STATUS_2XX_RECEIVED, *tr.last_response);
    fsm_terminate(tr);
}

void ict_rcv_3456xx(osip_transaction_t& tr, osip_event_t& event) {
    tr.last_response = std::move(event.sip);
    osip_message_t& response = *tr.last_response;
    tr.ack = ict_create_ack(*tr.orig_request, response);
    // No ACK can be built when the response lacks one of the copied headers or the INVITE has no
    // Via. The transaction then ends without the callback for the failure.
    if (!tr.ack) return fsm_terminate(tr);
    if (send_ack(tr) != 0) return;
    fsm_notify(tr, fsm_failure_callback(OSIP_ICT_STATUS_3XX_RECEIVED, response), response);
    fsm_notify(tr, OSIP_ICT_ACK_SENT, response);
    // The transaction stays for the length of timer D so that repeated final answers still find it
    // and get their ACK. Over a reliable transport that length is 0.
    tr.ict_context->timer_d.start(clock_now());
    tr.state = ICT_COMPLETED;
}

// Sends the stored ACK again instead of building a new one. The repeated answer is not kept, and
// timer D is not restarted, so repeats cannot prolong the transaction.
void ict_retransmit_ack(osip_transaction_t& tr, osip_event_t& event) {
    fsm_notify(tr, OSIP_ICT_STATUS_3456XX_RECEIVED_AGAIN, *event.sip);
    if (send_ack(tr) != 0) return;
    fsm_notify(tr, OSIP_ICT_ACK_SENT_AGAIN, *tr.ack);
}

// clang-format off
constexpr transition_t transitions[] = {
    {ICT_PRE_CALLING, SND_REQINVITE,      ict_snd_invite},
    {ICT_CALLING,     TIMEOUT_A,          osip_ict_timeout_a_event},
    {ICT_CALLING,     TIMEOUT_B,          fsm_timed_out},
    {ICT_CALLING,     TIMEOUT_UNANSWERED, fsm_timed_out},
    {ICT_CALLING,     RCV_STATUS_1XX,     ict_rcv_1xx},
    {ICT_CALLING,     RCV_STATUS_2XX,     ict_rcv_2xx},
    {ICT_CALLING,     RCV_STATUS_3456XX,  ict_rcv_3456xx},
    {ICT_PROCEEDING,  TIMEOUT_UNANSWERED, fsm_timed_out},
    {ICT_PROCEEDING,  RCV_STATUS_1XX,     ict_rcv_1xx},
    {ICT_PROCEEDING,  RCV_STATUS_2XX,     ict_rcv_2xx},
    {ICT_PROCEEDING,  RCV_STATUS_3456XX,  ict_rcv_3456xx},
    {ICT_COMPLETED,   RCV_STATUS_3456XX,  ict_retransmit_ack},
    {ICT_COMPLETED,   TIMEOUT_D,          fsm_timed_out},
};
// clang-format on

}  // namespace

// constinit guarantees that the table is ready before any code runs, so other files can use it
// even during static initialisation.
constinit const osip_statemachine_t ict_fsm = transitions;

osip_ict_t osip_ict_init(const osip_message_t& invite, bool reliable) {
    osip_ict_t ict{
        .timer_a = {reliable ? osip_timer::UNUSED : osip_timer_settings().retransmit_t1},
        .timer_b = {osip_timer_settings().invite_ts_exp},
        .timer_d = {reliable ? 0 : FIXED_64_T1},
        .destination = fsm_first_route_of(invite),
    };
    // Timers A and B run from the creation of the transaction, not from the sending of the INVITE.
    // Timer D only gets its length here; ict_rcv_3456xx starts it.
    const msec now = clock_now();
    ict.timer_a.start(now);
    ict.timer_b.start(now);
    return ict;
}

// Has to come before the INVITE is sent to affect that first send. It replaces the Route's
// address, and one with a host also keeps send_ack from looking for another.
void osip_ict_set_destination(osip_ict_t& ict, host_port destination) {
    ict.destination = std::move(destination);
}

}  // namespace qnz
