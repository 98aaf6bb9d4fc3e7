// The far end that makes the load. It sees every exchange through to its 200 OK, or gives up.
#pragma once

#include <chrono>

#include "bench/agents.h"

namespace qnz::bench {

using stopwatch = std::chrono::steady_clock;

class caller {
public:
    explicit caller(agent& callee) : callee_(callee) {}

    // INVITE, 180, 200 with SDP, ACK, BYE, 200. Gives the time to the 180.
    stopwatch::duration call();
    void ask_options();
    // The time that an INVITE takes to come back from a bare echo.
    stopwatch::duration bounce(const sockaddr_in& echo);

private:
    void begin_exchange();
    std::string request(const char* method, int sequence, const std::string& body = "") const;
    std::string invite() const;
    std::string await(std::string_view status, std::string_view method);

    agent& callee_;
    udp_socket sip_;
    udp_socket rtp_;
    int exchange_ = 0;
    std::string call_id_;
    std::string target_;
    std::string to_;
};

}  // namespace qnz::bench
