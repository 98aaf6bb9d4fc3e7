/*
 * Plays the daemon's handset on a UNIX datagram socket and records what its gateway is asked. Both
 * serve functions read what has arrived, add it to the transcript and tell whether they did
 * anything.
 */
#include "support/rig/neighbours.h"

#include "core/socket_io.h"

namespace qnz::test {

scripted_handset::scripted_handset(std::string own_path, std::function<void()> settle)
    : path_(std::move(own_path)),
      socket_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
      settle_(std::move(settle)) {
    const sock_address own = sock_address::unix_path(path_);
    EXPECT_EQ(bind(socket_.get(), own.get(), own.len), 0) << path_;
}

void scripted_handset::send(std::string_view command) {
    send_datagram(socket_.get(), command, sock_address::unix_path(daemon_path()));
    settle_();
}

void scripted_handset::dial(std::string_view digits) {
    lift();
    send(digits);
}

bool scripted_handset::serve() {
    bool served = false;
    std::array<char, 4096> buffer;
    // While reading is off, texts stay queued in the socket. An empty datagram has length 0 and
    // still counts as served; only a negative length ends the loop.
    for (ssize_t length = 0; reading && (length = recv_datagram(socket_.get(), buffer)) >= 0; served = true) {
        std::string text(buffer.data(), length);
        if (text.ends_with('\0')) text.pop_back();
        record(std::move(text));
    }
    return served;
}

bool scripted_gateway::serve() {
    const bool served = gateway::serve();
    for (std::string& request : take_requests()) record(std::move(request));
    return served;
}

}  // namespace qnz::test
