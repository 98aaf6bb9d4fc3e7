// Mode 1: the transfer is made as soon as its target is dialled.
#include "core/log.h"
#include "line/modes.h"
#include "phone/line.h"

namespace qnz {

int on_mode1_ct_dial_lue_input(line& ln) {
    LOG_CHECKPOINT();
    ln.number = ln.input;
    return on_ct_waiting_lue_hook_off(ln);
}

}  // namespace qnz
