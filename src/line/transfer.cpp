// Starting a transfer, giving it up, and being rung back when it failed.
#include "core/log.h"
#include "core/settings.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/steps.h"
#include "line/timers.h"
#include "phone/line.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {

int on_connected_lue_transfer(line& ln) {
    LOG_CHECKPOINT();
    if (gi_old_ui == UI_DIALECT_OLDUI || hold_current_call(ln) != 0) return -1;
    begin_transfer(ln, klist_push(ln.calls, klist_pop_back(ln.calls)));
    show(ln, {.standard = {"LED:ON", "dial", "dl"}, .body = "reason: transfer\n"});
    return 0;
}

int on_dial_lue_transfer(line& ln) {
    LOG_CHECKPOINT();
    call* transferee = first_held_call(ln);
    if (!transferee) return -1;
    begin_transfer(ln, *transferee);
    return 0;
}

int on_ct_dial_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    return on_dial_lue_hook_off(ln);
}

int on_ct_dial_lue_input(line& ln) {
    LOG_CHECKPOINT();
    LOG("copy input %s to contact", ln.input.c_str());
    take_number(ln);
    show_hangup_for_transfer(ln);
    arm_transfer_wait(ln);
    return 0;
}

int on_ct_dial_lue_transfer(line& ln) {
    if (gi_old_ui == UI_DIALECT_OLDUI) return -1;
    return resume_and_show(ln, pending_transferee(ln));
}

int on_ct_waiting_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    if (call* transferee = pending_transferee(ln)) {
        transfer_blind(ln, *transferee);
        show_idle(ln);
    } else {
        line_ui_cmd(ln, "idle");
        line_show_pending_call(ln);
    }
    return 0;
}

int on_ct_waiting_lne_ct_wt_timeout(line& ln) {
    LOG_CHECKPOINT();
    if (place_call(ln) != 0) return -1;
    show_connecting(ln);
    return 0;
}

int on_dialing_lue_transfer(line& ln) {
    LOG_CHECKPOINT();
    call* transferee = pending_transferee(ln);
    if (!transferee) return -1;
    ln.call.reset();
    if (resume_and_show(ln, transferee) == 0) return 0;
    // Or the user would listen to a call that is no longer there.
    ln.fail_status = 0;
    line_change_state(ln, LNE_REMOTE_BUSY);
    return -1;
}

int on_remote_ringing_lue_transfer(line& ln) {
    return on_dialing_lue_transfer(ln);
}

int on_remote_in_prog_lue_transfer(line& ln) {
    return on_dialing_lue_transfer(ln);
}

int on_remote_busy_lue_transfer(line& ln) {
    if (call* transferee = pending_transferee(ln)) return resume_and_show(ln, transferee);
    LOG("%s", ln.xfer_mode == XFER_PENDING ? "no pending call!" : "not in transfer mode!");
    return -1;
}

int on_idle_lne_local_ring(line& ln) {
    show(ln, {.standard = {"rg1", "display TRANSFER FAILED"}});
    return 0;
}

int on_local_ringing_lue_hook_on(line& ln) {
    if (resume_call(ln, ln.call.get()) != 0) return -1;
    show_conversation(ln, {"ss", "dial", callstate_text(ln)});
    return 0;
}

// The way out when the call could not be retrieved. While it still rings, the handset was only put down late.
int on_local_ringing_lue_hook_off(line& ln) {
    return ln.call ? -1 : on_dial_lue_hook_off(ln);
}

int on_local_ringing_lne_call_end(line& ln) {
    LOG_CHECKPOINT();
    show(ln, {.standard = {"ss"}, .oldui = {"hu"}});
    show_idle_after_call(ln, call_direction::in);
    ln.call.reset();
    return 0;
}

}  // namespace qnz
