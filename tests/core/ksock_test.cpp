#include "core/ksock.h"

#include <gmock/gmock.h>

#include "core/socket_io.h"
#include "support/log_capture.h"
#include "support/loopback_socket.h"
#include "support/test_clock.h"

namespace qnz::test {
namespace {

struct recorder : obj_header {
    static constexpr std::string_view type_name = "recorder";
    recorder() : obj_header(type_name, nullptr) {}

    std::string calls;
    ksock* to_retire = nullptr;
};

int on_send(ksock& sock) {
    ksock_owner<recorder>(sock).calls += 's';
    return ksock_send_next(sock);
}

int on_recv(ksock& sock) {
    recorder& owner = ksock_owner<recorder>(sock);
    owner.calls += 'r';
    if (owner.to_retire) owner.to_retire->fd = -1;
    return recv_datagram(sock.fd, gs_buffer) < 0 ? -1 : 0;
}

int on_error(ksock& sock) {
    ksock_owner<recorder>(sock).calls += 'e';
    return 0;
}

struct Sockets : testing::Test {
    Sockets() {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        near_stream.reset(ends[0]);
        far_stream.reset(ends[1]);
    }

    ksock& add(int fd) { return ksock_register(socks, fd, on_send, on_recv, on_error, owner); }

    std::string cycle() {
        EXPECT_EQ(ksock_run(socks, 0), 0);
        return std::exchange(owner.calls, "");
    }

    test_clock clock;
    log_capture log;
    recorder owner;
    ksock_list socks;
    loopback_socket near, far;
    unique_fd near_stream, far_stream;
};

TEST_F(Sockets, SendOneQueuedDatagramPerCycleAfterReading) {
    ksock& sock = add(near.fd());
    for (auto text : {"one", "two"}) ksock_sendto(socks, near.fd(), text, far.address());
    sock.send_paused = true;
    EXPECT_EQ(cycle(), "");
    sock.send_paused = false;
    far.send("ping", near.address());
    EXPECT_EQ(cycle(), "rs");
    EXPECT_EQ(far.receive().value().data, "one");
    EXPECT_FALSE(far.receive());
    EXPECT_EQ(cycle(), "s");
    EXPECT_EQ(far.receive().value().data, "two");
    EXPECT_EQ(cycle(), "");
}

TEST_F(Sockets, LoseTheOldestDatagramsWhenTheyCannotKeepUp) {
    const ksock& sock = add(near.fd());
    for (int i = 0; i < KSOCK_MAX_QUEUED + 3; ++i)
        EXPECT_EQ(ksock_sendto(socks, near.fd(), std::to_string(i), far.address()), 0);
    EXPECT_EQ(sock.send_bufs.count(), KSOCK_MAX_QUEUED);
    EXPECT_EQ(cycle(), "s");
    EXPECT_EQ(far.receive().value().data, "3");
}

TEST_F(Sockets, ReportAHangUpOnceAndRaiseNoSignal) {
    add(near_stream.get());
    ksock_send(socks, near_stream.get(), "too late");
    far_stream.reset();
    EXPECT_EQ(cycle(), "rse");
}

TEST_F(Sockets, GetNoMoreCallbacksOnceRetired) {
    add(near.fd());
    owner.to_retire = &add(far.fd());
    near.send("a", far.address());
    far.send("b", near.address());
    EXPECT_EQ(cycle(), "r");
    EXPECT_EQ(socks.count(), 1);
    EXPECT_EQ(ksock_sendto(socks, far.fd(), "x", near.address()), -1);
    EXPECT_TRUE(log.contains("not found!"));
}

TEST_F(Sockets, StreamTransfersEndAtTheDeadlineOrTheClose) {
    std::array<char, 4> buffer;
    const msec deadline = clock_deadline(500);
    EXPECT_EQ(send_all_by(far_stream.get(), "abcdef", deadline), 0);
    EXPECT_EQ(recv_all_by(near_stream.get(), buffer, deadline), 0);
    EXPECT_THAT(buffer, testing::ElementsAre('a', 'b', 'c', 'd'));
    EXPECT_EQ(recv_all_by(near_stream.get(), buffer, deadline), ETIMEDOUT);
    EXPECT_EQ(clock_now(), deadline);
    EXPECT_EQ(send_all_by(far_stream.get(), std::string(16 << 20, 'x'), deadline), ETIMEDOUT);
    near_stream.reset();
    EXPECT_EQ(send_all_by(far_stream.get(), "x", deadline), EPIPE);
}

}  // namespace
}  // namespace qnz::test
