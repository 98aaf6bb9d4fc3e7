/*
 * Turns a text into an address for a call or a REFER. Both parsers demand a host and then pass
 * through with_user, which supplies a user where the text names none; null from the parser passes
 * through unchanged. The dialled form tries again with a scheme in front before it gives up.
 */
#include "signalling/target.h"

#include <algorithm>
#include <string>

#include "core/log.h"
#include "osipparser2/fields.h"

namespace qnz {
namespace {

from_ptr parse_with_host(std::string_view text) {
    from_ptr address = parse_name_addr(text);
    return uri_host(address.get()).empty() ? nullptr : std::move(address);
}

// `server` is a host with an optional port.
from_ptr target_at_server(std::string_view user, std::string_view server) {
    from_ptr address = parse_with_host("<sip:" + std::string(server) + ">");
    if (address) set_field(address->url->username, user);
    return address;
}

from_ptr with_user(from_ptr address, std::string_view server) {
    if (!address) return nullptr;
    const std::string_view user = uri_user(address.get());
    const std::string_view host = uri_host(address.get());
    if (!user.empty()) {
        LOG("user=%.*s host=%.*s", SV_ARG(user), SV_ARG(host));
        return address;
    }
    // A bare number is parsed as the host: "sip:123" has host 123 and no user, and becomes user
    // 123 at the server.
    LOG("no host");
    if (!server.empty()) return target_at_server(host, server);

    // Without a server, the text can only be the peer's own address.
    set_field(address->url->username, host);
    return address;
}

}  // namespace

from_ptr parse_target(std::string_view text, std::string_view server) {
    return with_user(parse_with_host(text), server);
}

from_ptr parse_dialled_target(std::string_view text, std::string_view server) {
    from_ptr address = parse_with_host(text);
    if (!address) {
        LOG("add \"sip:\"");
        address = parse_with_host("sip:" + std::string(text));
    }
    if (!address) LOG("contact error!");
    return with_user(std::move(address), server);
}

int take_line_prefix(std::string_view& digits) {
    if (!digits.starts_with('#')) return 0;
    // "#310" gives 2 and leaves "10". A lone "#" is cut off and gives -1, as does "#0", so the
    // index needs a check before use.
    const int index = digits.size() > 1 ? digits[1] - '1' : -1;
    digits.remove_prefix(std::min<size_t>(2, digits.size()));
    return index;
}

}  // namespace qnz
