// A transfer that the peer asked for: the call to the target, which takes the first call's place when it is
// answered. Until then the line keeps the first call, and the user may hold it or hang up.
#include <utility>

#include "core/log.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/session.h"
#include "signalling/session_handlers.h"
#include "signalling/target.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

constexpr msec TARGET_ANSWER_TIMEOUT = 180'000;

void report(call& first, std::string_view sipfrag, std::string_view subscription_state = "terminated") {
    if (message_ptr notify = build_notify_msg(first, "refer", subscription_state, sipfrag)) {
        sip_send_request(phone_of(first), std::move(notify));
    } else {
        LOG("build notify message error!");
    }
}

bool in_conference(const call& c) {
    return c.i_pending == PENDING_CONFERENCE && line_of(c).state == LS_LOCAL_CONF;
}

bool in_conversation(const call& c) {
    return is_current(c) && line_of(c).state == LS_CONNECTED;
}

void restore_media(call& c) {
    if (in_conference(c)) {
        phone_enable_media_conf(phone_of(c), c);
    } else if (in_conversation(c)) {
        phone_enable_media(phone_of(c), c);
    }
}

// The line's pointer that owns the call, or null.
std::unique_ptr<call>* place_of(const call& c) {
    line& ln = line_of(c);
    if (is_current(c)) return &ln.call;
    for (std::unique_ptr<call>& queued : ln.calls.items) {
        if (queued.get() == &c) return &queued;
    }
    return nullptr;
}

// Gives the new call the media that its place on the line asks for.
void start_media(call& c) {
    phone& ph = phone_of(c);
    phone_init_media(ph, c, sdp_source::remote,
                     in_conversation(c) ? channel_start::enabled : channel_start::disabled);
    if (in_conference(c)) {
        phone_enable_media_conf(ph, c);
    } else if (!is_current(c)) {
        call_reinvite(c, REINVITE_HOLD);
    }
}

void present(call& c) {
    line& ln = line_of(c);
    // In mode 4, LNE_RETRIEVE during a conversation would end the call.
    if (is_current(c) && !in_conversation(c)) line_change_state(ln, LNE_RETRIEVE);
    line_refresh_queue(ln);
}

}  // namespace

int phone_transfer_invite(phone& ph, line& ln, std::string_view refer_to) {
    call* first = ln.call.get();
    if (!first || first->phase != call_phase::established) return -1;
    if (phone_search_ct_session_by_call(ph, *first)) return -1;
    const from_ptr target = parse_target(refer_to, ph.s_server.empty() ? first->alias->s_proxy : ph.s_server);
    if (!target) return -1;
    if (const auto replaces = find_param(target->url->url_headers, "Replaces")) {
        LOG("Replaces:%.*s", SV_ARG(*replaces));
    }

    std::unique_ptr<call> second = call_create(ln);
    LOG("create call addr:%p", second.get());
    call_use_number(*second, *first->contact);
    phone_disable_media(ph, *first);
    if (call_invite(*second, *target) != 0) {
        restore_media(*first);
        return -1;
    }

    ct_session& session =
        klist_push(ln.ct_sessions, std::make_unique<ct_session>(ln, CT_ROLE_TRANSFEREE, CT_CONNECTING));
    session.first_call = first;
    session.second_call = &klist_push_back(session.calls, std::move(second));
    ct_session_set_deadline(session, TARGET_ANSWER_TIMEOUT);
    return 0;
}

// The transferor learns at once that the target is being called, so that it does not give up on a target that
// rings for long (RFC 3515 section 2.4.4).
void ct_session_report_trying(call& first) {
    report(first, "SIP/2.0 100 Trying\r\n", "active");
}

void ct_session_call_ended(call& c) {
    for (ct_session& session : line_of(c).ct_sessions) {
        if (session.role == CT_ROLE_TRANSFEREE && session.first_call == &c) {
            ct_session_raise(session, CT_EV_FIRST_CALL_END);
        }
    }
}

int on_ct_connecting_remote_busy(ct_session& session) {
    LOG_CHECKPOINT();
    ct_session_end_second_call(session);
    if (call* first = session.first_call) {
        report(*first, "SIP/2.0 480 Remote Busy\r\n");
        restore_media(*first);
    }
    session.first_call = nullptr;
    return 0;
}

int on_ct_connecting_first_call_end(ct_session& session) {
    LOG_CHECKPOINT();
    ct_session_end_second_call(session);
    return 0;
}

int on_ct_remote_ringing_remote_answer(ct_session& session) {
    LOG_CHECKPOINT();
    std::unique_ptr<call>* place = session.first_call ? place_of(*session.first_call) : nullptr;
    if (!place || !session.second_call) return on_ct_connecting_remote_busy(session);

    call& first = *session.first_call;
    call& second = *session.second_call;
    phone& ph = phone_of(session);
    report(first, "SIP/2.0 200 OK\r\n");
    if (phone_ack(ph, second) != 0) LOG("phone ack error!");

    phone_disable_media(ph, first);  // a retrieve may have switched it on again
    second.i_pending = first.i_pending;
    if (line& ln = line_of(session); ln.transferee == &first) ln.transferee = &second;
    klist_push_back(session.calls, std::exchange(*place, klist_remove_get(session.calls, &second)));
    session.second_call = nullptr;

    call_start(second);
    start_media(second);
    present(second);
    return 0;
}

}  // namespace qnz
