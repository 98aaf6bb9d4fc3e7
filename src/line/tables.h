// The transition tables of the default mode and of operation modes 1 to 5.
#pragma once

#include "core/state.h"
#include "phone/fwd.h"

namespace qnz {

// The default table for any other mode.
const state_handle<line>& line_state_handle_for(int mode);

}  // namespace qnz
