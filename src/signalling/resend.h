// Puts messages on the SIP socket, and keeps those that the transaction layer forgets too early: a 180 or
// 2xx until its ACK, and an ACK or answered INVITE for as long as the peer may repeat itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/address.h"
#include "osipparser2/handles.h"
#include "phone/phone.h"

namespace qnz {

// The bytes that go on the wire, a binary body included.
std::optional<std::string> cal_message_len(osip_message_t& msg);

// Queues a datagram for an address or a host name.
int msg_send(app& ap, std::string_view data, const host_port& destination);

// Is told every answer sent to an INVITE. Repeats a 180 or a 2xx; a final answer ends the repetition of the
// 180. A call whose INVITE never acknowledges its 2xx is ended.
void resend_invite_answer(phone& ph, const osip_message_t& invite, const osip_message_t& response,
                          const host_port& destination);

// Send a kept message once more. The first is the timer of its record.
int transport_resend(resend_msg& record);
int rerecv_send(rerecv_msg& record);

// Sends the ACK now, and again for each repetition of its 2xx for as long as the peer may repeat it.
void rerecv_send_ack(phone& ph, message_ptr ack, const host_port& destination);

// Has repetitions of an answered INVITE dropped.
void rerecv_remember_invite(phone& ph, const osip_message_t& invite);
// Whether the CANCEL names an INVITE that we answered with a 2xx, for as long as its repetitions are dropped.
bool rerecv_answered_invite(const phone& ph, const osip_message_t& cancel);

}  // namespace qnz
