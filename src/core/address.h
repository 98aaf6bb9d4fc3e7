// Socket addresses and their texts.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qnz {

constexpr std::uint16_t SIP_DEFAULT_PORT = 5060;

struct host_port {
    std::string host;
    std::uint16_t port = 0;
};

// Splits "host[:port]" at the first colon.
host_port split_host_port(std::string_view text, std::uint16_t default_port);

// A dotted address as inet_aton() takes it; the result is in network order.
std::optional<in_addr_t> parse_ipv4(std::string_view text);

// A dotted address with an optional port, 5060 by default.
std::optional<sockaddr_in> parse_sockaddr_in(std::string_view text);

// The address in network order, the port in host order.
sockaddr_in make_sockaddr_in(in_addr_t address, std::uint16_t port);
std::uint16_t port_of(const sockaddr_in& address);
bool same_endpoint(const sockaddr_in& a, const sockaddr_in& b);

std::string ipv4_text(in_addr_t address);
// "address:port"
std::string endpoint_text(const sockaddr_in& address);

// An IPv4 or UNIX address in the form that the socket calls take. The default one is no address.
struct sock_address {
    sock_address() = default;
    sock_address(const sockaddr_in& address);
    // The path is cut to what a sockaddr_un holds.
    static sock_address unix_path(std::string_view path);

    const sockaddr* get() const { return len ? reinterpret_cast<const sockaddr*>(&storage) : nullptr; }
    sockaddr* get() { return len ? reinterpret_cast<sockaddr*>(&storage) : nullptr; }
    // All zero for another family.
    sockaddr_in ipv4() const;

    sockaddr_storage storage{};
    socklen_t len = 0;
};

}  // namespace qnz
