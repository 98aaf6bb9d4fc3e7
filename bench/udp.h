// Datagrams on loopback.
#pragma once

#include <initializer_list>
#include <string>

#include "core/address.h"
#include "core/unique_fd.h"

namespace qnz::bench {

class udp_socket {
public:
    udp_socket();

    sockaddr_in address() const;
    void send(std::string_view data, const sockaddr_in& to) const;
    // Passes over datagrams until one begins with `start` and holds all the `parts`. Gives up after a while.
    std::string await(std::string_view start, std::initializer_list<std::string_view> parts = {});

    sockaddr_in last_sender{};
    int received = 0;  // datagrams

private:
    unique_fd fd_;
};

// For another process to bind.
sockaddr_in free_address();

}  // namespace qnz::bench
