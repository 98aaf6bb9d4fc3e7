#include "transport/transport.h"

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "core/socket_io.h"
#include "crypt/keys.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_parse.h"
#include "osipparser2/msg_write.h"
#include "phone/app.h"
#include "signalling/keepalive.h"
#include "signalling/resend.h"
#include "sipmsg/helpers.h"
#include "sipmsg/responses.h"
#include "sipmsg/route.h"
#include "transport/ciphers.h"
#include "transport/filters.h"

namespace qnz {
namespace {

phone& phone_of_socket(const ksock& sock) {
    return ksock_owner<app>(sock).phone;
}

// No cipher applies on the relay's socket.
relay* relay_of(const phone& ph, const ksock& sock) {
    return sock.fd == ph.sock ? ph.relay.get() : nullptr;
}

// For a send or receive that has just failed. A socket that is merely not ready is no error.
int report_failure(const char* operation, const relay* client) {
    int error = client ? relay_get_last_error(*client) : errno;
    if (error == EAGAIN) return 0;
    LOG("%s error:%s", operation, strerror(error));
    return -1;
}

void hand_to_transaction(phone& ph, osip_event_t event) {
    if (osip_find_transaction_and_add_event(ph.osip, event) == 0) return;
    LOG("no transaction found! type = %d", event.type);
    if (!evt_is_incoming_request(event.type)) return;
    LOG("new transaction!");
    osip_transaction_t* tr = osip_create_transaction(ph.osip, event);
    if (!tr) return;
    osip_transaction_set_your_instance(*tr, &app_of(ph));
    osip_transaction_add_event(*tr, std::move(event));
}

void take_message(phone& ph, osip_event_t event) {
    LOG("Receive a Message:\n%s", to_text(event.sip.get()).c_str());
    if (transport_resend_filter(ph, *event.sip)) return LOG("resend message filtered!");
    if (transport_rerecv_filter(ph, *event.sip)) return LOG("rerecv message filtered!");
    hand_to_transaction(ph, std::move(event));
}

// Answers then go back to where the request came from, also from behind a NAT (RFC 3261 section 18.2.1,
// RFC 3581 section 4).
void note_source(osip_message_t& msg, const sockaddr_in& from) {
    if (is_request(msg))
        osip_message_fix_last_via_header(msg, ipv4_text(from.sin_addr.s_addr), port_of(from));
}

void answer_statelessly(phone& ph, osip_message_t& response) {
    auto destination = osip_response_destination(response);
    if (!destination || sipmsg_get_destination(response, *destination) != 0) return;
    if (const auto datagram = cal_message_len(response)) {
        LOG("Sending Message to %s:%d:\n%s", destination->host.c_str(), destination->port, datagram->c_str());
        msg_send(app_of(ph), *datagram, *destination);
    }
}

// A message whose Content-Length is no length, or runs past the end of its datagram, has lost part of
// itself: no transaction, call or list sees it. A request is answered 400 and a response dropped (RFC 3261
// section 18.3).
void refuse_broken_length(phone& ph, const osip_message_t& msg) {
    LOG("Content-Length does not fit the datagram:\n%s", to_text(&msg).c_str());
    if (!is_request(msg) || sip_method(msg) == "ACK") return;
    message_ptr response = build_response_msg(msg, ph, 400);
    if (!response) return;
    ensure_to_tag(*response);
    answer_statelessly(ph, *response);
}

void take_datagram(phone& ph, const std::string& data, const sockaddr_in& from) {
    if (transport_spam_filter(data)) return LOG("message filtered by spam filter!");
    phone_keepalive(ph);
    if (transport_stun_filter(ph, data)) return LOG("recv stun msg filtered!");
    auto event = osip_parse(data);
    if (!event) return;
    note_source(*event->sip, from);
    if (!osip_message_length_fits(*event->sip, data)) return refuse_broken_length(ph, *event->sip);
    take_message(ph, std::move(*event));
}

}  // namespace

int transport_init(phone& /*ph*/) {
    transport_spam_compile();
    return cipher_keys_load();
}

int transport_send(ksock& sock) {
    std::unique_ptr<send_buf> datagram = klist_pop(sock.send_bufs);
    if (!datagram) return 0;
    phone& ph = phone_of_socket(sock);
    relay* client = relay_of(ph, sock);
    if (!client && transport_encipher(ph, datagram->data) != 0) return -1;

    ssize_t sent = client ? relay_sendto(*client, datagram->data, datagram->addr.ipv4())
                          : send_datagram(sock.fd, datagram->data, datagram->addr);
    if (sent < 0) return report_failure("send", client);
    if (!gi_is_stun) phone_keepalive(ph);
    return 0;
}

int transport_recv(ksock& sock) {
    phone& ph = phone_of_socket(sock);
    relay* client = relay_of(ph, sock);
    sockaddr_in from{};
    ssize_t size =
        client ? relay_recvfrom(*client, gs_buffer, &from) : recv_datagram(sock.fd, gs_buffer, &from);
    if (size < 0) return report_failure("recv", client);
    LOG("recv %zd bytes from:%s", size, endpoint_text(from).c_str());

    std::string data(gs_buffer.data(), size);
    if (!client && transport_decipher(ph, data) != 0) return -1;
    take_datagram(ph, data, from);
    return 0;
}

int transport_error(ksock& /*sock*/) {
    return 0;
}

}  // namespace qnz
