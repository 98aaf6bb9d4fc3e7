#include "core/socket_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qnz {
namespace {

constexpr int SEND_FLAGS = MSG_DONTWAIT | MSG_NOSIGNAL;

int wait_by(int fd, short events, msec deadline) {
    pollfd entry{fd, events, 0};
    const msec now = clock_now();
    const int ready = clock_wait({&entry, 1}, std::max(deadline, now) - now);
    if (ready < 0) return errno;
    return ready == 0 ? ETIMEDOUT : 0;
}

int finish_connect(int fd, msec deadline) {
    int error = wait_by(fd, POLLOUT, deadline);
    socklen_t size = sizeof error;
    if (error == 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

// After a send or a receive that failed: 0 when it is worth trying again.
int wait_to_retry(int fd, short events, msec deadline) {
    return errno == EAGAIN || errno == EINTR ? wait_by(fd, events, deadline) : errno;
}

}  // namespace

ssize_t send_datagram(int fd, std::string_view data, const sock_address& to) {
    return TEMP_FAILURE_RETRY(sendto(fd, data.data(), data.size(), SEND_FLAGS, to.get(), to.len));
}

ssize_t recv_datagram(int fd, std::span<char> buffer, sockaddr_in* from) {
    sock_address source;
    source.len = sizeof source.storage;
    const ssize_t count = TEMP_FAILURE_RETRY(
        recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT, source.get(), &source.len));
    if (from) *from = source.ipv4();
    return count;
}

sockaddr_in local_address_of(int fd) {
    sock_address local;
    local.len = sizeof local.storage;
    return getsockname(fd, local.get(), &local.len) == 0 ? local.ipv4() : sockaddr_in{};
}

int connect_by(int fd, const sock_address& to, msec deadline) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return errno;
    int error = connect(fd, to.get(), to.len) == 0 ? 0 : errno;
    if (error == EINPROGRESS || error == EINTR) error = finish_connect(fd, deadline);
    fcntl(fd, F_SETFL, flags);
    return error;
}

int send_all_by(int fd, std::string_view data, msec deadline) {
    while (!data.empty()) {
        const ssize_t count = send(fd, data.data(), data.size(), SEND_FLAGS);
        if (count >= 0) {
            data.remove_prefix(static_cast<size_t>(count));
        } else if (int error = wait_to_retry(fd, POLLOUT, deadline)) {
            return error;
        }
    }
    return 0;
}

int recv_all_by(int fd, std::span<char> buffer, msec deadline) {
    while (!buffer.empty()) {
        const ssize_t count = recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (count == 0) return EPIPE;
        if (count > 0) {
            buffer = buffer.subspan(static_cast<size_t>(count));
        } else if (int error = wait_to_retry(fd, POLLIN, deadline)) {
            return error;
        }
    }
    return 0;
}

}  // namespace qnz
