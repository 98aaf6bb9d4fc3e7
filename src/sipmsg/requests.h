// Builders of the requests outside a dialog. Each gives null after logging why.
#pragma once

#include <optional>
#include <string_view>

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// `target` replaces the registrar unless it is empty; `from` is that of a challenged REGISTER.
message_ptr build_register_msg(contact& num, std::string_view target, const osip_from_t* from);

// From the call's own account, number and anonymity, without a body. A challenged INVITE passes its Call-ID
// and From again.
message_ptr build_invite_msg(call& c, const osip_to_t& target, const osip_call_id_t* call_id = nullptr,
                             const osip_from_t* from = nullptr);

message_ptr build_subscribe_msg(alias& acc, std::string_view event);
message_ptr build_message_msg(contact& num, std::string_view target, std::string_view text);
message_ptr build_notify_msg2(contact& num, std::string_view target, std::string_view event,
                              std::string_view content_type, std::optional<std::string_view> body);
message_ptr build_options_msg(contact& num);

}  // namespace qnz
