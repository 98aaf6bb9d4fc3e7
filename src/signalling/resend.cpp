#include "signalling/resend.h"

#include <algorithm>
#include <utility>

#include "core/log.h"
#include "core/settings.h"
#include "osip2/timers.h"
#include "osip2/transaction.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_parse.h"
#include "osipparser2/msg_write.h"
#include "phone/app.h"
#include "signalling/calls.h"

namespace qnz {
namespace {

constexpr msec RINGING_PERIOD = 60'000;
constexpr msec RINGING_ENDS_EARLY = 10'000;  // before the call is given up as unanswered

// How long either side repeats a 2xx that has no ACK (RFC 3261 sections 13.2.2.4 and 13.3.1.4), and how long
// a caller that heard nothing of us repeats its INVITE (timer B, section 17.1.1.2).
msec answer_lifetime() {
    return 64 * osip_timer_settings().retransmit_t1;
}

template <class Record>
Record& keep(phone& ph, stored_list<Record>& list, message_ptr msg, const osip_message_t& of,
             const host_port& destination, msec lifetime) {
    auto record = std::make_unique<Record>(ph);
    record->message = std::move(msg);
    record->destination = destination;
    record->deadline = clock_deadline(lifetime);
    record->call_id = call_id_text(of);
    record->cseq = cseq_number_text(of);
    return list.push(std::move(record));
}

void send_stored(stored_msg& record) {
    auto text = cal_message_len(*record.message);
    if (!text) return;
    LOG("Sending Message to %s:%d:\n%s", record.destination.host.c_str(), record.destination.port,
        text->c_str());
    msg_send(app_of(record), *text, record.destination);
}

// The branch tells apart the forks of one INVITE that reach several lines.
bool answer_same_invite(const osip_message_t& a, const osip_message_t& b) {
    return via_branch(top_via(a)) == via_branch(top_via(b)) && cseq_number_text(a) == cseq_number_text(b) &&
           call_id_text(a) == call_id_text(b);
}

resend_msg* find_ringing(const phone& ph, const osip_message_t& response) {
    return ph.resend_msgs.find(call_id_text(response), cseq_number_text(response),
                               [&](const resend_msg& record) {
                                   return record.message->status_code == SIP_RINGING &&
                                          answer_same_invite(*record.message, response);
                               });
}

resend_msg* repeat(phone& ph, const osip_message_t& response, const host_port& destination, msec period,
                   msec lifetime) {
    LOG("the message is INVITE");
    message_ptr copy = clone(&response);
    if (!copy) return nullptr;
    resend_msg& record = keep(ph, ph.resend_msgs, std::move(copy), response, destination, lifetime);
    record.period = period;
    ktimer_set(timers_of(ph), period, transport_resend, record);
    return &record;
}

int resend_ringing(resend_msg& record) {
    if (clock_now() > record.deadline) {
        LOG("timeout!");
        return 0;
    }
    send_stored(record);
    return 1;
}

// From T1, doubled up to T2 (RFC 3261 section 13.3.1.4). The last wait ends on the deadline, when a call that
// has not acknowledged its answer is ended.
int resend_answer(resend_msg& record) {
    if (clock_now() >= record.deadline) {
        LOG("timeout!");
        // From now on the next sweep may take the record.
        if (std::exchange(record.sets_up_call, false))
            call_end_unacknowledged(phone_of(record), *record.message);
        return 0;
    }
    send_stored(record);
    record.period = std::min(2 * record.period, osip_timer_settings().retransmit_t2);
    ktimer_set(timers_of(record), std::min(record.period, record.deadline - clock_now()), transport_resend,
               record);
    return 0;
}

}  // namespace

std::optional<std::string> cal_message_len(osip_message_t& msg) {
    if (content_type_is(msg, "audio", "telephone-event")) {
        return osip_message_to_str2_route(msg, gi_disable_route_field);
    }
    return osip_message_to_str_route(msg, gi_disable_route_field);
}

int msg_send(app& ap, std::string_view data, const host_port& destination) {
    auto address = parse_ipv4(destination.host);
    if (!address) {
        return ksock_dns_sendto(ap.socks, ap.phone.sock, data, destination.host, destination.port,
                                ap.resolver);
    }
    LOG("%s:%d", destination.host.c_str(), destination.port);
    return ksock_sendto(ap.socks, ap.phone.sock, data, make_sockaddr_in(*address, destination.port));
}

void resend_invite_answer(phone& ph, const osip_message_t& invite, const osip_message_t& response,
                          const host_port& destination) {
    resend_msg* ringing = find_ringing(ph, response);
    // The transaction sends its 180 again for each repetition of the INVITE.
    if (response.status_code == SIP_RINGING && !ringing) {
        repeat(ph, response, destination, RINGING_PERIOD, unanswer_exp - RINGING_ENDS_EARLY);
    }
    if (response.status_code >= SIP_OK) ph.resend_msgs.remove(ringing);
    if (!MSG_IS_STATUS_2XX(&response)) return;
    resend_msg* answer =
        repeat(ph, response, destination, osip_timer_settings().retransmit_t1, answer_lifetime());
    // A re-INVITE that goes unacknowledged leaves the call as it was.
    if (answer) answer->sets_up_call = tag_of(invite.to).empty();
}

int transport_resend(resend_msg& record) {
    return MSG_IS_STATUS_2XX(record.message.get()) ? resend_answer(record) : resend_ringing(record);
}

int rerecv_send(rerecv_msg& record) {
    send_stored(record);
    return 0;
}

void rerecv_send_ack(phone& ph, message_ptr ack, const host_port& destination) {
    if (!ack) return;
    const osip_message_t& of = *ack;
    rerecv_send(keep(ph, ph.rerecv_msgs, std::move(ack), of, destination, answer_lifetime()));
}

void rerecv_remember_invite(phone& ph, const osip_message_t& invite) {
    keep(ph, ph.rerecv_msgs, nullptr, invite, {}, answer_lifetime()).invite_text = to_text(&invite);
}

bool rerecv_answered_invite(const phone& ph, const osip_message_t& cancel) {
    return ph.rerecv_msgs.find(call_id_text(cancel), cseq_number_text(cancel), [&](const rerecv_msg& record) {
        if (!record.invite_text) return false;
        message_ptr invite = new_message();
        return invite && osip_message_parse(*invite, *record.invite_text) == 0 &&
               osip_cancel_match(*invite, cancel);
    }) != nullptr;
}

}  // namespace qnz
