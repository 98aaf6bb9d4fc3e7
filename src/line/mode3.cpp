// Mode 3: the transfer key completes a transfer when a call is held, and otherwise starts one.
#include "core/log.h"
#include "line/modes.h"
#include "line/steps.h"
#include "line/timers.h"
#include "phone/line.h"

namespace qnz {

int on_mode3_connected_lue_transfer(line& ln) {
    LOG_CHECKPOINT();
    if (call_to_transfer(ln)) return on_mode2_connected_lue_transfer(ln);
    defer(ln, line_transfer_ex_timer);
    return -1;
}

int on_mode3_connected_lue_transfer_ex(line& ln) {
    return on_connected_lue_transfer(ln);
}

}  // namespace qnz
