#include "support/loopback_socket.h"

#include <gtest/gtest.h>

#include "core/socket_io.h"

namespace qnz::test {

loopback_socket::loopback_socket(std::string_view host, std::uint16_t port)
    : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const sock_address local = make_sockaddr_in(parse_ipv4(host).value(), port);
    EXPECT_EQ(bind(fd(), local.get(), local.len), 0);
}

sockaddr_in loopback_socket::address() const {
    return local_address_of(fd());
}

void loopback_socket::send(std::string_view data, const sockaddr_in& to) const {
    EXPECT_EQ(send_datagram(fd(), data, to), std::ssize(data));
}

std::optional<loopback_socket::datagram> loopback_socket::receive() const {
    decltype(gs_buffer) buffer;
    sockaddr_in from{};
    const ssize_t size = recv_datagram(fd(), buffer, &from);
    if (size < 0) return std::nullopt;
    return datagram{{buffer.data(), static_cast<size_t>(size)}, from};
}

}  // namespace qnz::test
