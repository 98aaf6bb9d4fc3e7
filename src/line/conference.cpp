// The local three-way conference of the current call and one queued call.
#include <cinttypes>

#include "core/log.h"
#include "core/text.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/steps.h"
#include "media/media.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

call* conference_partner(const line& ln) {
    return klist_search(ln.calls, [](const call& c) { return c.i_pending == PENDING_CONFERENCE; });
}

int join_media(phone& ph, call& c, call& partner) {
    if (phone_enable_media_conf(ph, c) == 0 && call_reinvite(partner, REINVITE_CONFERENCE) == 0) return 0;
    phone_enable_media(ph, c);
    return -1;
}

void show_remaining_party(line& ln, const call& c) {
    line_ui_cmd(ln, format("callstate %s,,%" PRId64, call_get_user_name(c).c_str(), call_duration(c)));
}

}  // namespace

int on_connected_lue_local_conf(line& ln) {
    LOG_CHECKPOINT();
    call* partner = klist_first(ln.calls);
    if (!ln.call || ln.call->i_pending == PENDING_CONFERENCE) return -1;
    if (!partner || partner->i_pending == PENDING_WAITING) return -1;
    if (join_media(phone_of(ln), *ln.call, *partner) != 0) return -1;
    ln.call->i_pending = partner->i_pending = PENDING_CONFERENCE;
    ln.xfer_mode = XFER_NONE;
    line_ui_cmd(ln, format("CONF(%s,%s)", call_get_user_name(*ln.call).c_str(),
                           call_get_user_name(*partner).c_str()));
    return 0;
}

int on_local_conf_lue_hook_off(line& ln) {
    LOG_CHECKPOINT();
    send_call_record(ln);
    ln.call.reset();
    if (call* partner = conference_partner(ln)) {
        drop_queued_call(ln, *partner, show_hung_up);
    } else {
        show_idle(ln);
    }
    return 0;
}

int on_local_conf_lne_call_end(line& ln) {
    LOG_CHECKPOINT();
    call* partner = conference_partner(ln);
    if (!partner) {
        LOG("something very wrong!");
        return -1;
    }
    send_call_record(ln);
    make_current(ln, call_take(*partner));
    show_remaining_party(ln, *partner);
    return 0;
}

int on_local_conf_lne_refresh(line& ln) {
    LOG_CHECKPOINT();
    if (!ln.call || conference_partner(ln)) return -1;
    adopt_current_call(ln);
    show_remaining_party(ln, *ln.call);
    return 0;
}

}  // namespace qnz
