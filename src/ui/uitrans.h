// The channel from a line to its user-interface process, or to the console.
#pragma once

#include <string_view>

#include "core/ksock.h"
#include "phone/fwd.h"

namespace qnz {

// Opens the channel and greets. `reader` is called when a command waits.
int ui_open(line& ln, ksock_callback reader);

// Queues one text. Whatever in it came from the network must have passed through one_line().
void line_ui_cmd(line& ln, std::string_view text);
void group_ui_cmd(group& grp, std::string_view text);

}  // namespace qnz
