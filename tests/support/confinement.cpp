// Random input can name any address. A program that is linked with this reaches only its own sockets: any
// other datagram is lost and any other connection refused. The linker's --wrap option sends the calls here.
#include <arpa/inet.h>

#include <bitset>
#include <cerrno>
#include <cstring>

#include "core/socket_io.h"

namespace {

std::bitset<65536> own_ports;

bool is_own(const sockaddr* address) {
    if (!address || address->sa_family == AF_UNIX) return true;
    if (address->sa_family != AF_INET) return false;
    sockaddr_in to;
    std::memcpy(&to, address, sizeof to);
    return ntohl(to.sin_addr.s_addr) >> IN_CLASSA_NSHIFT == IN_LOOPBACKNET && own_ports[qnz::port_of(to)];
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {

decltype(bind) __real_bind;
decltype(connect) __real_connect;
decltype(sendto) __real_sendto;

int __wrap_bind(int fd, const sockaddr* address, socklen_t size) {
    const int result = __real_bind(fd, address, size);
    if (result == 0 && address->sa_family == AF_INET) own_ports.set(qnz::port_of(qnz::local_address_of(fd)));
    return result;
}

int __wrap_connect(int fd, const sockaddr* to, socklen_t size) {
    if (is_own(to)) return __real_connect(fd, to, size);
    errno = ECONNREFUSED;
    return -1;
}

ssize_t __wrap_sendto(int fd, const void* data, size_t length, int flags, const sockaddr* to,
                      socklen_t size) {
    return is_own(to) ? __real_sendto(fd, data, length, flags, to, size) : static_cast<ssize_t>(length);
}
}
// NOLINTEND(bugprone-reserved-identifier)
