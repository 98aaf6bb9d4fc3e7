#include "core/address.h"

#include <arpa/inet.h>
#include <sys/un.h>

#include <cstring>

#include "core/text.h"

namespace qnz {

host_port split_host_port(std::string_view text, std::uint16_t default_port) {
    const size_t colon = text.find(':');
    if (colon == text.npos) return {std::string(text), default_port};
    return {std::string(text.substr(0, colon)), static_cast<std::uint16_t>(to_int(text.substr(colon + 1)))};
}

std::optional<in_addr_t> parse_ipv4(std::string_view text) {
    in_addr address{};
    if (!inet_aton(std::string(text).c_str(), &address)) return std::nullopt;
    return address.s_addr;
}

std::optional<sockaddr_in> parse_sockaddr_in(std::string_view text) {
    const host_port parts = split_host_port(text, SIP_DEFAULT_PORT);
    const auto address = parse_ipv4(parts.host);
    if (!address) return std::nullopt;
    return make_sockaddr_in(*address, parts.port);
}

sockaddr_in make_sockaddr_in(in_addr_t address, std::uint16_t port) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_addr.s_addr = address;
    result.sin_port = htons(port);
    return result;
}

std::uint16_t port_of(const sockaddr_in& address) {
    return ntohs(address.sin_port);
}

bool same_endpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

std::string ipv4_text(in_addr_t address) {
    char text[INET_ADDRSTRLEN];
    return inet_ntop(AF_INET, &address, text, sizeof text);
}

std::string endpoint_text(const sockaddr_in& address) {
    return format("%s:%d", ipv4_text(address.sin_addr.s_addr).c_str(), port_of(address));
}

sock_address::sock_address(const sockaddr_in& address) : len(sizeof address) {
    std::memcpy(&storage, &address, sizeof address);
}

sock_address sock_address::unix_path(std::string_view path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    sock_address result;
    std::memcpy(&result.storage, &address, sizeof address);
    result.len = sizeof address;
    return result;
}

sockaddr_in sock_address::ipv4() const {
    sockaddr_in address{};
    if (storage.ss_family == AF_INET) std::memcpy(&address, &storage, sizeof address);
    return address;
}

}  // namespace qnz
