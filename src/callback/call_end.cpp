// The peer ends a call, with CANCEL or with BYE.

#include "callback/handlers.h"
#include "callback/incoming.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/resend.h"
#include "signalling/session.h"
#include "ui/ccp.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

void terminate_invite(call& c) {
    if (c.phase == call_phase::alerting && call_unanswer(c, 487) < 0) LOG("build_response 487 error!");
}

void report_missed_call(const call& c) {
    const std::string number = call_get_user_name(c);
    const std::string name = call_get_display_name(c);
    if (gi_old_ui == UI_DIALECT_NEWUI) {
        line_ui_cmd(line_of(c), build_cdr("IN", number, name, 0, 0));
    } else if (gi_old_ui == UI_DIALECT_DEFAULT) {
        const std::string prefix = gi_mul_svr ? format("#%d", c.alias->i_id - 1) : "";
        line_ui_cmd(line_of(c),
                    format("CDR I %s%s \"%s\" 0 0", prefix.c_str(), number.c_str(), name.c_str()));
    }
}

// A CANCEL ends only an INVITE that has no final answer yet (RFC 3261 section 9.2). A re-INVITE is always
// answered at once, and an answered call goes on.
call* cancels_the_call(const phone& ph, const osip_transaction_t* invite) {
    if (!invite || invite->state != IST_PROCEEDING) return nullptr;
    call* c = phone_search_call_by_inv_trans(ph, *invite);
    return c && c->phase == call_phase::alerting ? c : nullptr;
}

// Only the caller may end an early dialog with BYE (RFC 3261 section 15); our INVITE still gets its answer.
bool mark_ended_by_peer(call& c) {
    if (c.phase == call_phase::calling) return false;
    terminate_invite(c);
    c.phase = call_phase::ended;
    return true;
}

void end_transfer_call(ct_session& session, const osip_message_t& bye) {
    const weak_ref<call> c = ct_session_call_of(session, bye);
    if (!c || !mark_ended_by_peer(*c)) return;
    ct_session_raise(session, c == session.first_call ? CT_EV_FIRST_CALL_END : CT_EV_SECOND_CALL_END);
    if (c) call_release(*c);
}

}  // namespace

int waiting_call_timer(call& c) {
    if (c.phase != call_phase::alerting || is_current(c)) return 0;
    LOG("incoming call no response!");
    call_unanswer(c, 408);
    report_missed_call(c);
    call_release(c);
    return 0;
}

// The INVITE that the CANCEL names is that of a transaction, or one that we answered with a 2xx and whose
// transaction is gone.
void nist_cancel_received(int /*type*/, osip_transaction_t& tr, osip_message_t& request) {
    const phone& ph = phone_of(tr);
    const osip_transaction_t* invite = osip_find_cancelled(ph.osip, request);
    answer(tr, invite || rerecv_answered_invite(ph, request) ? 200 : 481);
    call* c = cancels_the_call(ph, invite);
    if (!c) return;
    terminate_invite(*c);
    if (c->i_pending == PENDING_WAITING) report_missed_call(*c);
    call_release(*c);
}

void nist_bye_received(int /*type*/, osip_transaction_t& tr, osip_message_t& request) {
    const phone& ph = phone_of(tr);
    ct_session* session = phone_search_ct_session_by_dialog_uas(ph, request);
    call* c = phone_search_call_by_dialog_uas(ph, request);
    answer(tr, session || c || gi_pmode == 1 ? 200 : 481);
    if (session) {
        end_transfer_call(*session, request);
    } else if (c && mark_ended_by_peer(*c)) {
        call_release(*c);
    }
}

}  // namespace qnz
