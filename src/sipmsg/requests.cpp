#include "sipmsg/requests.h"

#include <ctime>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "sipmsg/compose.h"
#include "sipmsg/helpers.h"
#include "sipmsg/route.h"

namespace qnz {
namespace {

constexpr size_t MAX_MESSAGE_TEXT = 1023;
constexpr int SECONDS_PER_HOUR = 3600;

// Null after logging that there is none.
uri_ptr uri_at_server(const alias& acc, std::string_view user) {
    const std::string& server = acc.s_server.empty() ? phone_of(acc).s_server : acc.s_server;
    if (!server.empty()) return make_uri(user, server);
    LOG("server not set!");
    return nullptr;
}

from_ptr address_of(const contact& num, std::string_view host) {
    return make_address(make_uri(num.s_dial_digits, host), num.s_display_name);
}

// From the number to itself at `host`, under the number's own Call-ID.
message_ptr new_number_request(contact& num, std::string_view method, uri_ptr target, std::string_view host) {
    if (!target) return nullptr;
    if (num.s_call_id.empty()) num.s_call_id = osip_call_id_new_random();

    message_ptr request = new_request(phone_of(num), method, next_cseq(num.i_cseq));
    set_field(request->req_uri, std::move(target));
    set_field(request->to, address_of(num, host));
    set_field(request->from, address_of(num, host));
    set_tag(*request->from, osip_call_id_new_random());
    set_call_id(*request, num.s_call_id, phone_of(num));
    set_route_by_alias(*request, &alias_of(num));
    return request;
}

// The same for `user` at the account's server, with the number's Contact.
message_ptr new_server_request(contact& num, std::string_view method, std::string_view user) {
    const alias& acc = alias_of(num);
    message_ptr request = new_number_request(num, method, uri_at_server(acc, user), domain_of(acc));
    if (request) set_contact_by_number(*request, num);
    return request;
}

// Some registrars want an address where the domain would be.
std::string registration_host(const alias& acc, std::string_view domain) {
    const in_addr_t address = gi_reg_mode == 1 ? sdp_c_addr_resolver_wait(phone_of(acc), domain, &acc) : 0;
    return address ? ipv4_text(address) : std::string(domain);
}

void add_binding(osip_message_t& request, const contact& num) {
    const alias& acc = alias_of(num);
    osip_contact_t& binding = add_contact(request, num.s_dial_digits, phone_of(acc));
    const bool logout = acc.i_reg_state == ALIAS_UNREGISTERING;
    if (!logout && acc.i_cur_expires < 1) return;

    const std::string expires = std::to_string(logout ? 0 : acc.i_cur_expires);
    set_param(binding.gen_params, "expires", expires);
    if (!gi_exp_mode) add_header(request, "Expires", expires);
}

std::string subscription_date() {
    const auto now = static_cast<time_t>(clock_wall() + get_timezone() * SECONDS_PER_HOUR);
    tm fields{};
    gmtime_r(&now, &fields);
    return date_text(fields);
}

}  // namespace

message_ptr build_register_msg(contact& num, std::string_view target, const osip_from_t* from) {
    const alias& acc = alias_of(num);
    std::string domain(domain_of(acc));
    if (!target.empty()) {
        LOG("contact:%.*s", SV_ARG(target));
        domain = uri_host(parse_name_addr(target).get());
        if (domain.empty()) {
            LOG("contact error!");
            return nullptr;
        }
    }
    uri_ptr registrar = target.empty() ? uri_at_server(acc, {}) : make_uri({}, domain);
    message_ptr request =
        new_number_request(num, "REGISTER", std::move(registrar), registration_host(acc, domain));
    if (!request) return nullptr;

    if (from) set_field(request->from, clone(from));
    if (gi_reg_send_star != 1) add_binding(*request, num);
    add_mac(*request);
    return request;
}

message_ptr build_subscribe_msg(alias& acc, std::string_view event) {
    contact& num = first_contact_of(acc);
    message_ptr request = new_server_request(num, "SUBSCRIBE", num.s_dial_digits);
    if (!request) return nullptr;

    if (acc.s_sub_from_tag.empty()) acc.s_sub_from_tag = osip_call_id_new_random();
    set_tag(*request->from, acc.s_sub_from_tag);
    if (!acc.s_sub_to_tag.empty()) set_tag(*request->to, acc.s_sub_to_tag);
    prepend_header(*request, "Date", subscription_date());
    add_subscription_headers(*request, acc, event);
    return request;
}

message_ptr build_message_msg(contact& num, std::string_view target, std::string_view text) {
    message_ptr request = new_server_request(num, "MESSAGE", target);
    if (!request) return nullptr;
    set_field(request->to, make_address(make_uri(target, domain_of(alias_of(num)))));
    set_body(*request, "text/plain", text.substr(0, MAX_MESSAGE_TEXT));
    return request;
}

message_ptr build_notify_msg2(contact& num, std::string_view target, std::string_view event,
                              std::string_view content_type, std::optional<std::string_view> body) {
    message_ptr request = new_server_request(num, "NOTIFY", target);
    if (!request) return nullptr;
    add_header(*request, "Event", event);
    if (body) set_body(*request, content_type, *body);
    return request;
}

message_ptr build_options_msg(contact& num) {
    return new_server_request(num, "OPTIONS", gi_link_test ? "" : num.s_dial_digits);
}

}  // namespace qnz
