// The answers to our INVITEs, and their absence.
#include "callback/handlers.h"
#include "callback/own_requests.h"
#include "core/log.h"
#include "core/settings.h"
#include "media/line_sdp.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "signalling/calls.h"
#include "signalling/orphans.h"
#include "signalling/registration.h"
#include "signalling/session.h"
#include "sipmsg/auth.h"
#include "sipmsg/identity.h"
#include "sipmsg/in_dialog.h"

namespace qnz {
namespace {

constexpr int REQUEST_TIMEOUT = 408;
constexpr int NOT_ACCEPTABLE_HERE = 488;

call* find_calling(const osip_transaction_t& tr) {
    call* c = find_call(tr, &call::inv_trans);
    return c && c->phase == call_phase::calling ? c : nullptr;
}

void forget_at_account(const osip_transaction_t& tr) {
    if (alias* acc = phone_search_alias_by_inv_transaction(phone_of(tr), tr)) acc->inv_trans = nullptr;
}

int update_dialog(call& c, const osip_message_t& response) {
    if (!c.dialog) c.dialog = osip_dialog_init_as_uac(response);
    if (!c.dialog) {
        LOG("dialog init failed");
        return -1;
    }
    // Another branch of a forked INVITE has routes of its own.
    if (c.dialog->remote_tag != tag_of(response.to)) c.dialog->route_set.clear();
    osip_dialog_update_route_set_as_uac(*c.dialog, response);
    LOG("update tag!");
    sipmsg_dialog_update_tag_as_uac(*c.dialog, response);
    return 0;
}

void take_progress(call& c, const osip_message_t& response) {
    const bool early_media = response.status_code == 183 || body_of(response);
    LOG("%d received!", early_media ? 183 : 180);
    ct_session* session = session_calling(c);
    if (!session || !c.dialog) LOG("Can not find session by dialog uac!");
    if (session && !c.dialog) LOG("init dialog!");
    sdp_ptr sdp;
    const int sdp_result = early_media ? get_sdp(response, sdp) : 0;
    if (sdp_result < 0) LOG("sdp error!");
    if (sdp_result != 0 && !session) return;
    if (update_dialog(c, response) != 0) return;
    if (sdp) c.remote_sdp = std::move(sdp);

    if (session) {
        ct_session_raise(*session, CT_EV_REMOTE_RINGING);
    } else if (is_current(c)) {
        line_change_state(line_of(c), early_media ? LNE_REMOTE_IN_PROG : LNE_REMOTE_RINGING);
    }
}

// A 2xx without a body leaves the answer of an earlier 183 in force.
bool take_answer_sdp(call& c, const osip_message_t& response) {
    if (sdp_ptr sdp = sdp_in_answer(response); sdp || body_of(response)) c.remote_sdp = std::move(sdp);
    return find_media(c.remote_sdp.get(), "audio") || find_media(c.remote_sdp.get(), "image");
}

int announce_answer(call& c, const osip_message_t& response) {
    if (ct_session* session = session_calling(c)) return ct_session_raise(*session, CT_EV_REMOTE_ANSWER);
    if (!is_current(c)) return -1;

    line& ln = line_of(c);
    get_remote_party_outband_dtmf_type(response, c);
    LOG("%.*s %s", SV_ARG(connection_address(c.remote_sdp.get())), phone_of(c).s_public_addr.c_str());
    const bool held = sdp_is_hold(c.remote_sdp.get()) && line_takes_event(ln, LNE_HELD);
    return line_change_state(ln, held ? LNE_HELD : LNE_REMOTE_ANSWER);
}

void invite_accepted(call& c, const osip_message_t& response) {
    c.ack_cseq = cseq_number(*c.inv_trans->orig_request);
    c.phase = call_phase::established;
    c.inv_trans = nullptr;

    const weak_ref<call> answered = &c;
    const bool taken =
        update_dialog(c, response) == 0 && take_answer_sdp(c, response) && announce_answer(c, response) == 0;
    if (!answered) return;
    phone_ack(phone_of(c), c);
    if (!taken) invite_failed(c, NOT_ACCEPTABLE_HERE);
}

// 0 when a new INVITE is on its way.
int try_again(call& c, const osip_transaction_t& tr, const osip_message_t& response) {
    if (is_challenge(response)) return call_answer_challenge(c, tr, response);
    const bool redirected = response.status_code == 302 && c.inv_trans == &tr && is_current(c);
    return redirected ? call_redirect(c, to_text(first_contact(response))) : -1;
}

void invite_refused(osip_transaction_t& tr, const osip_message_t& response) {
    if (call* calling = find_calling(tr)) {
        calling->phase = call_phase::ended;
        if (try_again(*calling, tr, response) != 0) invite_failed(*calling, response.status_code);
    } else if (call* c = find_call(tr, &call::reinv_trans)) {
        if (try_again(*c, tr, response) != 0) reinvite_failed(*c, response.status_code);
    }
    forget_at_account(tr);
}

bool registers(const alias& acc) {
    return gi_p2p != P2P_WITHOUT_SERVER && acc.i_expires > 0;
}

void register_now(alias& acc) {
    acc.i_reg_state = ALIAS_UNREGISTERED;
    acc.i_cur_expires = acc.i_expires;
    alias_register_within(acc, 0);
}

// An INVITE without any answer suggests that the server is gone, so the next account is tried too.
void suspect_registration(alias& acc) {
    if (acc.i_reg_state != ALIAS_REGISTERED || !registers(acc)) return;
    register_now(acc);
    alias* next = klist_next(group_of(acc).aliases, acc);
    if (next && next->i_reg_state == ALIAS_UNREGISTERED && registers(*next)) register_now(*next);
}

void invite_timed_out(call& c) {
    if (!is_current(c)) return invite_failed(c, REQUEST_TIMEOUT);

    line& ln = line_of(c);
    if (!c.dialog) suspect_registration(*c.alias);
    ln.fail_status = REQUEST_TIMEOUT;
    end_broken_call(c, line_takes_event(ln, LNE_TIMEOUT) ? LNE_TIMEOUT : LNE_REMOTE_BUSY);
}

}  // namespace

void ict_status_1xx_received(int, osip_transaction_t& tr, osip_message_t& response) {
    if (!tag_of(tr.to.get()).empty()) {
        // Nobody has to pick up for a re-INVITE, and no timer would end one that is never answered.
        osip_transaction_cancelled(tr);
    } else if (call* c = find_calling(tr); !c) {
        LOG("something wrong!");
        orphan_invite_proceeding(tr, response);
    } else if (response.status_code == 180 || response.status_code == 183) {
        take_progress(*c, response);
    } else if (response.status_code == 100) {
        LOG("100 received!");
    }
}

void ict_status_2xx_received(int, osip_transaction_t& tr, osip_message_t& response) {
    if (call* calling = find_calling(tr)) {
        invite_accepted(*calling, response);
    } else if (call* c = find_call(tr, &call::reinv_trans)) {
        reinvite_accepted(*c, response);
    } else {
        LOG("something very wrong!");
        orphan_invite_accepted(tr, response);
    }
    forget_at_account(tr);
}

void ict_status_3xx_received(int, osip_transaction_t& tr, osip_message_t& response) {
    invite_refused(tr, response);
}

void ict_status_4xx_received(int, osip_transaction_t& tr, osip_message_t& response) {
    invite_refused(tr, response);
}

void ict_status_err_received(int, osip_transaction_t& tr, osip_message_t& response) {
    invite_refused(tr, response);
}

void invite_transaction_ended(osip_transaction_t& tr) {
    if (!phone_search_line_by_transaction(phone_of(tr), tr)) LOG("line not found!");
    if (call* c = find_call(tr, &call::inv_trans)) {
        if (c->phase == call_phase::calling) {
            invite_timed_out(*c);
        } else {
            LOG("remove call's inv trans!");
            c->inv_trans = nullptr;
            if (c->phase == call_phase::alerting) end_broken_call(*c, LNE_CALL_END);
        }
    } else if (call* reinviting = find_call(tr, &call::reinv_trans)) {
        LOG("remove call's reinv trans!");
        reinvite_failed(*reinviting, REQUEST_TIMEOUT);
    }
    forget_at_account(tr);
}

}  // namespace qnz
