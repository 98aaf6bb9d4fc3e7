#include "core/ksock.h"

#include <vector>

#include "core/log.h"
#include "core/socket_io.h"

namespace qnz {
namespace {

int ksock_cmp(const ksock& a, const ksock& b) {
    return (a.fd > b.fd) - (a.fd < b.fd);
}

int enqueue(ksock& sock, std::string_view data, const sock_address& to) {
    if (sock.send_bufs.count() >= KSOCK_MAX_QUEUED) {
        LOG("sock %d is congested, its oldest datagram is dropped!", sock.fd);
        klist_pop(sock.send_bufs);
    }
    klist_push_back(sock.send_bufs, std::make_unique<send_buf>(send_buf{std::string(data), to}));
    return 0;
}

pollfd poll_entry(const ksock& sock) {
    const bool wants_to_send = !sock.send_bufs.empty() && !sock.send_paused;
    return {sock.fd, static_cast<short>(wants_to_send ? POLLIN | POLLOUT : POLLIN), 0};
}

// Any callback may retire any socket, whose remaining events are then void.
void dispatch(ksock& sock, const pollfd& entry) {
    auto call = [&](int events, ksock_callback callback) {
        if ((entry.revents & events) && sock.fd == entry.fd && callback) callback(sock);
    };
    call(POLLIN, sock.recv_cb);
    call(POLLOUT, sock.send_cb);
    call(POLLERR | POLLHUP, sock.error_cb);
}

}  // namespace

ksock& ksock_register(ksock_list& socks, int fd, ksock_callback send_cb, ksock_callback recv_cb,
                      ksock_callback error_cb, obj_header& owner) {
    auto sock = std::make_unique<ksock>();
    sock->fd = fd;
    sock->send_cb = send_cb;
    sock->recv_cb = recv_cb;
    sock->error_cb = error_cb;
    sock->data = &owner;
    return klist_insert(socks, std::move(sock), ksock_cmp);
}

void ksock_unregister(ksock_list& socks, int fd) {
    klist_delete(socks, ksock_find(socks, fd));
}

ksock* ksock_find(const ksock_list& socks, int fd) {
    return fd < 0 ? nullptr : klist_search(socks, [fd](const ksock& sock) { return sock.fd == fd; });
}

int ksock_sendto(ksock_list& socks, int fd, std::string_view data, const sock_address& to) {
    if (ksock* sock = ksock_find(socks, fd)) return enqueue(*sock, data, to);
    LOG("not found!");
    return -1;
}

int ksock_send(ksock_list& socks, int fd, std::string_view data) {
    if (ksock* sock = ksock_find(socks, fd)) return enqueue(*sock, data, {});
    LOG("sock %d not found!", fd);
    return -1;
}

int ksock_send_next(ksock& sock) {
    const auto datagram = klist_pop(sock.send_bufs);
    return datagram && send_datagram(sock.fd, datagram->data, datagram->addr) < 0 ? -1 : 0;
}

int ksock_run(ksock_list& socks, msec timeout) {
    std::vector<ksock*> polled;
    std::vector<pollfd> entries;
    polled.reserve(socks.items.size());
    entries.reserve(socks.items.size());
    for (ksock& sock : socks) {
        polled.push_back(&sock);
        entries.push_back(poll_entry(sock));
    }
    if (clock_wait(entries, timeout) < 0) return -1;
    for (size_t i = 0; i < polled.size(); ++i) dispatch(*polled[i], entries[i]);
    std::erase_if(socks.items, [](const auto& sock) { return sock->fd < 0; });
    return 0;
}

}  // namespace qnz
