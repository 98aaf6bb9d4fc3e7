#include "line/timers.h"

#include <algorithm>

#include "core/log.h"
#include "core/settings.h"
#include "phone/app.h"
#include "ui/report.h"

namespace qnz {
namespace {

constexpr msec INDICATION_TONE_DELAY = 500;
constexpr msec TRANSFER_WAIT = 2000;

// No table has a row for it.
constexpr int MODE4_HELD_EVENT = 37;

bool is_in(const line& ln, std::initializer_list<line_state> states) {
    return std::find(states.begin(), states.end(), ln.state) != states.end();
}

void keep_only_in(line& ln, int (*timer)(line&), std::initializer_list<line_state> states) {
    if (!is_in(ln, states)) ktimer_reset(timers_of(ln), timer, ln);
}

// Gives 0, which ends the timer.
int fire(line& ln, int event) {
    line_change_state(ln, event);
    return 0;
}

int fire_if_current(call& c, int event) {
    return is_current(c) ? fire(line_of(c), event) : 0;
}

}  // namespace

void line_entered_state(line& ln) {
    keep_only_in(ln, line_call_end_timeout_timer, {LS_CALL_END, LS_REMOTE_BUSY});
    keep_only_in(ln, lne_caller_drop_call_timer, {LS_REMOTE_RINGING, LS_REMOTE_IN_PROG});
    keep_only_in(ln, line_ct_waiting_timeout, {LS_CT_WAITING, LS_DIALING});
    if (is_in(ln, {LS_IDLE, LS_IDLE_ERROR, LS_IDLE_IN_HELD})) ln.xfer_mode = XFER_NONE;
    line_send_state(ln);
}

void arm_no_answer_timer(line& ln, msec delay, int (*timer)(call&)) {
    cancel_no_answer_timers(ln);
    if (ln.call) ktimer_set(timers_of(ln), delay, timer, *ln.call);
}

void cancel_no_answer_timers(line& ln) {
    if (!ln.call) return;
    ktimer_reset(timers_of(ln), line_incoming_call_noresponse_timeout, *ln.call);
    ktimer_reset(timers_of(ln), line_incoming_call_noanswer_forward, *ln.call);
}

void arm_indication_tone(line& ln) {
    if (ln.call) ktimer_rearm(timers_of(ln), INDICATION_TONE_DELAY, lne_indication_tone_timer, *ln.call);
}

void arm_call_end_timer(line& ln, msec delay) {
    ktimer_rearm(timers_of(ln), delay, line_call_end_timeout_timer, ln);
}

// It belongs to the line, because a redirect replaces the call while the ringing goes on.
void arm_drop_call_timer(line& ln) {
    if (gi_caller_drop_call_exp == 0) return;
    ktimer_rearm(timers_of(ln), gi_caller_drop_call_exp, lne_caller_drop_call_timer, ln);
}

void arm_transfer_wait(line& ln) {
    ktimer_rearm(timers_of(ln), TRANSFER_WAIT, line_ct_waiting_timeout, ln);
}

void defer(line& ln, int (*timer)(line&)) {
    ktimer_set(timers_of(ln), 0, timer, ln);
}

void emulate_hook_flash(line& ln) {
    defer(ln, line_hook_off_timer);
    defer(ln, line_hook_on_timer);
}

int line_incoming_call_noresponse_timeout(call& c) {
    LOG("incoming call no response!");
    return fire_if_current(c, LNE_LOCAL_TIMEOUT);
}

int line_incoming_call_noanswer_forward(call& c) {
    return fire_if_current(c, LNE_NOANSWER_FORWARD);
}

// In any other state the same event would end something.
int lne_indication_tone_timer(call& c) {
    return line_of(c).state == LS_CONNECTED ? fire_if_current(c, LNE_LOCAL_TIMEOUT) : 0;
}

int lne_caller_drop_call_timer(line& ln) {
    return fire(ln, LNE_DROP_TIMEOUT);
}

int line_ct_waiting_timeout(line& ln) {
    return fire(ln, LNE_CT_WT_TIMEOUT);
}

int line_call_end_timeout_timer(line& ln) {
    return fire(ln, LNE_LOCAL_TIMEOUT);
}

int line_hook_flash_timer(line& ln) {
    return fire(ln, LUE_HOOK_FLASH);
}

int line_hook_off_timer(line& ln) {
    LOG_CHECKPOINT();
    return fire(ln, LUE_HOOK_OFF);
}

int line_hook_on_timer(line& ln) {
    LOG_CHECKPOINT();
    return fire(ln, LUE_HOOK_ON);
}

int line_transfer_ex_timer(line& ln) {
    return fire(ln, LUE_TRANSFER_EX);
}

int mode4_lne_retrieve_timer(line& ln) {
    LOG_CHECKPOINT();
    return fire(ln, LNE_RETRIEVE);
}

int mode4_lne_held_timer(line& ln) {
    LOG_CHECKPOINT();
    return fire(ln, MODE4_HELD_EVENT);
}

int lne_bye(line& ln) {
    ktimer_reset(timers_of(ln), lne_bye, ln);
    ktimer_reset(timers_of(ln), lne_caller_drop_call_timer, ln);
    ln.call.reset();
    return 0;
}

}  // namespace qnz
