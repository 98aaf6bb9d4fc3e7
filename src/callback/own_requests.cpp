#include "callback/own_requests.h"

#include "core/log.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "signalling/calls.h"
#include "signalling/session.h"

namespace qnz {
namespace {

template <class Predicate>
call* search_line(const line& ln, Predicate matches) {
    if (ln.call && matches(*ln.call)) return ln.call.get();
    for (const ct_session& session : ln.ct_sessions) {
        if (call* c = klist_search(session.calls, matches)) return c;
    }
    return klist_search(ln.calls, matches);
}

}  // namespace

call* find_call(const osip_transaction_t& tr, weak_ref<osip_transaction_t> call::*field) {
    for (const group& grp : phone_of(tr).groups) {
        for (const line& ln : grp.lines) {
            if (call* found = search_line(ln, [&](const call& c) { return c.*field == &tr; })) return found;
        }
    }
    return nullptr;
}

ct_session* session_calling(const call& c) {
    return klist_search(line_of(c).ct_sessions,
                        [&](const ct_session& session) { return session.second_call == &c; });
}

void invite_failed(call& c, int status) {
    const weak_ref<call> failed = &c;
    call_hang_up(c);
    if (ct_session* session = session_calling(c)) {
        ct_session_raise(*session, CT_EV_REMOTE_BUSY);
    } else if (is_current(c)) {
        line_of(c).fail_status = status;
        end_broken_call(c, LNE_REMOTE_BUSY);
    }
    if (failed) call_take(*failed);
}

void end_broken_call(call& c, line_event event) {
    const weak_ref<call> broken = &c;
    line& ln = line_of(c);
    const bool current = is_current(c);
    phone_close_media(phone_of(c), c);
    call_hang_up(c);

    if (current) line_change_state(ln, line_takes_event(ln, event) ? event : LNE_CALL_END);
    // In this state the line's handler looks for the ended call in the queue.
    if (!current && ln.state != LS_HOLDING) call_take(c);
    if (!current) line_change_state(ln, LNE_REFRESH);
    if (broken) call_take(*broken);
}

sdp_ptr sdp_in_answer(const osip_message_t& response) {
    const std::optional<std::string_view> body = body_of(response);
    if (!body) {
        LOG("no body");
        return nullptr;
    }
    LOG("%.*s", SV_ARG(*body));
    sdp_ptr sdp = parse_sdp(*body);
    if (!sdp) LOG("parse sdp message error!");
    return sdp;
}

}  // namespace qnz
