// Inside the transaction layer: the four state machines, and the steps that their actions share.
#pragma once

#include <span>

#include "osip2/transaction.h"

namespace qnz {

// The lengths that stay the same whatever T1 and T2 are set to.
constexpr msec FIXED_T2 = 4000;
constexpr msec FIXED_T4 = 5000;
constexpr msec FIXED_64_T1 = 32'000;

// An action takes the event's message if it wants to keep it, and sets the next state itself.
struct transition_t {
    state_t state;
    type_t type;
    void (*action)(osip_transaction_t& tr, osip_event_t& event);
};

using osip_statemachine_t = std::span<const transition_t>;
extern const osip_statemachine_t ict_fsm, ist_fsm, nict_fsm, nist_fsm;

// The context of a new transaction. Over a reliable transport nothing is repeated and nothing lingers.
osip_ict_t osip_ict_init(const osip_message_t& invite, bool reliable);
osip_ist_t osip_ist_init(bool reliable);
osip_nict_t osip_nict_init(const osip_message_t& request, bool reliable);
osip_nist_t osip_nist_init(bool reliable);

// The frame of a 100 answer, without its status line.
message_ptr ist_create_resp_100(const osip_transaction_t& tr, const osip_message_t& invite);

// A new message with the From, To, Call-ID and CSeq of another; null when one of them is missing.
message_ptr fsm_new_message_like(const osip_message_t& model);

// To be called for every change to the queue, the state or the timers of a transaction.
void fsm_touch(const osip_transaction_t& tr);

void fsm_notify(osip_transaction_t& tr, int callback, osip_message_t& msg);
void fsm_terminate(osip_transaction_t& tr);
// The action of every timer that ends its transaction.
void fsm_timed_out(osip_transaction_t& tr, osip_event_t& event);

// The callback for a 3xx-6xx or for a request's method, given the first callback of that group.
int fsm_failure_callback(int callback_3xx, const osip_message_t& response);
int fsm_method_callback(int callback_register, const osip_message_t& request);

// Port 5060 when the URI names none; no host for no URI.
host_port fsm_destination_of(const osip_uri_t* uri);
host_port fsm_first_route_of(const osip_message_t& request);

// After -1 the transaction is terminated, and the action must go no further.
int fsm_send(osip_transaction_t& tr, osip_message_t& msg, const host_port& destination);
int fsm_send_last_response(osip_transaction_t& tr);

// Stores the event's response as the last one and sends it.
int fsm_respond(osip_transaction_t& tr, osip_event_t& event);

// Answers a repeated request with the last response, if there is one, and raises the callback for its class.
void fsm_repeat_response(osip_transaction_t& tr, int callback_1xx, int callback_2xx, int callback_3456xx);

}  // namespace qnz
