// The records of the new dialect, in their common envelope.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/clock.h"

namespace qnz {

// The most that a record, or the body collected for one, holds.
constexpr size_t CCP_MAX_TEXT = 511;

std::string build_ccp_message(std::string_view method, std::string_view body);
std::string build_cdr(std::string_view direction, std::string_view number, std::string_view name,
                      wall_time start, std::int64_t duration);
std::string build_register_state(std::string_view state);
std::string build_state_message(std::string_view state, std::string_view free_text);

}  // namespace qnz
