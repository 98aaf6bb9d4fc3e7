// The headers that have a field of their own in a message, and those whose value is no list.
#pragma once

#include <string_view>

#include "osipparser2/handles.h"

namespace qnz {

struct known_header {
    std::string_view name;
    int (*set)(osip_message_t* msg, const char* value);
    bool is_dispensable = false;  // a malformed one is skipped, and the message still taken
};

// Both take the name in lower case.
const known_header* find_known_header(std::string_view name);
bool is_kept_whole(std::string_view name);

}  // namespace qnz
