#include "phone/config.h"

#include <cerrno>
#include <cstring>

#include "core/log.h"
#include "core/settings.h"
#include "core/socket_io.h"
#include "core/syscfg.h"
#include "core/text.h"
#include "phone/codecs.h"
#include "phone/config_parts.h"
#include "phone/phone.h"

namespace qnz {
namespace {

constexpr int DEFAULT_SUBSCRIBE_EXPIRES = 3600;
constexpr int T38_LINES = 2;
constexpr msec SERVER_LOOKUP_TIMEOUT = 10'000;

// Connecting a UDP socket sends nothing, but has the kernel choose the address that routes there.
std::optional<in_addr_t> local_address_towards(const sockaddr_in& server) {
    const unique_fd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!sock) {
        LOG("socket create error:%s", strerror(errno));
        return std::nullopt;
    }
    const sock_address to(server);
    if (connect(sock.get(), to.get(), to.len) < 0) {
        LOG("connect error:%s", strerror(errno));
        return std::nullopt;
    }
    const sockaddr_in local = local_address_of(sock.get());
    if (local.sin_family != AF_INET) {
        LOG("get sock error:%s", strerror(errno));
        return std::nullopt;
    }
    return local.sin_addr.s_addr;
}

}  // namespace

void complete_servers(std::string& server, std::string& proxy, std::string& domain) {
    if (server.empty()) server = proxy;
    if (proxy.empty()) proxy = server;
    if (domain.empty()) domain = text_before(server, ':');
}

int subscribe_expires_from(std::string_view text) {
    const int expires = to_int(text);
    return expires != 0 ? expires : DEFAULT_SUBSCRIBE_EXPIRES;
}

std::unique_ptr<line> make_line(group& grp, int index) {
    auto ln = std::make_unique<line>(grp);
    ln->id = index + 1;
    ln->t38 = gi_t38 && index < T38_LINES;
    ln->mg_addr = format("/tmp/mg%d", index);
    ln->ui_addr = format("/tmp/.zrkui%d", index);
    ln->ui_cli_path = format("/tmp/.zrkui_cli%d", index);
    return ln;
}

contact& add_number(alias& acc, int id, std::string_view dial_digits) {
    contact& num = klist_push_back(acc.contacts, std::make_unique<contact>(acc));
    num.i_id = id;
    num.s_dial_digits = dial_digits;
    if (!acc.cur_contact) acc.cur_contact = &num;
    return num;
}

std::string own_address() {
    const std::string_view address = view_of(getsyscfg("@eth0_ip"));
    return std::string(address.empty() ? "127.0.0.1" : address);
}

void add_p2p_number(alias& acc) {
    add_number(acc, 0, own_address()).s_display_name = "P2P";
}

void add_account(group& grp, std::unique_ptr<alias> acc) {
    if (gi_alias_codec) alias_media_init(*acc);
    klist_push_back(grp.aliases, std::move(acc));
}

int phone_set_addr(phone& ph, resolver& res) {
    const std::string_view target =
        ph.s_outbound_proxy.empty() ? phone_first_server(ph) : ph.s_outbound_proxy;
    if (target.empty()) {
        LOG("no proxy or server set");
        return -2;
    }
    LOG("server: %.*s", SV_ARG(target));
    const host_port server = split_host_port(target, SIP_DEFAULT_PORT);
    std::optional<in_addr_t> address = parse_ipv4(server.host);
    if (!address) address = resolver_instant_go(res, server.host, SERVER_LOOKUP_TIMEOUT);
    if (!address) {
        LOG("get server domain %s error!", server.host.c_str());
        return -1;
    }
    ph.server_addr = make_sockaddr_in(*address, server.port);

    const std::optional<in_addr_t> local = local_address_towards(ph.server_addr);
    if (!local) return -1;
    ph.local_addr = make_sockaddr_in(*local, static_cast<std::uint16_t>(ph.i_local_port));
    if (!ph.i_public_fixed) ph.s_public_addr = endpoint_text(ph.local_addr);
    return 0;
}

}  // namespace qnz
