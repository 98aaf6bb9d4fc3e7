// Ending a call towards its peer.
#include <utility>

#include "core/log.h"
#include "media/media.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/orphans.h"
#include "signalling/session.h"
#include "sipmsg/auth.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/send.h"
#include "ui/report.h"

namespace qnz {
namespace {

int send_cancel(call& c) {
    message_ptr request = build_cancel_msg(c);
    if (!request) LOG("build cancel message error!");
    osip_transaction_t* cancel = request ? sip_send_request(phone_of(c), std::move(request)) : nullptr;

    if (osip_transaction_t* invite = c.inv_trans) {
        // Repeated now, a lost INVITE would arrive behind its CANCEL and ring the peer.
        invite->ict_context->timer_a.stop();
        osip_transaction_cancelled(*invite);
        orphan_keep_invite(c, *invite, cancel);
    }
    return cancel ? 0 : -1;
}

int send_bye(call& c) {
    message_ptr request = build_bye_msg(c);
    if (!request) {
        LOG("build bye msg error!");
        return -1;
    }
    copy_call_authorization(c, *request);
    osip_transaction_t* bye = sip_send_request(phone_of(c), std::move(request));
    if (!bye) return -1;
    orphan_keep_bye(c, *bye);
    return 0;
}

bool is_queued(const call& c) {
    return klist_search_ex(line_of(c).calls, c, call_simple_cmp) != nullptr;
}

bool is_held_by_session(const call& c) {
    for (const ct_session& session : line_of(c).ct_sessions) {
        if (klist_search_ex(session.calls, c, call_simple_cmp)) return true;
    }
    return false;
}

// The line never hears again of a call that a transfer session has taken over, so the conversation that it
// had is recorded when it ends, whoever ends it.
void record_if_held_by_session(call& c) {
    if (c.started && is_held_by_session(c)) report_conversation(c);
}

int tell_peer(call& c) {
    switch (c.phase) {
    case call_phase::calling:
        return send_cancel(c);
    case call_phase::alerting:
        return call_unanswer(c, 486);
    case call_phase::established:
        return send_bye(c);
    case call_phase::unannounced:
    case call_phase::ended:
        break;
    }
    return 0;
}

}  // namespace

int call_hang_up(call& c) {
    record_if_held_by_session(c);
    ct_session_call_ended(c);
    phone_ack(phone_of(c), c);
    if (c.reinv_trans) orphan_keep_invite(c, *c.reinv_trans, nullptr);
    c.reinv_trans = nullptr;
    c.reinv_next.reset();

    const int result = tell_peer(c);
    c.phase = call_phase::ended;
    c.inv_trans = nullptr;
    return result;
}

void call_release(call& c) {
    line& ln = line_of(c);
    const weak_ref<call> alive(&c);
    if (is_current(c)) {
        line_change_state(ln, LNE_CALL_END);
    } else if (is_queued(c)) {
        call_close_media(c);
        // While holding, the line records the conversation that ended and shows its end.
        const bool line_shows_the_end = ln.state == LS_HOLDING && c.i_pending != PENDING_WAITING;
        if (line_shows_the_end) {
            call_hang_up(c);
        } else {
            // Elsewhere the line never hears of this call again, so the conversation that it had is recorded
            // here.
            if (c.started && c.i_pending != PENDING_WAITING) report_conversation(c);
            call_take(c);
        }
        line_change_state(ln, LNE_REFRESH);
    } else {
        record_if_held_by_session(c);
    }
    if (alive) call_take(c);
}

void call_end_unacknowledged(phone& ph, const osip_message_t& answer) {
    ct_session* session = phone_search_ct_session_by_dialog_uas(ph, answer);
    call* c = session ? ct_session_call_of(*session, answer) : phone_search_call_by_dialog_uas(ph, answer);
    if (!c || c->phase != call_phase::established) return;
    LOG("the answer was never acknowledged, the call ends");
    if (send_bye(*c) != 0) LOG("bye not sent!");
    c->phase = call_phase::ended;

    const weak_ref<call> alive(c);
    if (session)
        ct_session_raise(*session, session->first_call == c ? CT_EV_FIRST_CALL_END : CT_EV_SECOND_CALL_END);
    if (alive) call_release(*c);
}

int phone_bye(phone& ph, std::unique_ptr<call> c) {
    if (!c) return -1;
    const int result = call_hang_up(*c);
    phone_close_media(ph, *c);
    return result;
}

int phone_cancel(phone& ph, std::unique_ptr<call> c) {
    return phone_bye(ph, std::move(c));
}

}  // namespace qnz
