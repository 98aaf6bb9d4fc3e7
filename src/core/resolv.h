// The daemon's own DNS resolver: a cache of IPv4 addresses, and A queries that never block the main loop.
// An answer counts only when it comes from a configured name server with the id and the name of a query.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ksock.h"
#include "core/unique_fd.h"

namespace qnz {

// A stranger's Via can name any host, so neither list may grow without bound.
constexpr int RESOLVER_MAX_WAITS = 128;
constexpr int RESOLVER_MAX_LEARNED = 256;

// Gets the address in network order, or nothing when the query timed out.
using resolver_callback = std::function<void(std::optional<in_addr_t>)>;

struct lookup_item {
    std::string name;
    in_addr_t addr;
    std::optional<msec> expire;  // absent for an entry of the hosts file
};

struct wait_item {
    std::string name;
    resolver_callback fn;
    msec expire;
    bool sent = false;
    std::string query;  // as it was sent
};

struct resolver : obj_header {
    static constexpr std::string_view type_name = "resolver";
    explicit resolver(obj_header* owner = nullptr) : obj_header(type_name, owner) {}

    unique_fd fd;  // the owner registers it with resolv_send, resolv_recv and resolv_error
    klist<lookup_item> cache;
    klist<wait_item> waits;
    std::string conf_path;
    std::vector<in_addr_t> servers;
    std::uint16_t server_port = 53;
};

// Reads the name servers and, unless its path is empty, the hosts file; opens the socket.
int resolver_start(resolver& res, std::string_view conf_path, std::string_view hosts_path);

// Reads the name servers again. The known ones stay when the file cannot be read.
int resolver_read_servers(resolver& res);

// The cached address in network order, or 0.
in_addr_t resolver_lookup(const resolver& res, std::string_view name);

// Queues a query, which leaves at the next resolver_run(). With too many pending, the oldest one fails.
void resolver_go(resolver& res, std::string_view name, resolver_callback fn);

// Once in each pass of the main loop: drops what has expired and sends the new queries.
void resolver_run(resolver& res, ksock_list& socks);

// The time until resolver_run() has a query to send or to give up; -1 when none is pending.
msec resolver_get_timeout(const resolver& res);

// Gives the cached address, or else blocks the whole daemon until an answer or the timeout.
std::optional<in_addr_t> resolver_instant_go(resolver& res, std::string_view name, msec timeout);

int resolv_send(ksock& sock);
int resolv_recv(ksock& sock);
int resolv_error(ksock& sock);

// Queues a datagram for a host name: at once when it is cached, else when the answer comes. It is dropped
// silently when none does.
int ksock_dns_sendto(ksock_list& socks, int fd, std::string_view data, std::string_view host,
                     std::uint16_t port, resolver& res);

}  // namespace qnz
