#include "nat/srv.h"

#include <ares.h>
#include <arpa/inet.h>
#include <arpa/nameser.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/address.h"
#include "core/bytes.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/text.h"
#include "nat/host_name.h"

namespace qnz {
namespace {

constexpr const char* SIP_UDP_SERVICE = "_sip._udp";

using channel_ptr = std::unique_ptr<ares_channeldata, decltype(&ares_destroy)>;

// Reads a name, which may point back into the whole answer.
std::optional<std::string> read_name(byte_reader& in, std::string_view answer) {
    if (!in.ok() || in.rest().empty()) return std::nullopt;
    auto bytes = [](std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); };
    char* expanded = nullptr;
    long used = 0;
    if (ares_expand_name(bytes(in.rest()), bytes(answer), answer.size(), &expanded, &used) != ARES_SUCCESS) {
        return std::nullopt;
    }
    std::string name = expanded;
    ares_free_string(expanded);
    in.take(used);
    return in.ok() ? std::optional(name) : std::nullopt;
}

struct resource_record {
    std::string owner;
    std::uint16_t type;
    std::uint16_t dns_class;
    std::string_view data;
};

std::optional<resource_record> read_record(byte_reader& in, std::string_view answer) {
    auto owner = read_name(in, answer);
    if (!owner) return std::nullopt;
    resource_record record{*owner, in.be16(), in.be16()};
    in.be32();  // TTL
    std::uint16_t size = in.be16();
    bool has_fixed_fields = in.ok();
    record.data = in.take(size);
    if (in.ok()) return record;
    LOG("error: not enough data in DNS answer %d", has_fixed_fields ? 2 : 1);
    return std::nullopt;
}

bool take_srv(srv_table& table, const resource_record& record, std::string_view answer) {
    byte_reader in(record.data);
    int priority = in.be16();
    in.be16();  // weight
    int port = in.be16();
    auto target = read_name(in, answer);
    if (!target) {
        LOG("error: failed to expand SRV name");
        return false;
    }
    // RFC 2782: the target "." says that the service is not offered.
    if (!target->empty()) add_srv_record(table, *target, port, INADDR_NONE, priority);
    return true;
}

void take_address(srv_table& table, const resource_record& record) {
    if (record.data.size() != sizeof(in_addr_t)) return;
    for (srv_record& row : table.rows) {
        if (iequals(row.target, record.owner)) row.addr = htonl(byte_reader(record.data).be32());
    }
}

bool parse_rr(srv_table& table, byte_reader& in, std::string_view answer) {
    auto record = read_record(in, answer);
    if (!record) return false;
    if (record->dns_class != ns_c_in) {
        LOG("error: unsupported dnsclass (%i) in DNS answer", record->dns_class);
        return false;
    }
    if (record->type == ns_t_a) take_address(table, *record);
    return record->type != ns_t_srv || take_srv(table, *record, answer);
}

void cares_callback(void* table, int status, int /*timeouts*/, unsigned char* answer, int size) {
    if (status != ARES_SUCCESS) return LOG("ares failed: %s", ares_strerror(status));
    srv_parse_answer(*static_cast<srv_table*>(table),
                     {reinterpret_cast<char*>(answer), static_cast<size_t>(size)});
}

channel_ptr open_channel(const srv_table& table) {
    ares_options options{};
    options.flags = ARES_FLAG_NOCHECKRESP;
    ares_channel channel = nullptr;
    int status = ares_init_options(&channel, &options, ARES_OPT_FLAGS);
    if (status == ARES_SUCCESS && table.name_server) {
        status = ares_set_servers_ports_csv(channel, endpoint_text(*table.name_server).c_str());
    }
    if (status != ARES_SUCCESS) {
        LOG("error: failed to initialize ares");
        fatal_exit();
    }
    return {channel, ares_destroy};
}

std::vector<pollfd> sockets_of(ares_channel channel) {
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    // The library's own macros for these bits shift into the sign.
    unsigned wanted = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
    std::vector<pollfd> fds;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        short events =
            (wanted >> i & 1 ? POLLIN : 0) | (wanted >> (i + ARES_GETSOCK_MAXNUM) & 1 ? POLLOUT : 0);
        if (events) fds.push_back({sockets[i], events, 0});
    }
    return fds;
}

msec timeout_of(ares_channel channel) {
    timeval longest{1, 0};
    timeval room{};
    const timeval* left = ares_timeout(channel, &longest, &room);
    return seconds_to_msec(left->tv_sec) + (left->tv_usec + 999) / 1000;
}

void run_queries(ares_channel channel) {
    for (auto fds = sockets_of(channel); !fds.empty(); fds = sockets_of(channel)) {
        if (clock_wait(fds, timeout_of(channel)) < 0) {
            LOG("ares select: %s", strerror(errno));
            fatal_exit();
        }
        for (const pollfd& fd : fds) {
            ares_process_fd(channel, fd.revents & ~POLLOUT ? fd.fd : ARES_SOCKET_BAD,
                            fd.revents & POLLOUT ? fd.fd : ARES_SOCKET_BAD);
        }
    }
}

std::optional<srv_server> server_at(const srv_table& table, size_t index) {
    if (index >= table.rows.size()) return std::nullopt;
    return srv_server{table.rows[index].addr, table.rows[index].port};
}

size_t leading_digits(std::string_view text) {
    return std::min(text.find_first_not_of("0123456789"), text.size());
}

}  // namespace

void add_srv_record(srv_table& table, std::string_view target, int port, in_addr_t addr, int priority) {
    auto& rows = table.rows;
    auto row =
        std::find_if(rows.begin(), rows.end(), [&](auto& known) { return iequals(known.target, target); });
    if (row == rows.end()) {
        if (rows.size() == SRV_MAX_RECORDS) return;
        row = rows.insert(row, {std::string(target)});
    }
    if (port > 0) row->port = port;
    if (priority > 0) row->priority = priority;
    if (addr != 0) row->addr = addr;
}

void reorder_record(srv_table& table) {
    std::stable_sort(table.rows.begin(), table.rows.end(),
                     [](const srv_record& a, const srv_record& b) { return a.priority < b.priority; });
}

void srv_parse_answer(srv_table& table, std::string_view answer) {
    byte_reader in(answer);
    in.take(6);  // id, flags, question count
    int answers = in.be16();
    int authorities = in.be16();
    int additionals = in.be16();
    LOG("ancount: %i, nscount: %i, arcount: %i", answers, authorities, additionals);
    bool sound = read_name(in, answer).has_value();
    in.take(NS_QFIXEDSZ);
    while (sound && answers-- > 0) sound = parse_rr(table, in, answer);
    while (sound && authorities-- > 0) sound = read_record(in, answer).has_value();
    while (sound && additionals-- > 0) sound = parse_rr(table, in, answer);
}

srv_server srv_ares(srv_table& table, std::string_view domain, std::string_view service) {
    table.rows.clear();
    channel_ptr channel = open_channel(table);
    std::string name = format("%.*s.%.*s", SV_ARG(service), SV_ARG(domain));
    ares_query(channel.get(), name.c_str(), ns_c_in, ns_t_srv, cares_callback, &table);
    run_queries(channel.get());
    reorder_record(table);
    for (const srv_record& row : table.rows) {
        LOG("%s %s:%d priority=%d", row.target.c_str(), ipv4_text(row.addr).c_str(), row.port, row.priority);
    }
    return get_primary_server(table).value_or(srv_server{});
}

srv_server getsrvaddress(srv_table& table, std::string_view domain, std::string_view service) {
    return srv_ares(table, domain, service);
}

srv_server getsrvadr(srv_table& table, std::string_view domain) {
    srv_server server = getsrvaddress(table, domain, SIP_UDP_SERVICE);
    if (server.addr == 0) return server;
    server.mode = SRV_MODE_UDP;
    LOG("using SRV record: %s.%.*s:%i", SIP_UDP_SERVICE, SV_ARG(domain), server.port);
    return server;
}

std::optional<srv_server> get_primary_server(const srv_table& table) {
    return server_at(table, 0);
}

std::optional<srv_server> get_secondary_server(const srv_table& table) {
    return server_at(table, 1);
}

in_addr_t getaddress(const std::string& host) {
    if (auto address = host_name_lookup(host)) return *address;
    LOG("'%s' is unresolveable", host.c_str());
    fatal_exit();
}

bool is_ip(std::string_view text) {
    for (int group = 0; group < 3; ++group) {
        size_t digits = leading_digits(text);
        if (digits < 1 || digits > 3 || !text.substr(digits).starts_with('.')) return false;
        text.remove_prefix(digits + 1);
    }
    return text.empty() || leading_digits(text) > 0;
}

}  // namespace qnz
