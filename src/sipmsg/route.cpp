#include "sipmsg/route.h"

#include <algorithm>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_write.h"
#include "phone/app.h"
#include "sipmsg/compose.h"

namespace qnz {
namespace {

// A request's application_data points here once it was rewritten, which its text does not show.
char strict_route_mark;

bool is_strictly_routed(const osip_message_t& msg) {
    return msg.application_data == &strict_route_mark;
}

bool is_loose(const osip_route_t& route) {
    return route.url && find_param(route.url->url_params, "lr");
}

// RFC 3261 section 12.2.1.1.
int rewrite_for_strict_route(osip_message_t& request) {
    uri_ptr router = clone(uri_of(first_item<osip_route_t>(request.routes)));
    if (!router || !request.req_uri) {
        LOG("%s", router ? "set route error!" : "clone uri error!");
        return -1;
    }
    list_take<osip_route_t>(request.routes, 0);
    list_append(request.routes, make_address(clone(request.req_uri)));
    set_field(request.req_uri, std::move(router));
    request.application_data = &strict_route_mark;
    osip_message_force_update(request);
    return 0;
}

std::uint16_t port_or(const osip_uri_t* uri, std::uint16_t fallback) {
    const int port = to_int(uri_port(uri));
    return port > 0 && port <= UINT16_MAX ? static_cast<std::uint16_t>(port) : fallback;
}

// Point to point, the user part may be the peer's address. A keypad has '*' for the dots.
std::string host_of(const osip_uri_t* uri) {
    const std::string_view user = uri_user(uri);
    if (gi_p2p && is_ipaddr(user)) {
        std::string dotted(user);
        std::replace(dotted.begin(), dotted.end(), '*', '.');
        if (dotted == user || parse_ipv4(dotted)) return dotted;
    }
    return std::string(uri_host(uri));
}

host_port request_destination(const osip_message_t& request) {
    std::uint16_t default_port = SIP_DEFAULT_PORT;
    if (is_strictly_routed(request)) {
        const auto* target = item_at<osip_route_t>(request.routes, osip_list_size(&request.routes) - 1);
        default_port = port_or(uri_of(target), SIP_DEFAULT_PORT);
    }
    return {host_of(request.req_uri), port_or(request.req_uri, default_port)};
}

int set_route_by_user(osip_message_t& msg, const phone& ph, std::string_view user) {
    const alias* acc = phone_search_alias_by_user(ph, user);
    if (!acc || acc->s_outbound_proxy.empty()) return -1;
    set_route_by_alias(msg, acc);
    LOG("ls_user_name:%.*s", SV_ARG(user));
    return 0;
}

}  // namespace

int set_route_by_alias(osip_message_t& msg, const alias* acc) {
    if (!acc) {
        LOG("apst_alias is NULL");
        return -1;
    }
    if (acc->s_outbound_proxy.empty()) {
        // A missing key counts as an empty one; only the options can leave it unset.
        if (gi_syscfg_type == SYSCFG_TYPE_NONE) LOG("apst_alias->s_outbound_proxy is NULL");
        return -1;
    }
    uri_ptr proxy = make_uri({}, acc->s_outbound_proxy);
    set_param(proxy->url_params, "lr", {});
    list_prepend(msg.routes, make_address(std::move(proxy)));
    return 0;
}

int set_route(osip_message_t& msg, const phone& ph, const osip_message_t* request) {
    if (set_route_by_user(msg, ph, uri_user(msg.from)) == 0) return 0;
    return request ? set_route2(msg, ph, *request) : -1;
}

int set_route2(osip_message_t& msg, const phone& ph, const osip_message_t& request) {
    return set_route_by_user(msg, ph, uri_user(request.req_uri));
}

int request_fill_route_from_dialog(osip_message_t& msg, const osip_dialog_t& dialog) {
    for (const from_ptr& entry : dialog.route_set) {
        from_ptr route = clone(entry.get());
        if (!route) {
            LOG("clone route error!");
            return -1;
        }
        if (dialog.type == CALLER) {
            list_prepend(msg.routes, std::move(route));
        } else {
            list_append(msg.routes, std::move(route));
        }
    }
    return 0;
}

int request_fill_request_uri_from_dialog(const alias* acc, osip_message_t& msg, const osip_dialog_t& dialog) {
    const osip_uri_t* target = uri_of(dialog.remote_contact_uri.get());
    if (!target) target = uri_of(dialog.remote_uri.get());

    if (gi_ignore_contact && acc) {
        set_field(msg.req_uri, make_uri(uri_user(target), acc->s_proxy));
        LOG("Request-url:%s", to_text(msg.req_uri).c_str());
        return 0;
    }
    set_field(msg.req_uri, clone(target));
    if (!msg.req_uri) LOG("clone uri error!");
    return msg.req_uri ? 0 : -1;
}

bool is_ipaddr(std::string_view text) {
    return std::count_if(text.begin(), text.end(), [](char byte) { return byte == '.' || byte == '*'; }) == 3;
}

int sipmsg_get_destination(osip_message_t& msg, host_port& destination) {
    LOG("sipmsg get destination...");
    const auto* route = is_strictly_routed(msg) ? nullptr : first_item<osip_route_t>(msg.routes);
    if (route && is_loose(*route)) {
        destination = {std::string(uri_host(route)), port_or(route->url, SIP_DEFAULT_PORT)};
    } else if (is_request(msg)) {
        if (route && rewrite_for_strict_route(msg) != 0) return -1;
        destination = request_destination(msg);
    } else {
        LOG("message is response!");
    }
    return destination.host.empty() ? -1 : 0;
}

const osip_uri_t* sipmsg_uri_as_sent(const osip_message_t& request) {
    const auto* route = is_strictly_routed(request) ? nullptr : first_item<osip_route_t>(request.routes);
    return route && !is_loose(*route) && route->url ? route->url : request.req_uri;
}

void follow_route_of(const osip_message_t& earlier, osip_message_t& request) {
    request.application_data = earlier.application_data;
}

int set_contact(osip_message_t& msg, const group& grp) {
    const alias* acc = klist_first(grp.aliases);
    if (!acc) return -1;
    set_contact_by_alias(msg, *acc);
    return 0;
}

void set_contact_by_alias(osip_message_t& msg, const alias& acc) {
    set_contact_by_number(msg, acc.cur_contact ? *acc.cur_contact : first_contact_of(acc));
}

void set_contact_by_number(osip_message_t& msg, const contact& num) {
    add_contact(msg, num.s_dial_digits, phone_of(num));
}

}  // namespace qnz
