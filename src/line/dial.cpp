// Off hook, before a call is placed.
#include "core/log.h"
#include "core/settings.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/steps.h"
#include "line/timers.h"
#include "phone/group.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

call* take_chosen_call(line& ln) {
    const contact* chosen = gi_pending_lbc && ln.pending_index != 0 ? get_contact_by_id(ln) : nullptr;
    if (!chosen) return klist_first(ln.calls);
    ln.pending_index = 0;
    return klist_search_ex(ln.calls, *chosen, pending_call_contact_cmp);
}

}  // namespace

// The number that line.pending_index names.
contact* get_contact_by_id(const line& ln) {
    if (gi_mul_svr) {
        const alias* acc = group_get_alias_by_id(group_of(ln), ln.pending_index + 1);
        return acc ? &first_contact_of(*acc) : nullptr;
    }
    return ln.alias ? alias_get_contact_by_id(*ln.alias, ln.pending_index - 1) : nullptr;
}

int pending_call_contact_cmp(const call& c, const contact& num) {
    return call_contact_cmp(c, num);
}

int on_dial_lue_hook_off(line& ln) {
    show(ln, {.standard = {"ss"}});
    show_idle(ln);
    ln.call.reset();
    ln.cid_override.reset();
    return 0;
}

int on_dial_lue_input(line& ln) {
    take_number(ln);
    if (place_call(ln) != 0) return -1;
    show_connecting(ln);
    if (gi_virtual_rb_tone) show(ln, {.standard = {"wt"}});
    return 0;
}

int on_dial_lne_disconnect(line& ln) {
    show(ln, {.standard = {"RSIP", "idle", "bz"}, .oldui = {"FAIL"}, .body = "reason: NOT LOGIN\n"});
    return 0;
}

int on_dial_lue_hold(line& ln) {
    if (gi_old_ui == UI_DIALECT_OLDUI) return -1;
    return resume_and_show(ln, take_chosen_call(ln));
}

int on_dial_lue_hook_flash(line& ln) {
    LOG_CHECKPOINT();
    return on_dial_lue_hold(ln);
}

int on_dial_lne_refresh(line& ln) {
    return on_idle_lne_refresh(ln);
}

int on_dial_lne_retrieve(line& ln) {
    adopt_current_call(ln);
    line_ui_cmd(ln, "ss");
    show_conversation(ln, {callstate_text(ln)});
    arm_indication_tone(ln);
    return 0;
}

int on_dial_error_lue_hook_off(line& ln) {
    return on_dial_lue_hook_off(ln);
}

int on_dial_error_lne_connect(line& ln) {
    show(ln, {.standard = {"SVRD", "dial", "dl"}, .oldui = {"LOGIN"}});
    return 0;
}

}  // namespace qnz
