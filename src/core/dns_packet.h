// A queries and their answers on the wire (RFC 1035).
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qnz {

// Empty for a name that DNS cannot carry.
std::string dns_build_query(std::string_view name, std::uint16_t id);

// The first address in a packet that answers this very query: same id, same question.
std::optional<in_addr_t> dns_parse_answer(std::string_view packet, std::string_view query);

}  // namespace qnz
