// Calls on hold: by us (holding) or by the peer (held).
#include "core/log.h"
#include "core/settings.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/steps.h"
#include "line/timers.h"
#include "media/media.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/session.h"
#include "ui/report.h"

namespace qnz {
namespace {

int offer_dial_tone(line& ln) {
    show(ln, {.standard = {"LED:ON", "dial", "dl"}, .body = "reason: hold\n"});
    ln.flash_hold = true;
    if (gi_mul_svr || gi_mul_num) line_show_pending_call(ln);
    return 0;
}

// At dial tone the flash takes a queued call back.
int pass_flash_on(line& ln) {
    defer(ln, line_hook_flash_timer);
    return 0;
}

int switch_to_chosen_number(line& ln, call& held) {
    const contact* chosen = get_contact_by_id(ln);
    if (!chosen) {
        make_current(ln, call_take(held));
        call_reinvite(held, REINVITE_RETRIEVE);
        return -1;
    }
    const int other_calls = chosen->i_call - (held.contact == chosen ? 1 : 0);
    return other_calls > 0 ? pass_flash_on(ln) : offer_dial_tone(ln);
}

// A transfer that was asked for in the call ends with it, and sends the BYE when it is released.
bool leave_call_to_transfer(line& ln) {
    ct_session* session = ln.call ? phone_search_ct_session_by_call(phone_of(ln), *ln.call) : nullptr;
    if (!session || session->first_call != ln.call.get() || session->state == CT_FINISHED) return false;
    klist_push_back(session->calls, std::move(ln.call));
    ct_session_raise(*session, CT_EV_FIRST_CALL_END);
    return true;
}

}  // namespace

int on_connected_lue_hold(line& ln) {
    LOG_CHECKPOINT();
    if (hold_current_call(ln) != 0) return -1;
    show(ln, {.standard = {"LED:ON", "display HOLDING", "ss"}, .body = "number: " + ln.number + "\n"});
    return 0;
}

int on_connected_lue_hook_flash(line& ln) {
    LOG_CHECKPOINT();
    if (hold_current_call(ln) != 0) return -1;
    if (gi_pending_lbc && ln.pending_index != 0) return switch_to_chosen_number(ln, *klist_last(ln.calls));
    return ln.calls.count() == gi_max_pending_call ? pass_flash_on(ln) : offer_dial_tone(ln);
}

int on_holding_lue_hold(line& ln) {
    LOG_CHECKPOINT();
    if (gi_old_ui == UI_DIALECT_OLDUI) return -1;
    return resume_and_show(ln, klist_last(ln.calls));
}

int on_holding_lne_held(line& ln) {
    adopt_current_call(ln);
    return on_connected_lne_held(ln);
}

int on_holding_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    return on_dial_lue_hook_off(ln);
}

int on_holding_lue_hook_flash(line& ln) {
    LOG_CHECKPOINT();
    if (gi_old_ui == UI_DIALECT_OLDUI) return -1;
    show(ln, {.standard = {"dial", "dl"}, .body = "reason: hold\n"});
    return 0;
}

int on_holding_lne_call_end(line& ln) {
    return on_connected_lne_call_end(ln);
}

int on_holding_lne_refresh(line& ln) {
    LOG_CHECKPOINT();
    return drop_ended_calls(ln, show_call_end);
}

int on_holding_lne_retrieve(line& ln) {
    LOG("line handle retrieve");
    if (!ln.call) return -1;
    adopt_current_call(ln);
    show_retrieved_by_peer(ln);
    phone_enable_media(phone_of(ln), *ln.call);
    return 0;
}

int on_holding_lue_input(line& ln) {
    return gi_dial_on_hold ? on_dial_lue_input(ln) : -1;
}

int on_holding_lne_disconnect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_holding_lne_connect(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_connected_lne_held(line& ln) {
    LOG_CHECKPOINT();
    if (!ln.call) return -1;
    phone_disable_media(phone_of(ln), *ln.call);
    if (gi_lc_music_on_hold) show(ln, {.standard = {"music"}});
    return 0;
}

int on_held_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    show_hung_up(ln);
    if (!leave_call_to_transfer(ln)) ln.call.reset();
    return 0;
}

int on_held_lne_retrieve(line& ln) {
    LOG("line handle retrieve");
    if (!ln.call) return -1;
    show(ln, {.standard = {"ss"}, .body = callstate_body(ln)});
    phone_enable_media(phone_of(ln), *ln.call);
    return 0;
}

int on_held_lne_call_end(line& ln) {
    show_call_end(ln);
    arm_call_end_timer(ln);
    ln.call.reset();
    return 0;
}

int on_held_lue_hook_flash(line& ln) {
    return on_dialing_lue_hook_flash(ln);
}

}  // namespace qnz
