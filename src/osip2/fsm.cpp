/*
 * Carries the steps that the four state machines have in common: working out where a message goes,
 * sending it, raising callbacks and ending a transaction. Sends by the actions pass through one
 * function, which turns a failure into an error callback, a terminated transaction and -1, so an
 * action can stop at once. Server responses are stored in the transaction before they are sent,
 * which lets a repeated request or a timer send the same one again.
 */
#include "osip2/fsm.h"

#include <algorithm>

#include "core/text.h"
#include "osipparser2/fields.h"

namespace qnz {
namespace {

// In the order of their callbacks; the one for an unknown request follows them.
constexpr std::string_view known_methods[] = {"REGISTER", "BYE",    "OPTIONS",  "INFO",
                                              "CANCEL",   "NOTIFY", "SUBSCRIBE"};

// No text means the default port, but a number outside 1 to 65535, such as 70000, gives no port at
// all.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty()) return SIP_DEFAULT_PORT;
    const int port = to_int(text);
    if (port < 1 || port > UINT16_MAX) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

// A parameter without a value counts as absent. A bare rport, as a client writes it to ask for the
// source port, therefore gives the fallback.
std::string_view param_or(const osip_via_t& via, std::string_view name, std::string_view fallback) {
    const std::string_view value = find_param(via.via_params, name).value_or("");
    return value.empty() ? fallback : value;
}

// The callback runs before the termination, so it still sees the state in which sending failed.
// The result is -1 whatever the error was.
int handle_transport_error(osip_transaction_t& tr, int error) {
    if (const auto callback = tr.config.transport_error_callbacks[tr.ctx_type])
        callback(tr.ctx_type, tr, error);
    fsm_terminate(tr);
    return -1;
}

}  // namespace

std::optional<host_port> osip_response_destination(const osip_message_t& response) {
    const osip_via_t* via = top_via(response);
    if (!via) return std::nullopt;
    // rport goes before the port of the Via: port 5070 with rport=40000 gives 40000, with a bare
    // rport 5070. For the host, maddr goes before received, and received before the Via's own
    // host.
    const auto port = parse_port(param_or(*via, "rport", view_of(via->port)));
    if (!port) return std::nullopt;
    return host_port{std::string(param_or(*via, "maddr", param_or(*via, "received", view_of(via->host)))),
                     *port};
}

message_ptr fsm_new_message_like(const osip_message_t& model) {
    message_ptr msg = new_message();
    set_field(msg->from, clone(model.from));
    set_field(msg->to, clone(model.to));
    set_field(msg->call_id, clone(model.call_id));
    set_field(msg->cseq, clone(model.cseq));
    if (!msg->from || !msg->to || !msg->call_id || !msg->cseq) return nullptr;
    return msg;
}

void fsm_touch(const osip_transaction_t& tr) {
    tr.config.quiet_until[tr.ctx_type].reset();
}

void fsm_notify(osip_transaction_t& tr, int callback, osip_message_t& msg) {
    if (const auto fn = tr.config.message_callbacks[callback]) fn(callback, tr, msg);
}

// The state is set before the callback, which thus sees a terminated transaction. The transaction
// is not removed from its list here.
void fsm_terminate(osip_transaction_t& tr) {
    fsm_touch(tr);
    tr.state = terminated_state_of(tr.ctx_type);
    if (const auto callback = tr.config.kill_callbacks[tr.ctx_type]) callback(tr.ctx_type, tr);
}

void fsm_timed_out(osip_transaction_t& tr, osip_event_t&) {
    fsm_terminate(tr);
}

// The callbacks of a group follow each other by class, so 486 gives the first plus 1 and 603 the
// first plus 3. Any class outside 3 to 5 is treated as 6.
int fsm_failure_callback(int callback_3xx, const osip_message_t& response) {
    const int status_class = response.status_code / 100;
    return callback_3xx + (status_class >= 3 && status_class <= 5 ? status_class : 6) - 3;
}

int fsm_method_callback(int callback_register, const osip_message_t& request) {
    const auto* known =
        std::find_if(std::begin(known_methods), std::end(known_methods),
                     [&](std::string_view name) { return sip_method(request).starts_with(name); });
    // The position in known_methods is the offset: BYE gives 1. A search without a hit ends one
    // past the last entry, at 7, which is the callback for unknown requests.
    return callback_register + static_cast<int>(known - known_methods);
}

host_port fsm_destination_of(const osip_uri_t* uri) {
    // A port out of range falls back to the default here, whereas osip_response_destination gives
    // no destination for it.
    return {std::string(uri_host(uri)), parse_port(uri_port(uri)).value_or(SIP_DEFAULT_PORT)};
}

host_port fsm_first_route_of(const osip_message_t& request) {
    return fsm_destination_of(uri_of(first_item<osip_route_t>(request.routes)));
}

int fsm_send(osip_transaction_t& tr, osip_message_t& msg, const host_port& destination) {
    const osip_send_callback send = tr.config.cb_send_message;
    // Without a send callback nothing can go out, so that counts as a transport error too.
    const int error = send ? send(tr, msg, destination) : -1;
    return error == 0 ? 0 : handle_transport_error(tr, error);
}

// Needs a stored last_response. A response without a usable Via has nowhere to go and ends the
// transaction like a failed send.
int fsm_send_last_response(osip_transaction_t& tr) {
    const auto destination = osip_response_destination(*tr.last_response);
    return destination ? fsm_send(tr, *tr.last_response, *destination) : handle_transport_error(tr, -1);
}

int fsm_respond(osip_transaction_t& tr, osip_event_t& event) {
    tr.last_response = std::move(event.sip);
    return fsm_send_last_response(tr);
}

void fsm_repeat_response(osip_transaction_t& tr, int callback_1xx, int callback_2xx, int callback_3456xx) {
    // A request repeated before the first answer is normal and is passed over in silence. After a
    // failed send the transaction is already terminated, so no callback for a sent response may
    // follow.
    if (!tr.last_response || fsm_send_last_response(tr) != 0) return;
    const int status_class = tr.last_response->status_code / 100;
    const int callback = status_class == 1   ? callback_1xx
                         : status_class == 2 ? callback_2xx
                                             : callback_3456xx;
    fsm_notify(tr, callback, *tr.last_response);
}

}  // namespace qnz
