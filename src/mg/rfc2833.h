// Telephone-event payloads for one key press (RFC 2833 section 3.5).
#pragma once

#include <optional>
#include <string>

namespace qnz {

struct rfc2833_event {
    int event = 0;
    int count = 0;  // payloads produced so far
    int volume = 7;
};

// For '0' to '9', '*' and '#' only.
std::optional<rfc2833_event> rfc2833_create_event(char key);

// Puts the next of the event's five payloads in `out` and gives its duration; after the fifth, -1.
int rfc2833_fill_buffer(rfc2833_event& event, std::string& out);

}  // namespace qnz
