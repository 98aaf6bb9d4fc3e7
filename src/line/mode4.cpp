// Mode 4: the hook flash goes to the peer.
#include "core/log.h"
#include "line/display.h"
#include "line/modes.h"
#include "line/steps.h"
#include "line/timers.h"
#include "phone/app.h"
#include "signalling/calls.h"

namespace qnz {

int on_mode4_connected_lue_hook_flash(line& ln) {
    ln.flash_hold = true;
    return ln.call ? phone_flashhook(phone_of(ln), ln) : -1;
}

int mode4_on_connected_lne_retrieve(line& ln) {
    LOG_CHECKPOINT();
    if (pending_transferee(ln)) return on_mode2_connected_lue_transfer(ln);
    send_call_record(ln);
    ln.call.reset();
    return 0;
}

int mode4_on_connected_lne_held(line& ln) {
    defer(ln, ln.flash_hold ? mode4_lne_retrieve_timer : mode4_lne_held_timer);
    ln.flash_hold = false;
    return 0;
}

int mode4_on_idle_in_held_lne_call_in(line& ln) {
    LOG_CHECKPOINT();
    ln.flash_hold = false;
    adopt_current_call(ln);
    if (answer_current_call(ln) == 0) return 0;
    ln.call.reset();
    return -1;
}

int on_mode4_refer_lue_input(line& ln) {
    LOG_CHECKPOINT();
    take_number(ln);
    phone& ph = phone_of(ln);
    if (ln.call) phone_refer(ph, *ln.call, ln.number, nullptr, ph.s_proxy);
    show(ln, {.standard = {"ss", "display REFERING"}});
    return 0;
}

}  // namespace qnz
