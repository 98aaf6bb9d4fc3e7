#include "phone/ct_session.h"

#include "core/log.h"
#include "phone/line.h"

namespace qnz {
namespace {

template <class Predicate>
int either_call_cmp(const ct_session& session, Predicate matches) {
    for (const call* c : {session.first_call.get(), session.second_call.get()}) {
        if (c && matches(*c)) return 0;
    }
    return 1;
}

}  // namespace

ct_session::ct_session(line& owner, ct_role session_role, ct_state first_state)
    : obj_header(type_name, &owner), role(session_role), state(first_state) {}

line& line_of(const ct_session& session) {
    return *obj_find_parent<line>(session.parent);
}

int ct_session_cmp_common(const ct_session& session, const ct_session& key) {
    return &session != &key;
}

int ct_session_cmp_trans(const ct_session& session, const osip_transaction_t& tr) {
    return either_call_cmp(session, [&](const call& c) { return c.inv_trans == &tr; });
}

int ct_session_cmp_dialog_uac(const ct_session& session, const osip_message_t& response) {
    return either_call_cmp(session, [&](const call& c) { return call_dialog_uac_cmp(c, response) == 0; });
}

int ct_session_cmp_dialog_uas(const ct_session& session, const osip_message_t& request) {
    LOG_CHECKPOINT();
    return ct_session_call_of(session, request) ? 0 : 1;
}

int ct_session_cmp_call(const ct_session& session, const call& c) {
    return session.first_call != &c && session.second_call != &c;
}

call* ct_session_call_of(const ct_session& session, const osip_message_t& request) {
    LOG("try to match uas in first call");
    if (session.first_call && call_dialog_uas_cmp(*session.first_call, request) == 0)
        return session.first_call;
    LOG("try to match uas in second call");
    if (session.second_call && call_dialog_uas_cmp(*session.second_call, request) == 0)
        return session.second_call;
    return nullptr;
}

}  // namespace qnz
