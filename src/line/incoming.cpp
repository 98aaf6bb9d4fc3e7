// The telephone rings: for a new call, or for a held one that its peer took back.
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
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

constexpr size_t MAX_CALLER_TEXT = 127;

std::string caller_text(const line& ln) {
    const int id = get_line_id(ln);
    const std::string prefix = id == -1 ? "" : format("#%d", id);
    return (prefix + line_get_user_name(ln)).substr(0, MAX_CALLER_TEXT);
}

std::string caller_identity(const line& ln) {
    return format("ci(%s,%s)", caller_text(ln).c_str(), line_get_display_name(ln).c_str());
}

std::string ring_command(const line& ln) {
    return format("rg%d", ln.ring_type);
}

void announce_call(line& ln, call& c) {
    if (gi_gateway && c.s_called_number) {
        line_ui_cmd(ln, "fw" + one_line(*c.s_called_number));
        c.s_called_number.reset();
        return;
    }
    show(ln, {.standard = {caller_identity(ln), ring_command(ln)},
              .oldui = {caller_identity(ln)},
              .body = format("nunmber: %s\nname: %s\n", caller_text(ln).c_str(),
                             line_get_display_name(ln).c_str())});
}

bool forwards_on_no_answer(const alias* acc) {
    if (!acc || acc->s_forward_number.empty()) return false;
    return acc->i_forward_type == FORWARD_ON_NO_ANSWER || acc->i_forward_type == FORWARD_ON_BUSY_OR_NO_ANSWER;
}

void limit_ringing(line& ln) {
    arm_no_answer_timer(ln, unanswer_exp, line_incoming_call_noresponse_timeout);
}

void show_picked_up(line& ln, std::initializer_list<std::string_view> standard) {
    show(ln, {.standard = standard, .body = callstate_body(ln)});
    show_pending(ln);
    show_used_account(ln);
}

void show_rung_out(line& ln) {
    line_ui_cmd(ln, "ss");
    show_idle(ln);
}

// A call rang and is over: a missed call, or a held one that rang back.
void show_ringing_over(line& ln) {
    show(ln, {.standard = {"ss"}, .oldui = {"hu"}});
    show_idle_after_call(ln, call_direction::in);
}

// A call that was answered long ago has no INVITE left to refuse, and gets its BYE.
int refuse(line& ln, int status) {
    if (ln.call && ln.call->phase == call_phase::alerting) call_unanswer(*ln.call, status);
    ln.call.reset();
    return 0;
}

void forward(const call& c) {
    if (!c.alias || !c.inv_trans || !c.inv_trans->orig_request) return;
    forward_process(*c.inv_trans, *c.alias, *c.inv_trans->orig_request);
}

}  // namespace

int on_idle_lne_call_in(line& ln) {
    LOG("incoming call");
    if (!ln.call) return -1;
    adopt_current_call(ln);
    announce_call(ln, *ln.call);
    if (forwards_on_no_answer(ln.alias)) {
        arm_no_answer_timer(ln, unanswer_fw_exp, line_incoming_call_noanswer_forward);
    } else {
        limit_ringing(ln);
    }
    return 0;
}

int on_dial_lne_call_in(line& ln) {
    LOG("incoming call");
    adopt_current_call(ln);
    show(ln, {.standard = {"idle", caller_identity(ln), ring_command(ln)}});
    limit_ringing(ln);
    return 0;
}

int on_ringing_lue_hook_on(line& ln) {
    LOG("line handle hook up");
    if (!ln.call) return -1;
    cancel_no_answer_timers(ln);
    show_picked_up(ln, {"ss", "CONNECTED", callstate_text(ln)});
    log_print(log_stream::out, "call i_sdp_flag:%d\n", ln.call->i_sdp_flag);
    answer_current_call(ln);
    return 0;
}

int on_ringing_lne_call_end(line& ln) {
    show_ringing_over(ln);
    ln.call.reset();
    return 0;
}

int on_ringing_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    show_ringing_over(ln);
    return refuse(ln, 486);
}

int on_ringing_lue_dnd(line& ln) {
    LOG_CHECKPOINT();
    show_ringing_over(ln);
    return refuse(ln, 480);
}

int on_ringing_noresponse_timeout(line& ln) {
    show_rung_out(ln);
    send_end_record(ln, call_direction::in);
    if (gi_omode == 5 && ln.call) call_unanswer(*ln.call, 180);
    return refuse(ln, 408);
}

int on_ringing_noanswer_forward(line& ln) {
    LOG("no answer forward");
    show_rung_out(ln);
    send_end_record(ln, call_direction::in);
    if (ln.call) forward(*ln.call);
    ln.call.reset();
    return 0;
}

int on_ringing_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_idle_lne_retrieve(line& ln) {
    LOG("retrieving call");
    adopt_current_call(ln);
    const std::string number = line_get_user_name(ln);
    show(ln, {.standard = {"SCRI PICK UP TO RECONNECT " + number, "lchold"},
              .body = format("number: %s\nname: %s\n", number.c_str(), line_get_display_name(ln).c_str())});
    limit_ringing(ln);
    return 0;
}

int on_retrieving_lue_hook_on(line& ln) {
    LOG("line handle hook up");
    if (!ln.call) return -1;
    cancel_no_answer_timers(ln);
    show_picked_up(ln, {"dial", "ss", callstate_text(ln)});
    phone_enable_media(phone_of(ln), *ln.call);
    arm_indication_tone(ln);
    return 0;
}

int on_retrieving_lne_call_end(line& ln) {
    return on_ringing_lne_call_end(ln);
}

int on_retrieving_lue_hook_off(line& ln) {
    return on_ringing_lue_hook_off(ln);
}

int on_retrieving_noresponse_timeout(line& ln) {
    show_rung_out(ln);
    send_end_record(ln, call_direction::in);
    ln.call.reset();
    return 0;
}

int on_retrieving_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

}  // namespace qnz
