// The socket registry and its poll cycle. Senders only queue datagrams; a socket's writable callback sends
// one of them per cycle.
#pragma once

#include <string>
#include <string_view>

#include "core/address.h"
#include "core/clock.h"
#include "core/klist.h"
#include "core/obj.h"

namespace qnz {

// One datagram leaves in a cycle, and one that arrives may cause several. Under a flood the queue would grow
// for as long as it lasts, so beyond this length the oldest is lost, as it may be on any network.
constexpr int KSOCK_MAX_QUEUED = 1024;

struct send_buf {
    std::string data;
    sock_address addr;
};

struct ksock;
using ksock_callback = int (*)(ksock&);

// The descriptor belongs to the owner, who retires the entry by setting fd to -1 before closing it.
struct ksock : obj_header {
    static constexpr std::string_view type_name = "ksock";
    ksock() : obj_header(type_name, nullptr) {}

    int fd = -1;
    klist<send_buf> send_bufs;
    ksock_callback send_cb = nullptr;
    ksock_callback recv_cb = nullptr;
    ksock_callback error_cb = nullptr;
    obj_header* data = nullptr;  // the owner, which outlives the entry
    bool send_paused = false;    // keeps the queue but does not ask whether the socket is writable
};

using ksock_list = klist<ksock, KLIST_ASCENDING>;

template <class T>
T& ksock_owner(const ksock& sock) {
    return *obj_find_parent<T>(sock.data);
}

ksock& ksock_register(ksock_list& socks, int fd, ksock_callback send_cb, ksock_callback recv_cb,
                      ksock_callback error_cb, obj_header& owner);
// Not from inside a socket callback.
void ksock_unregister(ksock_list& socks, int fd);
ksock* ksock_find(const ksock_list& socks, int fd);

int ksock_sendto(ksock_list& socks, int fd, std::string_view data, const sock_address& to);
int ksock_send(ksock_list& socks, int fd, std::string_view data);

// Takes the oldest datagram off the queue and sends it. -1 with errno set when it had to be dropped.
int ksock_send_next(ksock& sock);

// One poll over all sockets, with their callbacks.
int ksock_run(ksock_list& socks, msec timeout);

}  // namespace qnz
