// A line's connection to the media gateway. It is tried every second until it stands, and again when the
// gateway goes away, which also takes every call's session.
#pragma once

#include "phone/fwd.h"

namespace qnz {

void line_connect_mg(line& ln);
void group_connect_mg(group& grp);

}  // namespace qnz
