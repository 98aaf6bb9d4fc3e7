// From a dialled or received text to the address that a call or a REFER goes to.
#pragma once

#include <string_view>

#include "osipparser2/handles.h"

namespace qnz {

// An address with a host, or null. What names no user is taken as a user at `server`.
from_ptr parse_target(std::string_view text, std::string_view server);
// The same for a text that may lack its "sip:".
from_ptr parse_dialled_target(std::string_view text, std::string_view server);

// Cuts "#n" off the front and gives n - 1; without that prefix, 0.
int take_line_prefix(std::string_view& digits);

}  // namespace qnz
