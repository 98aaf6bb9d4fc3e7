// Still off hook, after a call has ended or was refused.
#include "core/log.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/timers.h"
#include "media/media.h"
#include "phone/app.h"

namespace qnz {

int on_call_end_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    return on_call_end_lne_local_timeout(ln);
}

int on_call_end_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_call_end_lne_local_timeout(line& ln) {
    LOG_CHECKPOINT();
    show_idle(ln);
    ln.call.reset();
    return 0;
}

int on_call_end_lue_hook_flash(line& ln) {
    LOG_CHECKPOINT();
    if (on_dial_lue_hold(ln) == 0) return 0;
    emulate_hook_flash(ln);
    return -1;
}

int on_call_end_lue_retrieve(line& ln) {
    return on_dial_lue_hold(ln);
}

int on_call_end_lne_retrieve(line& ln) {
    if (!ln.call) return -1;
    phone_enable_media(phone_of(ln), *ln.call);
    return on_dial_lne_retrieve(ln);
}

int on_remote_busy_lue_hook_off(line& ln) {
    return on_call_end_lue_hook_off(ln);
}

int on_remote_busy_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_remote_busy_lne_local_timeout(line& ln) {
    return on_call_end_lne_local_timeout(ln);
}

int on_remote_busy_lue_hook_flash(line& ln) {
    return on_dialing_lue_hook_flash(ln);
}

}  // namespace qnz
