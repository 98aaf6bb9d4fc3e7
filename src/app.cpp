/*
 * Takes the daemon from its settings to a bound SIP socket and then runs its main loop. Start-up
 * has a fixed order: callbacks and resolver, transport, a relay if one is configured, settings and
 * server address, and then the SIP socket. Whether ph.relay is set decides which socket the phone
 * uses, and ph.sock holds that descriptor. Each pass of the loop executes transactions and
 * lookups, frees what has finished, sleeps on the sockets until work is due, and then runs the
 * timers.
 */
#include "app.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "callback/callback.h"
#include "core/log.h"
#include "core/log_output.h"
#include "core/settings.h"
#include "core/text.h"
#include "line/commands.h"
#include "line/tables.h"
#include "nat/host_name.h"
#include "osipparser2/uri_escape.h"
#include "phone/config.h"
#include "signalling/keepalive.h"
#include "transport/transport.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

// Counted per server, so a list of three servers can take up to 15 tries.
constexpr int RELAY_TRIES = 5;
constexpr msec SERVER_RETRY_DELAY = 2000;
constexpr int SIP_SOCKET_PRIORITY = 6;

// Takes the next "host[:port]" off the list. Null when its name does not resolve.
std::optional<sockaddr_in> get_next_relay_server_addr(std::string_view& list, std::uint16_t default_port) {
    // The entry leaves the list before its name is looked up, so one that does not resolve is
    // passed over and the caller's loop still ends.
    const host_port entry = split_host_port(next_token(list, ','), default_port);
    if (const auto address = host_name_lookup(entry.host)) return make_sockaddr_in(*address, entry.port);
    LOG("cannot relove relay server name");
    return std::nullopt;
}

// Leaves the client in phone.relay when the server lets it in. -1 only when no client can be made.
int try_relay_server(phone& ph, const sockaddr_in& server, const cmd_config& config) {
    LOG("trying relay server: %s", endpoint_text(server).c_str());
    for (int attempt = 0; attempt < RELAY_TRIES && !ph.relay; ++attempt) {
        auto client = relay_socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (!client) {
            LOG("cannot create relay socket");
            return -1;
        }
        // The options must be in place before relay_bind, whose result decides whether the client
        // is kept.
        relay_setopt(*client, RELAY_OPT_SERVER, server);
        if (config.relay_user) relay_setopt(*client, RELAY_OPT_USER, *config.relay_user);
        if (config.relay_passwd) relay_setopt(*client, RELAY_OPT_PASSWORD, *config.relay_passwd);
        relay_setopt(*client, RELAY_OPT_ENCRYPT, config.relay_encrypt);
        if (relay_bind(*client, make_sockaddr_in(INADDR_ANY, 0)) == 0) {
            ph.relay = std::move(client);
        } else if (relay_get_last_error(*client) == RELAY_ERR_TIMEOUT) {
            // A timeout gives up this server at once; another error costs one try, and the next
            // try starts with a new client.
            break;
        }
    }
    // Also returned when the server did not let the client in, so the caller must look at
    // ph.relay.
    return 0;
}

int connect_relay(phone& ph, std::string_view servers, const cmd_config& config) {
    LOG_RED("use relay server");
    while (!servers.empty() && !ph.relay) {
        const auto server =
            get_next_relay_server_addr(servers, static_cast<std::uint16_t>(config.relay_port));
        if (server && try_relay_server(ph, *server, config) < 0) return -1;
    }
    if (ph.relay) return 0;
    // Reached when the list is empty or runs out without a client. A configured relay has no
    // fallback to a direct socket.
    LOG("cannot bind relay socket!");
    fatal_exit();
}

int configure_phone(phone& ph, const cmd_config& config) {
    const int result =
        gi_syscfg_type == SYSCFG_TYPE_NONE ? phone_set_config(ph, config) : phone_set_config_from_syscfg(ph);
    if (result < 0) LOG("app init error!");
    return result;
}

// The network may come up after the daemon, and its name servers with it.
int wait_for_server_address(app& ap) {
    // Only -2 gives up. Another negative result is retried after 2000 ms, without limit, so
    // start-up can stay here as long as the network is down.
    for (int result = 0; (result = phone_set_addr(ap.phone, ap.resolver)) < 0;) {
        LOG("set addr error!");
        if (result == -2) return -1;
        clock_wait({}, SERVER_RETRY_DELAY);
        resolver_read_servers(ap.resolver);
    }
    return 0;
}

void log_settings(const phone& ph, const cmd_config& config) {
    const std::pair<const char*, cmd_config::text> settings[] = {
        {"Server", ph.s_server},
        {"Domain", config.domain},
        {"Proxy Server", config.proxy},
        {"Stun Server", config.stun_server},
        {"Dial Digits", config.dial_digits[0]},
        {"UI", config.ui},
        {"MG", config.mg},
        {"Client", ph.s_public_addr},
        {"User Name", config.user_name[0]},
        {"Display", config.display_name[0]},
    };
    for (const auto& [name, value] : settings) LOG("%s = %s", name, value.value_or("").c_str());
}

void set_option(int fd, int level, int option, int value) {
    setsockopt(fd, level, option, &value, sizeof value);
}

int open_direct_socket(phone& ph) {
    ph.direct_sock.reset(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!ph.direct_sock) {
        LOG("socket create error:%s", strerror(errno));
        return -1;
    }
    set_option(ph.direct_sock.get(), SOL_SOCKET, SO_PRIORITY, SIP_SOCKET_PRIORITY);
    LOG("%s", endpoint_text(ph.local_addr).c_str());
    const sock_address local(ph.local_addr);
    if (bind(ph.direct_sock.get(), local.get(), local.len) < 0) {
        LOG("socket bind error:%s", strerror(errno));
        return -1;
    }
    // A plain copy of the descriptor; direct_sock remains its owner.
    ph.sock = ph.direct_sock.get();
    return 0;
}

// Needs ph.relay to be set. The phone takes the relay's address as its local and public one; if
// the relay cannot tell it, the address is all zero and so is the port.
void use_relay_socket(phone& ph) {
    ph.sock = relay_socket_no(*ph.relay);
    ph.local_addr = relay_getsockname(*ph.relay).value_or(sockaddr_in{});
    ph.i_local_port = port_of(ph.local_addr);
    ph.s_public_addr = endpoint_text(ph.local_addr);
}

int phone_create_socket(phone& ph, ksock_list& socks) {
    if (ph.relay) {
        use_relay_socket(ph);
    } else if (open_direct_socket(ph) < 0) {
        return -1;
    }
    // Zero leaves the system's default type of service.
    if (gi_tos) set_option(ph.sock, IPPROTO_IP, IP_TOS, gi_tos);
    ksock_register(socks, ph.sock, transport_send, transport_recv, transport_error, app_of(ph));
    for (group& grp : ph.groups) group_connect_ui(grp);
    return 0;
}

void p2p_send_dumy_login_state(app& ap) {
    group* first = klist_first(ap.phone.groups);
    if (gi_p2p == P2P_WITHOUT_SERVER && first) line_ui_cmd(*first->lines.begin(), "SVRD2");
}

// Nothing registers point to point, so a line that waits for its first registration is moved on as that
// would move it.
void p2p_start_lines(app& ap) {
    if (gi_p2p != P2P_WITHOUT_SERVER) return;
    for (group& grp : ap.phone.groups) {
        for (line& ln : grp.lines) {
            if (ln.state == LS_START_IN_PROGRESS) line_change_state(ln, LNE_CONNECT);
        }
    }
}

void osip_transaction_loop(osip_t& osip) {
    osip_ict_execute(osip);
    osip_nict_execute(osip);
    osip_ist_execute(osip);
    osip_nist_execute(osip);
}

void osip_timers_execute(osip_t& osip) {
    osip_timers_ict_execute(osip);
    osip_timers_ist_execute(osip);
    osip_timers_nict_execute(osip);
    osip_timers_nist_execute(osip);
}

// How long the loop may sleep before a timer, a lookup, the log or a finished transaction needs it.
msec time_to_next_work(app& ap) {
    msec delay = osip_timers_gettimeout(ap.phone.osip);
    for (const msec other :
         {ktimer_get_timeout(ap.timers), resolver_get_timeout(ap.resolver), log_get_timeout()}) {
        // A negative value means that the source has nothing due, and as a minimum it would hide
        // the real delay. With 500 from the SIP timers and 200, -1 and 80 from the others, the
        // result is 80.
        if (other >= 0) delay = std::min(delay, other);
    }
    // A transaction waiting to be freed makes the delay 0, so that the next pass comes at once and
    // frees it.
    return ap.phone.trans_to_free.empty() ? delay : 0;
}

}  // namespace

void set_osip_default_value() {
    const store_settings store = read_store_settings();
    set_osip_timer_value(static_cast<int>(store.t1), static_cast<int>(store.t2),
                         static_cast<int>(store.non_invite_lifetime),
                         static_cast<int>(store.invite_lifetime));
    set_osip_pound_as_alphanum(store.pound_as_alphanum);
}

int app_init(app& ap, const cmd_config& config, const resolver_files& files) {
    phone& ph = ap.phone;
    line_state_handle = &line_state_handle_for(gi_omode);
    phone_set_callback(ph);
    if (files.port) ap.resolver.server_port = *files.port;
    // Must come before wait_for_server_address, which is given this resolver to find the server.
    if (resolver_start(ap.resolver, files.conf, files.hosts) < 0) {
        LOG("resolver start error!");
        return -1;
    }
    // Before anything is sent, since a cipher's key may be missing.
    if (transport_init(ph) < 0) return -1;
    if (config.relay_server && connect_relay(ph, *config.relay_server, config) < 0) return -1;
    if (configure_phone(ph, config) < 0 || wait_for_server_address(ap) < 0) return -1;
    log_settings(ph, config);

    if (phone_create_socket(ph, ap.socks) < 0) return -1;
    phone_set_timer(ph);
    p2p_send_dumy_login_state(ap);
    p2p_start_lines(ap);
    ksock_register(ap.socks, ap.resolver.fd.get(), resolv_send, resolv_recv, resolv_error, ap.resolver);
    return 0;
}

void app_run_once(app& ap, msec max_wait) {
    osip_transaction_loop(ap.phone.osip);
    resolver_run(ap.resolver, ap.socks);
    phone_trans_remove(ap.phone);
    log_run();
    // The delay is worked out after the steps above, since they can change what is due. A max_wait
    // of 100 with work due in 40 gives 40.
    ksock_run(ap.socks, std::min(max_wait, time_to_next_work(ap)));
    // The timers follow the sleep, which is cut to end when the earliest is due. The transactions
    // they wake are executed at the top of the next pass.
    osip_timers_execute(ap.phone.osip);
    ktimer_run(ap.timers);
}

void app_run(app& ap) {
    log_hold();
    for (;;) app_run_once(ap);
}

}  // namespace qnz
