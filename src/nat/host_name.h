// The C library's blocking name lookup, for use outside the main loop.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>

namespace qnz {

// The host's first IPv4 address, in network order. A dotted address needs no name server.
std::optional<in_addr_t> host_name_lookup(const std::string& host);

}  // namespace qnz
