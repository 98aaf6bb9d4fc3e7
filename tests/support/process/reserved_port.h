// A loopback port to hand to another process, free for both UDP and TCP.
#pragma once

#include <cstdint>
#include <string>

#include "core/address.h"
#include "core/unique_fd.h"

namespace qnz::test {

// It lies below the ephemeral ports, and no other test reserves it or the next nine while this object lives.
// So it stays free until its owner binds it, also across a restart.
class reserved_port {
public:
    reserved_port();

    std::uint16_t number() const { return number_; }
    std::string text() const { return std::to_string(number_); }
    sockaddr_in address() const { return make_sockaddr_in(htonl(INADDR_LOOPBACK), number_); }
    std::string endpoint() const { return endpoint_text(address()); }

    // Waits for a UDP socket on it.
    void expect_bound() const;

private:
    std::uint16_t number_ = 0;
    unique_fd claim_;
};

}  // namespace qnz::test
