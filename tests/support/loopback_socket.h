// A UDP socket on a loopback address, by default with an ephemeral port. It never waits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/address.h"
#include "core/unique_fd.h"

namespace qnz::test {

class loopback_socket {
public:
    struct datagram {
        std::string data;
        sockaddr_in from;
    };

    explicit loopback_socket(std::string_view host = "127.0.0.1", std::uint16_t port = 0);

    int fd() const { return fd_.get(); }
    sockaddr_in address() const;
    std::uint16_t port() const { return port_of(address()); }

    void send(std::string_view data, const sockaddr_in& to) const;
    std::optional<datagram> receive() const;

private:
    unique_fd fd_;
};

}  // namespace qnz::test
