// What drives a transaction: a received message, a message to send or a due timer; and the queue of them.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string_view>

#include "osipparser2/handles.h"

namespace qnz {

// Wide enough that years of scanning do not use the numbers up.
using transaction_id = std::int64_t;

enum type_t {
    TIMEOUT_A = 0,
    TIMEOUT_B,
    TIMEOUT_D,
    TIMEOUT_E,
    TIMEOUT_F,
    TIMEOUT_K,
    TIMEOUT_G,
    TIMEOUT_H,
    TIMEOUT_I,
    TIMEOUT_J,

    RCV_REQINVITE = 10,
    RCV_REQACK,
    RCV_REQUEST,
    RCV_STATUS_1XX,
    RCV_STATUS_2XX,
    RCV_STATUS_3456XX,

    SND_REQINVITE = 16,
    SND_REQACK,
    SND_REQUEST,
    SND_STATUS_1XX,
    SND_STATUS_2XX,
    SND_STATUS_3456XX,

    KILL_TRANSACTION = 22,
    UNKNOWN_EVT,
    TIMEOUT_UNANSWERED,
};

struct osip_event_t {
    type_t type = UNKNOWN_EVT;
    transaction_id transactionid = 0;
    message_ptr sip;  // null unless it is a message event
};

constexpr bool evt_is_incoming(type_t type) {
    return type >= RCV_REQINVITE && type <= RCV_STATUS_3456XX;
}
constexpr bool evt_is_outgoing(type_t type) {
    return type >= SND_REQINVITE && type <= SND_STATUS_3456XX;
}
constexpr bool evt_is_incoming_request(type_t type) {
    return type >= RCV_REQINVITE && type <= RCV_REQUEST;
}
constexpr bool evt_is_outgoing_request(type_t type) {
    return type >= SND_REQINVITE && type <= SND_REQUEST;
}

type_t evt_set_type_incoming_sipmessage(const osip_message_t& msg);
type_t evt_set_type_outgoing_sipmessage(const osip_message_t& msg);

// The event for a received datagram. Its message has a Via, From, To, Call-ID and CSeq, and a request has a
// method and a Request-URI.
std::optional<osip_event_t> osip_parse(std::string_view text);

// Null for no message, and for a request without method or Request-URI.
std::optional<osip_event_t> osip_new_outgoing_sipmessage(message_ptr msg);

constexpr int FIFO_CAPACITY = 1000;
enum osip_fifo_state { FIFO_OK = 0, FIFO_FULL = 1, FIFO_EMPTY = 2 };

struct osip_fifo_t {
    osip_fifo_state state() const {
        return queue.empty() ? FIFO_EMPTY : queue.size() < FIFO_CAPACITY ? FIFO_OK : FIFO_FULL;
    }

    std::list<osip_event_t> queue;
};

// At the back and at the front. A full queue discards the event and gives -1.
int osip_fifo_add(osip_fifo_t& fifo, osip_event_t event);
int osip_fifo_insert(osip_fifo_t& fifo, osip_event_t event);
int osip_fifo_size(const osip_fifo_t& fifo);
std::optional<osip_event_t> osip_fifo_tryget(osip_fifo_t& fifo);

}  // namespace qnz
