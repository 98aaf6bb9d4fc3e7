// A transfer that this side asked for: the REFER, then the wait for the transferee's report.
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/session.h"
#include "signalling/session_handlers.h"

namespace qnz {
namespace {

// Longer than a proxy lets the target ring (RFC 3261 section 16.6, timer C).
constexpr msec REPORT_TIMEOUT = 240'000;

// Where a third party reaches the peer of the call.
std::string party_of(const call& c) {
    if (!c.dialog) return {};
    const osip_from_t* party = c.dialog->remote_uri.get();

    // A caller's From leads nowhere when it is anonymous or when there is no server to resolve it.
    const bool unreachable = gi_p2p == P2P_WITHOUT_SERVER || iequals(uri_user(party), "anonymous");
    const osip_from_t* peer_contact = c.dialog->remote_contact_uri.get();
    if (c.dialog->type == CALLEE && unreachable && !uri_user(peer_contact).empty()) party = peer_contact;

    const uri_ptr uri = clone(uri_of(party));
    if (!uri) return {};
    list_clear<osip_uri_param_t>(uri->url_params);
    list_clear<osip_uri_param_t>(uri->url_headers);
    return "<" + to_text(uri.get()) + ">";
}

call& adopt(ct_session& session, std::unique_ptr<call> c) {
    // A call takes part in one transfer at a time; ours goes before one that its peer asked for.
    if (ct_session* earlier = phone_search_ct_session_by_call(phone_of(session), *c)) {
        ct_session_raise(*earlier, CT_EV_REMOTE_BUSY);
    }
    return klist_push_back(session.calls, std::move(c));
}

void start_transfer(std::unique_ptr<call> transferee, std::string_view target,
                    std::unique_ptr<call> consultation) {
    line& ln = line_of(*transferee);
    phone& ph = phone_of(ln);
    ct_session& session = klist_push_back(
        ln.ct_sessions, std::make_unique<ct_session>(ln, CT_ROLE_TRANSFEROR, CT_WAITING_REFER_RESPONSE));
    session.first_call = &adopt(session, std::move(transferee));
    if (consultation) {
        session.second_call = &adopt(session, std::move(consultation));
        phone_disable_media(ph, *session.second_call);  // the target must not hear the user's next call
    }
    const bool sent = phone_refer(ph, *session.first_call, target, session.second_call) == 0;
    ct_session_set_deadline(session, sent ? REPORT_TIMEOUT : 0);
}

// Rings the phone for the call; a user who is busy finds it in the queue.
void hand_back(std::unique_ptr<call> c) {
    line& ln = line_of(*c);
    if (c->phase == call_phase::established) c->i_pending = PENDING_HELD;
    if (!ln.call && line_takes_event(ln, LNE_LOCAL_RING)) {
        ln.call = std::move(c);
        line_change_state(ln, LNE_LOCAL_RING);
    } else {
        klist_push_back(ln.calls, std::move(c));
        line_refresh_queue(ln);
    }
}

std::unique_ptr<call> take_first_call(ct_session& session) {
    std::unique_ptr<call> first = klist_remove_get(session.calls, session.first_call.get());
    session.first_call = nullptr;
    if (!first) LOG("no first call!");
    return first;
}

}  // namespace

void ct_session_transfer_blind(std::unique_ptr<call> transferee, std::string_view target) {
    if (transferee) start_transfer(std::move(transferee), target, nullptr);
}

void ct_session_transfer_attended(std::unique_ptr<call> transferee, std::unique_ptr<call> consultation) {
    if (!transferee) return;
    const std::string target = consultation ? party_of(*consultation) : "";
    start_transfer(std::move(transferee), target, std::move(consultation));
}

int on_ct_waiting_notify_success(ct_session& session) {
    LOG_CHECKPOINT();
    if (ct_session_let_go(take_first_call(session)) != 0) LOG("phoen bye error!");
    return 0;
}

int on_ct_waiting_notify_failed(ct_session& session) {
    LOG_CHECKPOINT();
    ct_session_end_second_call(session);
    if (std::unique_ptr<call> first = take_first_call(session)) {
        first->refer_trans = nullptr;
        hand_back(std::move(first));
    }
    return 0;
}

int on_ct_waiting_notify_first_call_end(ct_session&) {
    LOG_CHECKPOINT();
    return 0;
}

int on_ct_waiting_notify_second_call_end(ct_session& session) {
    LOG_CHECKPOINT();
    ct_session_end_second_call(session);
    return 0;
}

}  // namespace qnz
