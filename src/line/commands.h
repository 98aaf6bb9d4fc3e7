// Reads the handset's commands and turns them into line events.
#pragma once

#include <string_view>

#include "phone/fwd.h"

namespace qnz {

int line_connect_ui(line& ln);
void group_connect_ui(group& grp);

void line_execute_command(line& ln, std::string_view command);

}  // namespace qnz
