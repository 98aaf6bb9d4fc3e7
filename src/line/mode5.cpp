// Mode 5: one held call less, a consultation call without the wait, and texts of its own.
#include <cinttypes>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "line/display.h"
#include "line/modes.h"
#include "line/steps.h"
#include "media/media.h"
#include "phone/app.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

int hold_within_limit(line& ln) {
    if (ln.calls.count() + 1 != gi_max_pending_call) return hold_current_call(ln);
    LOG("disable retrieve");
    return -1;
}

// The peer refused our hold, so the conversation goes on.
int lne_invite_fail(line& ln) {
    call* held = first_held_call(ln);
    if (!held) {
        LOG("Cann't find pending call");
        return -1;
    }
    make_current(ln, call_take(*held));
    phone_enable_media(phone_of(ln), *held);
    show(ln, {.standard = {callstate_text(ln)}});
    show_used_account(ln);
    return 0;
}

void show_held_call_end(line& ln) {
    if (gi_old_ui != UI_DIALECT_NEWUI) return show_call_end(ln);
    const call& c = *ln.call;
    line_ui_cmd(ln, "CALLEND\n");
    line_ui_cmd(
        ln, format("CDR\ndirection: %s\nnumber: %s\nname: %s\nstart: %" PRId64 "\nduration: %" PRId64 "\n",
                   direction_of(c) == call_direction::in ? "IN" : "OUT", line_get_user_name(ln).c_str(),
                   line_get_display_name(ln).c_str(), c.start_time, call_duration(c)));
}

}  // namespace

int mode5_on_dial_lue_input(line& ln) {
    LOG_CHECKPOINT();
    take_number(ln);
    if (place_call(ln) != 0) return -1;
    if (ln.calls.empty()) {
        show(ln, {.standard = {"ss", display_text("CONNECTING " + ln.number)},
                  .newui = {"CONNECTING\nreason: call\n"}});
    } else {
        line_ui_cmd(ln, "ss");
        line_ui_cmd(ln, "display PRESS 'Esc' FOR UNATTENDED TRANSFER");
    }
    return 0;
}

int mode5_on_dial_lne_invite_fail(line& ln) {
    return lne_invite_fail(ln);
}

int mode5_on_ct_dial_lue_input(line& ln) {
    LOG_CHECKPOINT();
    take_number(ln);
    if (on_ct_waiting_lne_ct_wt_timeout(ln) != 0) return -1;
    show(ln, {.standard = {"ss", "display HANGUP FOR BLNDXFR"},
              .newui = {"TRANSFERING\nmessage: HANGUP FOR BLIND TRANSFER\n"}});
    return 0;
}

int mode5_on_ct_waiting_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    const bool transferred = klist_delete(ln.calls, call_to_transfer(ln)) == 0;
    ln.call.reset();
    if (transferred) {
        show_idle(ln);
        return 0;
    }
    line_ui_cmd(ln, "ss");
    line_ui_cmd(ln, "idle");
    line_show_pending_call(ln);
    line_ui_cmd(ln, build_cdr_1(ln, "O", line_get_user_name(ln), line_get_display_name(ln), 0, 0));
    return 0;
}

int mode5_on_dialing_lue_blind_transfer(line& ln) {
    return mode5_on_ct_waiting_lue_hook_off(ln);
}

int mode5_on_remote_ringing_lue_blind_transfer(line& ln) {
    return mode5_on_ct_waiting_lue_hook_off(ln);
}

int mode5_on_remote_in_prog_lue_blind_transfer(line& ln) {
    return mode5_on_ct_waiting_lue_hook_off(ln);
}

int mode5_on_connected_lue_hold(line& ln) {
    if (hold_within_limit(ln) != 0) return -1;
    show(ln, {.standard = {"LED:ON", "display HOLDING", "ss"}, .newui = {"IDLE\nreason: hold\n"}});
    return 0;
}

// The limit keeps the queue from filling up, so this flash never toggles between calls.
int mode5_on_connected_lue_hook_flash(line& ln) {
    if (hold_within_limit(ln) != 0) return -1;
    show(ln, {.standard = {"LED:ON", "dial", "dl"}, .newui = {"DIAL\nreason: hold\n"}});
    ln.flash_hold = true;
    return 0;
}

int mode5_on_connected_lne_remote_busy(line& ln) {
    return on_dialing_lne_remote_busy(ln);
}

int mode5_on_holding_lne_retrieve(line& ln) {
    return on_holding_lne_retrieve(ln);
}

int mode5_on_holding_lne_refresh(line& ln) {
    LOG_CHECKPOINT();
    return drop_ended_calls(ln, show_held_call_end);
}

int mode5_on_holding_lne_invite_fail(line& ln) {
    return lne_invite_fail(ln);
}

int mode5_on_holding_lne_remote_busy(line& ln) {
    return on_dialing_lne_remote_busy(ln);
}

}  // namespace qnz
