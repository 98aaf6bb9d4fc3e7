// Names, credentials and local addresses for STUN exchanges other than the daemon's plain binding request.
#pragma once

#include "core/clock.h"
#include "nat/stun.h"

namespace qnz {

struct StunCredentials {
    std::string username;
    std::string password;
};

// These rest on stunComputeIntegrity, so they have the right shape and keep nothing secret.
std::string stunCreateUserName(std::uint32_t source);
std::string stunCreatePassword(std::string_view username);
StunCredentials stunGetUserNameAndPassword(std::uint32_t source);

// "host[:port]" with a port from 1024 to 65534. Blocks while the name is looked up.
std::optional<StunAddress4> stunParseHostName(std::string_view text, std::uint16_t defaultPort);
std::optional<StunAddress4> stunParseServerName(std::string_view text);

// The IPv4 addresses of the interfaces other than loopback, in host order.
std::vector<std::uint32_t> stunFindLocalInterfaces(size_t maximum);

wall_time stunGetSystemTimeSecs();

}  // namespace qnz
