// A call that we placed, until it is answered or fails.
#include "core/log.h"
#include "core/settings.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/steps.h"
#include "line/timers.h"
#include "media/media.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

struct busy_reason {
    int status;
    const char* text;
};

constexpr busy_reason ict_4xx_err[] = {{404, "VACANT NUMBER"}, {408, "NO ANSWER"}, {484, "PARTIAL DIAL"}};

std::string busy_display(const line& ln) {
    for (const busy_reason& reason : ict_4xx_err) {
        if (reason.status == ln.fail_status) return reason.text;
    }
    return "LINE BUSY";
}

// Early media has set the channel up already, perhaps for another codec or address.
void start_media(line& ln, call& c) {
    phone& ph = phone_of(ln);
    const bool fax = ln.t38 && c.i_t38;
    if (!c.i_early_media) {
        fax ? phone_init_t38_media(ph, c, sdp_source::remote, 1)
            : phone_init_media(ph, c, sdp_source::remote);
        return;
    }
    phone_disable_media(ph, c);
    fax ? phone_set_t38_channel_info(ph, c, 1) : phone_set_channel_info(ph, c);
    phone_enable_media(ph, c);
}

void begin_conversation(line& ln, call& c) {
    c.i_early_media = false;
    call_start(c);
    show(ln, {.standard = {"ss", callstate_text(ln)}, .body = callstate_body(ln)});
    show_pending(ln);
    show(ln, {.standard = {"CONNECTED"}});
    show_used_account(ln);
}

int give_up(line& ln, std::initializer_list<std::string_view> standard) {
    show(ln, {.standard = standard, .oldui = {"REASON CALLEND", "hu"}, .body = "reason: TIME OUT\n"});
    send_end_record(ln, call_direction::out);
    ln.call.reset();
    arm_call_end_timer(ln);
    return 0;
}

// Hanging up on a consultation call transfers blindly.
int abandon(line& ln) {
    ln.call.reset();
    if (call* transferee = pending_transferee(ln)) {
        transfer_blind(ln, *transferee);
        line_show_pending_call(ln);
    }
    return 0;
}

}  // namespace

int on_dialing_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    if (gi_old_ui == UI_DIALECT_DEFAULT) show_idle(ln);
    send_end_record(ln, call_direction::out);
    return abandon(ln);
}

int on_dialing_lne_timeout(line& ln) {
    return give_up(ln, {"display CALL END", "bz"});
}

int on_dialing_lne_remote_busy(line& ln) {
    const std::string reason = busy_display(ln);
    show(ln, {.standard = {display_text(reason), "bz"},
              .oldui = {"REASON LINEBUSY", "hu"},
              .body = reason + "\n"});
    if (gi_old_ui != UI_DIALECT_DEFAULT || !line_get_user_name(ln).empty()) {
        send_end_record(ln, call_direction::out);
    }
    arm_call_end_timer(ln);
    return 0;
}

int on_dialing_lne_remote_ringing(line& ln) {
    LOG_CHECKPOINT();
    show(ln, {.standard = {"wt"}, .oldui = {"wt"}});
    arm_drop_call_timer(ln);
    return 0;
}

int on_dialing_lne_remote_in_prog(line& ln) {
    if (ln.call && !gi_virtual_rb_tone) {
        ln.call->i_early_media = true;
        line_ui_cmd(ln, "ss");
        phone_init_media(phone_of(ln), *ln.call, sdp_source::remote);
    }
    arm_drop_call_timer(ln);
    return 0;
}

int on_dialing_lne_remote_answer(line& ln) {
    LOG_CHECKPOINT();
    if (!ln.call) return -1;
    phone_ack(phone_of(ln), *ln.call);
    phone_init_media(phone_of(ln), *ln.call, sdp_source::remote);
    begin_conversation(ln, *ln.call);
    return 0;
}

int on_dialing_lne_held(line& ln) {
    LOG_CHECKPOINT();
    if (!ln.call) return -1;
    phone_ack(phone_of(ln), *ln.call);
    return 0;
}

int on_dialing_lue_hook_flash(line& ln) {
    LOG_CHECKPOINT();
    emulate_hook_flash(ln);
    return 0;
}

int on_dialing_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_remote_ringing_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    show_idle_after_call(ln, call_direction::out);
    return abandon(ln);
}

int on_remote_ringing_lne_remote_answer(line& ln) {
    LOG_CHECKPOINT();
    if (!ln.call) return -1;
    phone_ack(phone_of(ln), *ln.call);
    start_media(ln, *ln.call);
    begin_conversation(ln, *ln.call);
    return 0;
}

int on_remote_ringing_lne_timeout(line& ln) {
    return on_dialing_lne_timeout(ln);
}

int on_remote_ringing_lne_remote_busy(line& ln) {
    const std::string reason = busy_display(ln);
    show(ln, {.standard = {"bz", display_text(reason)},
              .oldui = {"REASON LINEBUSY", "hu"},
              .body = "reason: " + reason + "\n"});
    send_end_record(ln, call_direction::out);
    arm_call_end_timer(ln);
    return 0;
}

int on_remote_ringing_lue_hook_flash(line& ln) {
    return on_dialing_lue_hook_flash(ln);
}

int on_remote_ringing_lne_remote_in_prog(line& ln) {
    return on_dialing_lne_remote_in_prog(ln);
}

int on_remote_ringing_lue_held(line& ln) {
    return on_dialing_lne_held(ln);
}

int on_remote_ringing_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_remote_in_prog_lue_hook_off(line& ln) {
    return on_remote_ringing_lue_hook_off(ln);
}

int on_remote_in_prog_lne_remote_answer(line& ln) {
    return on_remote_ringing_lne_remote_answer(ln);
}

int on_remote_in_prog_lne_timeout(line& ln) {
    return give_up(ln, {"bz", "display CALL END"});
}

int on_remote_in_prog_lne_remote_busy(line& ln) {
    return on_remote_ringing_lne_remote_busy(ln);
}

int on_remote_in_prog_lue_hook_flash(line& ln) {
    return on_dialing_lue_hook_flash(ln);
}

int on_remote_in_prog_lne_remote_ringing(line& ln) {
    show(ln, {.standard = {"wt"}, .oldui = {"wt"}});
    return 0;
}

}  // namespace qnz
