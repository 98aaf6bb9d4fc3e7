// Socket calls that ride out signals, never raise SIGPIPE and never block beyond a deadline.
#pragma once

#include <sys/types.h>

#include <array>
#include <span>
#include <string_view>

#include "core/address.h"
#include "core/clock.h"

namespace qnz {

// Receives datagrams, with room for a terminating NUL. Nothing keeps a view of it past the current callback.
inline std::array<char, 65536> gs_buffer;

// Neither blocks. Both give the byte count, or -1 with errno set.
ssize_t send_datagram(int fd, std::string_view data, const sock_address& to);
ssize_t recv_datagram(int fd, std::span<char> buffer, sockaddr_in* from = nullptr);

// The address that an IPv4 socket is bound to; all zero on failure.
sockaddr_in local_address_of(int fd);

// For stream sockets. The deadline is a point on the monotonic clock. Each gives 0 or an error number:
// ETIMEDOUT when the deadline passed, EPIPE when the peer closed the connection.
int connect_by(int fd, const sock_address& to, msec deadline);
int send_all_by(int fd, std::string_view data, msec deadline);
int recv_all_by(int fd, std::span<char> buffer, msec deadline);

}  // namespace qnz
