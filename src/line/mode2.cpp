// Mode 2: the keys act on the held call at once, and a conference is asked for by REFER.
#include "core/log.h"
#include "core/text.h"
#include "line/display.h"
#include "line/modes.h"
#include "line/steps.h"
#include "line/timers.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "ui/report.h"

namespace qnz {

int on_mode2_connected_lue_transfer(line& ln) {
    LOG_CHECKPOINT();
    call* transferee = call_to_transfer(ln);
    if (!ln.call || !transferee) return -1;
    transfer_attended(ln, *transferee);
    show(ln, {.standard = {"idle"}});
    line_show_pending_call(ln);
    return 0;
}

int on_mode2_connected_lue_conf(line& ln) {
    LOG_CHECKPOINT();
    const call* held = first_held_call(ln);
    if (!ln.call || !held || !held->dialog) return -1;
    const std::string target = "conf_" + one_line(uri_user(held->dialog->local_uri.get()));
    if (phone_refer(phone_of(ln), *ln.call, target, held) != 0) {
        LOG("refer error!");
        return -1;
    }
    ln.xfer_mode = XFER_CONFERENCE;
    return 0;
}

int on_mode2_dial_lue_input(line& ln) {
    take_number(ln);
    if (!first_held_call(ln)) return on_ct_waiting_lne_ct_wt_timeout(ln);
    show_hangup_for_transfer(ln);
    arm_transfer_wait(ln);
    return 0;
}

int on_mode2_dialing_lue_hook_off(line& ln) {
    call* transferee = call_to_transfer(ln);
    if (!transferee) return on_remote_ringing_lue_hook_off(ln);
    ln.call.reset();
    transfer_blind(ln, *transferee);
    line_show_pending_call(ln);
    return 0;
}

int on_mode2_conf_waiting_lne_success(line&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_mode2_conf_waiting_lne_fail(line&) {
    LOG_CHECKPOINT();
    return 0;
}

}  // namespace qnz
