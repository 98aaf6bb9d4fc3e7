#include "core/resolv.h"

#include <cerrno>
#include <cstring>

#include "core/dns_packet.h"
#include "core/file.h"
#include "core/log.h"
#include "core/random.h"
#include "core/socket_io.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr size_t MAX_SERVERS = 10;
constexpr size_t MAX_LINE_LENGTH = 99;  // with the line end
constexpr msec QUERY_LIFETIME = 60'000;
constexpr msec CACHE_LIFETIME = 3'600'000;

// Cuts the next line, with its line end, off the front of `rest`.
std::string_view next_line(std::string_view& rest) {
    const std::string_view line = rest.substr(0, text_before(rest, '\n').size() + 1);
    rest.remove_prefix(line.size());
    return line;
}

void read_config_line(resolver& res, std::string_view line) {
    LOG("line = %.*s", SV_ARG(trim(line)));
    if (line.size() > MAX_LINE_LENGTH) return LOG("the config line is too long!");
    const std::string_view keyword = next_word(line);
    const std::string_view value = next_word(line);
    LOG("%.*s:%.*s", SV_ARG(keyword), SV_ARG(value));
    const auto address = parse_ipv4(value);
    if (iequals(keyword, "nameserver") && address) res.servers.push_back(*address);
}

void read_hosts_line(resolver& res, std::string_view line) {
    if (line.starts_with('#')) return;
    if (line.size() > MAX_LINE_LENGTH) return LOG("hosts file line too long!");
    const auto address = parse_ipv4(next_word(line));
    const std::string name(next_word(line));
    if (!address || name.empty()) return;
    klist_push_back(res.cache, std::make_unique<lookup_item>(lookup_item{name, *address, std::nullopt}));
}

int read_hosts(resolver& res, std::string_view path) {
    const auto text = read_file(std::string(path));
    if (!text) {
        LOG("open hosts file error:%s", std::strerror(errno));
        return -1;
    }
    for (std::string_view rest = *text; !rest.empty();) read_hosts_line(res, next_line(rest));
    return 0;
}

unique_fd open_socket() {
    return unique_fd(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
}

std::string new_query(std::string_view name) {
    return dns_build_query(name, static_cast<std::uint16_t>(random_u32()));
}

bool is_name_server(const resolver& res, const sockaddr_in& from) {
    return std::any_of(res.servers.begin(), res.servers.end(), [&](in_addr_t server) {
        return same_endpoint(from, make_sockaddr_in(server, res.server_port));
    });
}

bool is_learned(const lookup_item& item) {
    return item.expire.has_value();
}

void remember(resolver& res, const std::string& name, in_addr_t address) {
    auto& items = res.cache.items;
    std::erase_if(items, [&](const auto& item) { return is_learned(*item) && iequals(item->name, name); });
    const auto learned =
        std::count_if(items.begin(), items.end(), [](auto& item) { return is_learned(*item); });
    if (learned >= RESOLVER_MAX_LEARNED) klist_delete(res.cache, klist_search(res.cache, is_learned));
    const msec expire = clock_deadline(CACHE_LIFETIME);
    klist_push_back(res.cache, std::make_unique<lookup_item>(lookup_item{name, address, expire}));
}

// The queries leave the list before the first callback runs, because a callback may queue new ones.
template <class Predicate>
void complete(resolver& res, Predicate matches, std::optional<in_addr_t> address) {
    klist<wait_item> done;
    while (wait_item* wait = klist_search(res.waits, matches)) {
        klist_push_back(done, klist_remove_get(res.waits, wait));
    }
    for (wait_item& wait : done) wait.fn(address);
}

void take_answer(resolver& res, std::string_view packet) {
    std::optional<in_addr_t> address;
    const wait_item* asked = klist_search(res.waits, [&](const wait_item& wait) {
        address = dns_parse_answer(packet, wait.query);
        return address.has_value();
    });
    if (!asked) return;
    const std::string name = asked->name;
    remember(res, name, *address);
    complete(
        res, [&](const wait_item& wait) { return iequals(wait.name, name); }, address);
}

// Queries for one name share their id: with one each, a forger would have as many to hit (RFC 5452 section
// 5).
std::string query_for(const resolver& res, std::string_view name) {
    const wait_item* earlier =
        klist_search(res.waits, [&](const wait_item& wait) { return wait.sent && iequals(wait.name, name); });
    return earlier ? earlier->query : new_query(name);
}

void send_query(resolver& res, ksock_list& socks, wait_item& wait) {
    wait.query = query_for(res, wait.name);
    wait.sent = true;
    if (wait.query.empty()) return;
    for (in_addr_t server : res.servers) {
        ksock_sendto(socks, res.fd.get(), wait.query, make_sockaddr_in(server, res.server_port));
    }
}

// Has a buffer of its own: it runs inside the callbacks of other sockets, which may be using gs_buffer.
std::optional<in_addr_t> await_answer(const resolver& res, int fd, std::string_view query, msec deadline) {
    std::array<char, 4096> buffer;
    for (msec left; (left = deadline - clock_now()) > 0;) {
        pollfd entry{fd, POLLIN, 0};
        if (clock_wait({&entry, 1}, left) < 0) {
            LOG("poll error:%s", std::strerror(errno));
            return std::nullopt;
        }
        sockaddr_in from{};
        const ssize_t size = recv_datagram(fd, buffer, &from);
        if (size < 0 && errno != EAGAIN) {
            LOG("recv error:%s", std::strerror(errno));
            return std::nullopt;
        }
        if (size < 0 || !is_name_server(res, from)) continue;
        if (auto address = dns_parse_answer({buffer.data(), static_cast<size_t>(size)}, query))
            return address;
    }
    LOG(" resolve timeout");
    return std::nullopt;
}

}  // namespace

int resolver_start(resolver& res, std::string_view conf_path, std::string_view hosts_path) {
    res.conf_path = conf_path;
    if (resolver_read_servers(res) != 0) return -1;
    if (!hosts_path.empty() && read_hosts(res, hosts_path) != 0) return -1;
    res.fd = open_socket();
    if (res.fd) return 0;
    LOG("create resolver socket error!");
    return -1;
}

int resolver_read_servers(resolver& res) {
    const auto text = read_file(res.conf_path);
    if (!text) {
        LOG("open config file error:%s", std::strerror(errno));
        return -1;
    }
    res.servers.clear();
    std::string_view rest = *text;
    while (!rest.empty() && res.servers.size() < MAX_SERVERS) read_config_line(res, next_line(rest));
    // Linux delivers to loopback what is sent to 0.0.0.0, so that is where the answer comes from.
    std::replace(res.servers.begin(), res.servers.end(), in_addr_t{INADDR_ANY}, htonl(INADDR_LOOPBACK));
    return 0;
}

in_addr_t resolver_lookup(const resolver& res, std::string_view name) {
    const lookup_item* found =
        klist_search(res.cache, [&](const lookup_item& item) { return iequals(item.name, name); });
    return found ? found->addr : 0;
}

void resolver_go(resolver& res, std::string_view name, resolver_callback fn) {
    const msec expire = clock_deadline(QUERY_LIFETIME);
    klist_push_back(res.waits,
                    std::make_unique<wait_item>(wait_item{std::string(name), std::move(fn), expire}));
    if (res.waits.count() > RESOLVER_MAX_WAITS) klist_pop(res.waits)->fn(std::nullopt);
}

void resolver_run(resolver& res, ksock_list& socks) {
    const msec now = clock_now();
    std::erase_if(res.cache.items, [now](const auto& item) { return item->expire && *item->expire < now; });
    complete(
        res, [now](const wait_item& wait) { return wait.expire <= now; }, std::nullopt);
    for (wait_item& wait : res.waits) {
        if (!wait.sent) send_query(res, socks, wait);
    }
}

msec resolver_get_timeout(const resolver& res) {
    if (res.waits.empty()) return -1;
    if (!klist_last(res.waits)->sent) return 0;
    return std::max<msec>(klist_first(res.waits)->expire - clock_now(), 0);
}

std::optional<in_addr_t> resolver_instant_go(resolver& res, std::string_view name, msec timeout) {
    if (in_addr_t cached = resolver_lookup(res, name)) return cached;
    const unique_fd fd = open_socket();
    if (!fd) {
        LOG("socket create error:%s", std::strerror(errno));
        fatal_exit();
    }
    const std::string query = new_query(name);
    for (in_addr_t server : res.servers) {
        if (!query.empty()) send_datagram(fd.get(), query, make_sockaddr_in(server, res.server_port));
    }
    const auto address = await_answer(res, fd.get(), query, clock_deadline(timeout));
    if (address) remember(res, std::string(name), *address);
    return address;
}

int resolv_send(ksock& sock) {
    if (ksock_send_next(sock) == 0) return 0;
    LOG("send error:%s", std::strerror(errno));
    return -1;
}

int resolv_recv(ksock& sock) {
    sockaddr_in from{};
    const ssize_t size = recv_datagram(sock.fd, gs_buffer, &from);
    if (size < 0) LOG("recv error:%s", std::strerror(errno));
    if (size == 0) LOG("recv 0 byte!");
    if (size <= 0) return -1;
    resolver& res = ksock_owner<resolver>(sock);
    if (is_name_server(res, from)) take_answer(res, {gs_buffer.data(), static_cast<size_t>(size)});
    return 0;
}

int resolv_error(ksock&) {
    return 0;
}

int ksock_dns_sendto(ksock_list& socks, int fd, std::string_view data, std::string_view host,
                     std::uint16_t port, resolver& res) {
    const weak_ref<ksock> sock = ksock_find(socks, fd);
    if (!sock) {
        LOG("sock = %d not found!", fd);
        return -1;
    }
    if (in_addr_t cached = resolver_lookup(res, host)) {
        return ksock_sendto(socks, fd, data, make_sockaddr_in(cached, port));
    }
    resolver_go(res, host,
                [&socks, sock, port, datagram = std::string(data)](std::optional<in_addr_t> address) {
                    if (sock && address)
                        ksock_sendto(socks, sock->fd, datagram, make_sockaddr_in(*address, port));
                });
    return 0;
}

}  // namespace qnz
