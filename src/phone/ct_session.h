// The record of a call transfer, which ties the transferred call to the call with the target.
#pragma once

#include "core/klist.h"
#include "core/state.h"
#include "phone/call.h"

namespace qnz {

enum ct_role { CT_ROLE_TRANSFEROR = 0, CT_ROLE_TRANSFEREE = 1 };

enum ct_state {
    CT_FINISHED = 1,
    CT_WAITING_REFER_RESPONSE = 2,
    CT_WAITING_NOTIFY = 3,
    CT_REMOTE_RINGING = 5,
    CT_CONNECTING = 6,
};

enum ct_event {
    CT_EV_REFER_SUCCESS = 0,
    CT_EV_REFER_FAILED = 1,
    CT_EV_REMOTE_RINGING = 2,
    CT_EV_REMOTE_BUSY = 3,
    CT_EV_REMOTE_ANSWER = 4,
    CT_EV_FIRST_CALL_END = 5,
    CT_EV_SECOND_CALL_END = 6,
    CT_EV_NOTIFY_SUCCESS = 7,
    CT_EV_NOTIFY_FAILED = 8,
};

struct ct_session : obj_header {
    static constexpr std::string_view type_name = "ct_session";
    ct_session(line& owner, ct_role session_role, ct_state first_state);

    ct_role role;
    ct_state state;
    int i_auth_count = 0;        // challenges to the REFER
    weak_ref<call> first_call;   // the call in which the REFER travels
    weak_ref<call> second_call;  // the call with the target, if any
    klist<call> calls;           // those of the two that the line does not own
};

line& line_of(const ct_session& session);

int ct_session_cmp_common(const ct_session& session, const ct_session& key);
int ct_session_cmp_trans(const ct_session& session, const osip_transaction_t& tr);
int ct_session_cmp_dialog_uac(const ct_session& session, const osip_message_t& response);
int ct_session_cmp_dialog_uas(const ct_session& session, const osip_message_t& request);
int ct_session_cmp_call(const ct_session& session, const call& c);

// Which of the session's calls a request from the other side belongs to: the first or the second call
// whose dialog it names, or null.
call* ct_session_call_of(const ct_session& session, const osip_message_t& request);

}  // namespace qnz
