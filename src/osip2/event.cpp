/*
 * Turns SIP messages into typed events and passes events through a transaction's queue. Received
 * text is parsed, checked for its mandatory parts and classified by status code or method, while a
 * message to send skips the parsing and gets the matching SND type. Both kinds leave here with
 * transaction number 0. Events can join the queue at either end but are taken from the front.
 */
#include "osip2/event.h"

#include "core/log.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_parse.h"

namespace qnz {
namespace {

bool lacks_request_line(const osip_message_t& msg) {
    return msg.status_code == 0 && (!msg.sip_method || !msg.req_uri);
}

}  // namespace

// A status code of 0 marks a request. Integer division gives the class: 180 / 100 is 1, while 404
// fails the first two tests and, being nonzero, becomes RCV_STATUS_3456XX.
type_t evt_set_type_incoming_sipmessage(const osip_message_t& msg) {
    if (msg.status_code / 100 == 1) return RCV_STATUS_1XX;
    if (msg.status_code / 100 == 2) return RCV_STATUS_2XX;
    if (msg.status_code != 0) return RCV_STATUS_3456XX;
    if (sip_method(msg).starts_with("INVITE")) return RCV_REQINVITE;
    return sip_method(msg).starts_with("ACK") ? RCV_REQACK : RCV_REQUEST;
}

type_t evt_set_type_outgoing_sipmessage(const osip_message_t& msg) {
    // The RCV and SND groups list their members in the same order, so a shift converts one to the
    // other: RCV_STATUS_2XX is 14, and 14 - 10 + 16 = 20 is SND_STATUS_2XX. Reordering either
    // group in the enum breaks this.
    return static_cast<type_t>(evt_set_type_incoming_sipmessage(msg) - RCV_REQINVITE + SND_REQINVITE);
}

std::optional<osip_event_t> osip_parse(std::string_view text) {
    message_ptr msg = new_message();
    if (osip_message_parse(*msg, text) != 0 || !has_mandatory_headers(*msg)) {
        log_print(log_stream::out, "%s %d: could not parse message\n", __FILE_NAME__, __LINE__);
        return std::nullopt;
    }
    if (lacks_request_line(*msg)) {
        log_print(log_stream::out, "%s %d: sip_method is NULL or sip->req_uri is NULL", __FILE_NAME__,
                  __LINE__);
        return std::nullopt;
    }
    // Braced initialisers are evaluated from left to right, so the type is read before the message
    // is moved away.
    return osip_event_t{evt_set_type_incoming_sipmessage(*msg), 0, std::move(msg)};
}

std::optional<osip_event_t> osip_new_outgoing_sipmessage(message_ptr msg) {
    if (!msg || lacks_request_line(*msg)) return std::nullopt;
    return osip_event_t{evt_set_type_outgoing_sipmessage(*msg), 0, std::move(msg)};
}

int osip_fifo_add(osip_fifo_t& fifo, osip_event_t event) {
    if (fifo.state() == FIFO_FULL) return -1;
    fifo.queue.push_back(std::move(event));
    return 0;
}

int osip_fifo_insert(osip_fifo_t& fifo, osip_event_t event) {
    if (fifo.state() == FIFO_FULL) return -1;
    fifo.queue.push_front(std::move(event));
    return 0;
}

int osip_fifo_size(const osip_fifo_t& fifo) {
    return static_cast<int>(fifo.queue.size());
}

std::optional<osip_event_t> osip_fifo_tryget(osip_fifo_t& fifo) {
    if (fifo.queue.empty()) return std::nullopt;
    osip_event_t event = std::move(fifo.queue.front());
    fifo.queue.pop_front();
    return event;
}

}  // namespace qnz
