// The answers to our REFERs and BYEs.
#include "callback/handlers.h"
#include "callback/own_requests.h"
#include "core/log.h"
#include "signalling/orphans.h"
#include "signalling/session.h"
#include "sipmsg/auth.h"
#include "sipmsg/rebuild.h"

namespace qnz {
namespace {

// Null unless we are the transferor and this is the session's first call; the outcome of the REFER
// then goes to the line instead.
ct_session* session_referring(const call& c) {
    ct_session* session = phone_search_ct_session_by_call(phone_of(c), c);
    return session && session->role == CT_ROLE_TRANSFEROR && session->first_call == &c ? session : nullptr;
}

constexpr int NO_ANSWER = 408;

void refer_concluded(call& c, int status) {
    const bool accepted = status < 300;
    // Cleared before the event is raised, so that the end of the same transaction no longer finds
    // the call and the outcome is reported once.
    c.refer_trans = nullptr;
    if (ct_session* session = session_referring(c)) {
        LOG("%s", accepted ? "refer successful!" : status < 500 ? "refer fail!" : "refer failed!");
        ct_session_raise(*session, accepted ? CT_EV_REFER_SUCCESS : CT_EV_REFER_FAILED);
        return;
    }
    LOG("no transfer session found for refer response!");
    if (is_current(c)) {
        line_change_state(line_of(c), accepted ? LNE_SUCCESS : LNE_FAIL);
    } else {
        LOG("not current call!");
    }
}

int answer_challenge(call& c, const osip_transaction_t& tr, const osip_message_t& challenge) {
    ct_session* session = session_referring(c);
    // The count belongs to the session and rises before the test, so MAX_AUTH_RETRIES challenges
    // are answered and the next one fails.
    if (!session || ++session->i_auth_count > MAX_AUTH_RETRIES) return -1;
    // The call now refers to the new transaction, so the end of the challenged one concludes
    // nothing. If none can be built, the caller reports the challenge as a failure.
    c.refer_trans = build_refer_msg_with_auth(*tr.orig_request, challenge, c);
    return c.refer_trans ? 0 : -1;
}

}  // namespace

void refer_answered(osip_transaction_t& tr, const osip_message_t& response) {
    call* c = find_call(tr, &call::refer_trans);
    if (!c) {
        LOG("no call found for refer response!");
        return;
    }
    if (is_challenge(response) && answer_challenge(*c, tr, response) == 0) return;
    refer_concluded(*c, response.status_code);
}

// A call still refers to the transaction only when it got no answer, or a 3xx, which has no handler.
void refer_transaction_ended(osip_transaction_t& tr) {
    if (call* c = find_call(tr, &call::refer_trans)) refer_concluded(*c, NO_ANSWER);
}

void bye_answered(osip_transaction_t& tr, const osip_message_t& response) {
    orphan_bye_answered(tr, response);
}

}  // namespace qnz
