// The INVITE that begins a call: whom it is for, and who it says is calling.
#include "core/log.h"
#include "core/settings.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "sipmsg/compose.h"
#include "sipmsg/helpers.h"
#include "sipmsg/requests.h"
#include "sipmsg/route.h"

namespace qnz {
namespace {

bool is_plain_endpoint(const osip_uri_t& uri) {
    constexpr std::string_view delimiters = " \t<>\",;?@\\";
    return uri_host(&uri).find_first_of(delimiters) == std::string_view::npos &&
           uri_port(&uri).find_first_not_of("0123456789") == std::string_view::npos;
}

// The target without its parameters and headers; at the account's proxy when it names no host.
uri_ptr bare_target(const osip_uri_t& target, const alias& acc) {
    if (uri_host(&target).empty()) return make_uri(uri_user(&target), acc.s_proxy);
    uri_ptr uri = clone(&target);
    list_clear<osip_uri_param_t>(uri->url_params);
    list_clear<osip_uri_header_t>(uri->url_headers);
    return uri;
}

uri_ptr invite_request_uri(const osip_uri_t& target, const alias& acc) {
    uri_ptr uri = bare_target(target, acc);
    if (!uri_host(&target).empty()) {
        set_field(uri->scheme, "sip");
        set_field(uri->password, osip_ptr<char>());
        if (uri_port(&target).empty()) set_field(uri->port, std::to_string(SIP_DEFAULT_PORT));
    }
    LOG("Request-url:%s", to_text(uri.get()).c_str());
    set_param(uri->url_params, "transport", "udp");
    return uri;
}

bool forwards_caller_id(const call& c) {
    return gi_cid_fw_mode && line_of(c).cid_override;
}

std::string_view own_user(const call& c) {
    return c.s_caller_number.empty() ? c.contact->s_dial_digits : c.s_caller_number;
}

std::string_view calling_user(const call& c) {
    return forwards_caller_id(c) ? *line_of(c).cid_override : own_user(c);
}

from_ptr anonymous_address(const call& c) {
    from_ptr from = make_address(make_uri(gi_pmode == 1 ? own_user(c) : "anonymous", domain_of(*c.alias)));
    set_field(from->displayname, "Anonymous");
    return from;
}

from_ptr calling_address(const call& c, std::string_view target_port) {
    if (c.anonymous && !forwards_caller_id(c)) return anonymous_address(c);

    uri_ptr uri = make_uri(calling_user(c), domain_of(*c.alias));
    if (!uri->port)
        set_field(uri->port, target_port.empty() ? std::to_string(SIP_DEFAULT_PORT) : target_port);
    if (forwards_caller_id(c)) return make_address(std::move(uri), calling_user(c));

    // Without a name the parameter belongs to the header, not to the URI.
    from_ptr from = make_address(std::move(uri), c.contact->s_display_name);
    set_param(from->displayname ? from->url->url_params : from->gen_params, "user", "phone");
    return from;
}

from_ptr new_invite_from(const call& c, const osip_uri_t& target) {
    from_ptr from = calling_address(c, uri_port(&target));
    LOG("%s", to_text(from.get()).c_str());
    set_tag(*from, osip_call_id_new_random());
    return from;
}

// A Refer-To carries it as a URI header (RFC 3891 section 6.1); some peers make it a parameter.
void add_replaces(osip_message_t& invite, const osip_uri_t& target) {
    auto replaces = find_param(target.url_params, "replaces");
    if (!replaces) replaces = find_param(target.url_headers, "replaces");
    if (replaces && !replaces->empty()) prepend_header(invite, "replaces", *replaces);
}

bool can_invite(const call& c, const osip_uri_t* target) {
    if (!c.contact) {
        LOG("alias not found!");
        return false;
    }
    if (!target || (uri_user(target).empty() && uri_host(target).empty()) || !is_plain_endpoint(*target)) {
        LOG("contact error!");
        return false;
    }
    return true;
}

}  // namespace

message_ptr build_invite_msg(call& c, const osip_to_t& target, const osip_call_id_t* call_id,
                             const osip_from_t* from) {
    if (!can_invite(c, target.url)) return nullptr;
    const phone& ph = phone_of(c);
    if (!call_id && c.s_caller_number.empty()) c.s_caller_number.swap(gs_dial_digits);

    message_ptr invite = new_request(ph, "INVITE", next_cseq(c.contact->i_inv_cseq), via_form::rport);
    set_field(invite->req_uri, invite_request_uri(*target.url, *c.alias));
    set_field(invite->to, make_address(bare_target(*target.url, *c.alias)));
    set_field(invite->from, from ? clone(from) : new_invite_from(c, *target.url));
    set_field(invite->call_id, clone(call_id));
    if (!call_id) set_call_id(*invite, osip_call_id_new_random(), ph);

    add_replaces(*invite, *target.url);
    if (const auto& caller = line_of(c).cid_override)
        add_remote_party_id(*invite, *caller, " ", *caller, *c.alias);
    add_contact(*invite, calling_user(c), ph);
    add_header(*invite, "Allow", ALLOWED_METHODS);
    add_header(*invite, "Supported", SUPPORTED_EXTENSIONS);
    set_route_by_alias(*invite, c.alias);
    add_mac(*invite);
    return invite;
}

}  // namespace qnz
