// The transaction layer of RFC 3261 section 17: the instance, its transactions, and what the main loop calls.
// It touches no socket: messages come in as events and leave through the send callback.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/address.h"
#include "core/clock.h"
#include "core/klist.h"
#include "core/obj.h"
#include "osip2/callbacks.h"
#include "osip2/event.h"
#include "osip2/states.h"
#include "osip2/timers.h"

namespace qnz {

// Beyond this many live server transactions that nothing refers to, the oldest ends early.
constexpr int MAX_UNREFERENCED_SERVER_TRANSACTIONS = 256;

struct osip_ict_t {
    osip_timer timer_a, timer_b, timer_d;
    host_port destination;
};

struct osip_ist_t {
    osip_timer timer_g, timer_h, timer_i;
};

struct osip_nict_t {
    osip_timer timer_e, timer_f, timer_k;
    host_port destination;
};

struct osip_nist_t {
    osip_timer timer_j;
};

struct osip_t;

// A server transaction waits for its final answer for as long as a weak_ref points at it, and for
// UNANSWERED_TIMEOUT once none does.
struct osip_transaction_t : ref_target {
    osip_transaction_t(osip_t& osip, osip_fsm_type_t kind, transaction_id id, state_t first_state)
        : ctx_type(kind), state(first_state), config(osip), transactionid(id) {}

    // What every pass of the main loop reads stands first, to share a cache line.
    const osip_fsm_type_t ctx_type;
    state_t state;
    osip_fifo_t transactionff;
    std::optional<std::string_view> branch;  // lies in topvia; empty for a parameter without value
    osip_timer timer_unanswered{UNANSWERED_TIMEOUT};

    // Only the one of the transaction's kind is set.
    std::optional<osip_nist_t> nist_context;
    std::optional<osip_ist_t> ist_context;
    std::optional<osip_nict_t> nict_context;
    std::optional<osip_ict_t> ict_context;

    osip_t& config;
    const transaction_id transactionid;
    obj_header* your_instance = nullptr;
    wall_time birth_time = clock_wall();
    int in_socket = 0;
    int out_socket = 0;

    via_ptr topvia;
    from_ptr from;
    from_ptr to;
    call_id_ptr callid;
    cseq_ptr cseq;

    message_ptr orig_request;  // null until the first event has run
    message_ptr last_response;
    message_ptr ack;
};

struct osip_t {
    osip_t();
    osip_t(const osip_t&) = delete;
    osip_t& operator=(const osip_t&) = delete;

    obj_header* application_context = nullptr;

    // All by kind. Each list is in order of creation.
    std::array<klist<osip_transaction_t>, OSIP_KIND_COUNT> transactions;
    // Set while no transaction of the kind has changed: the time of the first timer, before which the main
    // loop need not walk the list. Hundreds of answered requests may be waiting there for a repetition.
    std::array<std::optional<msec>, OSIP_KIND_COUNT> quiet_until;
    std::array<osip_kill_callback, OSIP_KIND_COUNT> kill_callbacks{};
    std::array<osip_transport_error_callback, OSIP_KIND_COUNT> transport_error_callbacks{};

    std::array<osip_message_callback, OSIP_MESSAGE_CALLBACK_COUNT> message_callbacks{};
    osip_send_callback cb_send_message = nullptr;
};

void osip_set_application_context(osip_t& osip, obj_header* context);
obj_header* osip_get_application_context(const osip_t& osip);

void osip_set_cb_send_message(osip_t& osip, osip_send_callback callback);
int osip_set_message_callback(osip_t& osip, int type, osip_message_callback callback);
int osip_set_kill_transaction_callback(osip_t& osip, int kind, osip_kill_callback callback);
int osip_set_transport_error_callback(osip_t& osip, int kind, osip_transport_error_callback callback);

// Null when the request lacks a Via, From, To, Call-ID or CSeq. The request itself follows as the first
// event.
osip_transaction_t* osip_transaction_init(osip_t& osip, osip_fsm_type_t kind, const osip_message_t& request);

// The transaction of the kind that the event's request calls for, or null. The caller queues the event.
osip_transaction_t* osip_create_transaction(osip_t& osip, osip_event_t& event);

// Hands the transaction to the caller; null when it is not the instance's.
std::unique_ptr<osip_transaction_t> osip_remove_transaction(osip_t& osip, const osip_transaction_t& tr);

// Removes and frees. An ended transaction absorbs late retransmissions until then. Not from a callback.
void osip_transaction_free(osip_transaction_t& tr);

void osip_transaction_set_your_instance(osip_transaction_t& tr, obj_header* instance);
obj_header* osip_transaction_get_your_instance(const osip_transaction_t& tr);
void osip_transaction_set_in_socket(osip_transaction_t& tr, int fd);
void osip_transaction_set_out_socket(osip_transaction_t& tr, int fd);

// Null for a server transaction.
std::optional<host_port> osip_transaction_get_destination(const osip_transaction_t& tr);
void osip_ict_set_destination(osip_ict_t& ict, host_port destination);
void osip_nict_set_destination(osip_nict_t& nict, host_port destination);
// Where a response goes by its top Via (RFC 3261 section 18.2.2, RFC 3581); null without a usable one.
std::optional<host_port> osip_response_destination(const osip_message_t& response);

// The event runs in the next execute loop. -1 when the queue is full, which discards it.
int osip_transaction_add_event(osip_transaction_t& tr, osip_event_t event);

// For an INVITE client transaction whose CANCEL went out: without a final answer it ends UNANSWERED_TIMEOUT
// later (RFC 3261 section 9.1).
void osip_transaction_cancelled(osip_transaction_t& tr);

osip_transaction_t* osip_find_transaction(const osip_t& osip, const osip_event_t& event);

// A CANCEL names the INVITE whose top Via has its branch and sent-by; without the magic cookie in the branch,
// the INVITE with its Request-URI, Call-ID, tags, CSeq number and whole top Via (RFC 3261 section 9.2). The
// INVITE is the one that a transaction received, with the source noted in its Via.
bool osip_cancel_match(const osip_message_t& invite, const osip_message_t& cancel);
// The INVITE server transaction that a CANCEL names, whatever its state.
osip_transaction_t* osip_find_cancelled(const osip_t& osip, const osip_message_t& cancel);

// 0 when a transaction matched and took the event; -1 leaves the event untouched.
int osip_find_transaction_and_add_event(osip_t& osip, osip_event_t& event);

// Runs one event now. One that the state has no row for is dropped. 0 for KILL_TRANSACTION, else 1.
int osip_transaction_execute(osip_transaction_t& tr, osip_event_t event);

// Run the queued events of one kind.
void osip_ict_execute(osip_t& osip);
void osip_ist_execute(osip_t& osip);
void osip_nict_execute(osip_t& osip);
void osip_nist_execute(osip_t& osip);

// The time until the next timer is due: 0 while any event is queued, NO_TIMER_DELAY when no timer runs.
msec osip_timers_gettimeout(osip_t& osip);

// Queue at most one due timer event for each transaction of one kind.
void osip_timers_ict_execute(osip_t& osip);
void osip_timers_ist_execute(osip_t& osip);
void osip_timers_nict_execute(osip_t& osip);
void osip_timers_nist_execute(osip_t& osip);

}  // namespace qnz
