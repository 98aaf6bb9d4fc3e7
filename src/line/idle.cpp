// On hook, and what the handset hears about registration.
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "line/display.h"
#include "line/handlers.h"
#include "phone/group.h"
#include "signalling/registration.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {

int on_idle_lue_hook_on(line& ln) {
    show(ln, {.standard = {"dial", "dl"}, .oldui = {"dl"}});
    return 0;
}

int on_idle_lne_disconnect(line& ln) {
    show(ln, {.standard = {"RSIP"}, .oldui = {"FAIL"}});
    return 0;
}

int on_idle_lne_connect(line& ln) {
    return on_idle_error_lne_connect(ln);
}

int on_idle_lne_refresh(line& ln) {
    line_show_pending_call(ln);
    return 0;
}

int on_idle_lue_retrieve(line& ln) {
    line_ui_cmd(ln, "dial");
    return on_dial_lue_hold(ln);
}

int on_idle_lue_logout(line& ln) {
    for (alias& acc : group_of(ln).aliases) alias_unregister(acc);
    return 0;
}

int on_logout_lue_login(line& ln) {
    for (alias& acc : group_of(ln).aliases) alias_register(acc);
    line_ui_cmd(ln, "login");
    return 0;
}

int on_idle_error_lue_hook_on(line& ln) {
    if (gi_p2p) return on_idle_lue_hook_on(ln);
    show(ln, {.standard = {"idle", "bz"}, .oldui = {"hu"}, .body = "reason: NOT LOGIN\n"});
    return 0;
}

int on_idle_error_lne_connect(line& ln) {
    const alias* registered = klist_search(
        group_of(ln).aliases, [](const alias& acc) { return acc.i_reg_state == ALIAS_REGISTERED; });
    show(ln, {.standard = {registered ? format("SVRD%d", registered->i_id) : "SVRD"}, .oldui = {"LOGIN"}});
    return 0;
}

int on_idle_error_lne_auth(line& ln) {
    show(ln, {.standard = {"AUTH"}});
    return 0;
}

int on_idle_error_lne_reauth(line& ln) {
    show(ln, {.standard = {"REAUTH"}});
    return 0;
}

int on_idle_error_lne_errid(line& ln) {
    show(ln, {.standard = {"ERRID"}});
    return 0;
}

int on_registry_fail(line&) {
    return 0;
}

int on_hw_fail(line&) {
    return 0;
}

}  // namespace qnz
