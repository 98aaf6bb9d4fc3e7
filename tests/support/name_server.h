// A scripted name server on 127.0.0.1. Give its port to resolver::server_port and serve() to the test clock.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/loopback_socket.h"

namespace qnz::test {

struct dns_query {
    std::uint16_t id;
    std::string name;
    sockaddr_in from;
};

// With a canonical name the queried one is its alias. An empty address leaves the A record out.
std::string dns_answer(const dns_query& query, std::string_view address, std::string_view canonical = {});

struct name_server {
    static constexpr std::string_view RESOLV_CONF = "nameserver 127.0.0.1\n";

    std::uint16_t port() const { return socket.port(); }

    // Records the queries that have come and answers those for known hosts. False when none had come.
    bool serve();

    std::map<std::string, std::string> hosts;  // dotted addresses by name
    std::vector<dns_query> queries;
    loopback_socket socket;
};

}  // namespace qnz::test
