// Builders of the requests inside a call's dialog, all from the call's own account and number. Each gives
// null after logging why.
#pragma once

#include <optional>
#include <string_view>

#include "osip2/dialog.h"
#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// Without a body. The first is for the line's current call and names the caller-identity override.
message_ptr build_reinvite_msg(line& ln);
message_ptr build_reinvite_msg2(call& c);

// A `server` that is not empty takes the place of the peer.
message_ptr build_refer_msg(call& c, const osip_to_t& refer_to, std::string_view server);
message_ptr build_bye_msg(call& c);
message_ptr build_ack_msg(call& c);
message_ptr build_cancel_msg(const call& c);
message_ptr build_notify_msg(call& c, std::string_view event, std::string_view subscription_state,
                             std::optional<std::string_view> sipfrag);
// Without a body.
message_ptr build_info_msg(line& ln, std::string_view content_type = "application/dtmf-relay");

// Takes over the To tag of a 2xx, which may come from another branch than the early dialog.
void sipmsg_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& response);

}  // namespace qnz
