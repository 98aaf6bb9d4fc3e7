// In conversation.
#include <utility>

#include "core/log.h"
#include "core/settings.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/steps.h"
#include "line/timers.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {

int on_connected_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    if (call* transferee = ln.call ? pending_transferee(ln) : nullptr) {
        transfer_attended(ln, *transferee);
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
        return 0;
    }
    show_hung_up(ln);
    ln.call.reset();
    ln.flash_hold = false;
    return 0;
}

// The dialled number outlives the key, because a transfer may still go to it.
int on_connected_lue_input(line& ln) {
    LOG_CHECKPOINT();
    std::string dialled = std::exchange(ln.number, ln.input);
    if (ln.call) phone_dtmf(phone_of(ln), ln);
    ln.number = std::move(dialled);
    return 0;
}

int on_connected_lne_call_end(line& ln) {
    LOG_CHECKPOINT();
    show_call_end(ln);
    if (gi_auto_idle) arm_call_end_timer(ln, gi_auto_idle);
    ln.call.reset();
    ln.flash_hold = false;
    return 0;
}

int on_connected_retrieve_fail(line& ln) {
    LOG_CHECKPOINT();
    show(ln, {.standard = {"display CALL END"}, .oldui = {"REASON CALLEND", "hu"}});
    send_call_record(ln);
    show(ln, {.standard = {"bz"}});
    ln.call.reset();
    ln.flash_hold = false;
    return 0;
}

int on_connected_lne_refresh(line& ln) {
    LOG_CHECKPOINT();
    show_conversation(ln, {callstate_text(ln)});
    return 0;
}

int on_connected_lne_gen_indication_tone(line& ln) {
    line_ui_cmd(ln, "tonef5");
    return 0;
}

int on_connected_lue_t38(line& ln) {
    if (!ln.t38) return 0;
    if (ln.call && call_reinvite(*ln.call, REINVITE_T38) == 0) return 0;
    LOG("reinvite failed!");
    return -1;
}

int on_connected_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

}  // namespace qnz
