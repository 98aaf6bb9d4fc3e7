// Builders of responses. The caller adds the To tag.
#pragma once

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

message_ptr build_response_msg(const osip_message_t& request, const phone& ph, int code);

// Redirects to the account's forward number.
message_ptr build_3xx_msg(const osip_message_t& request, const alias& acc, int code);

}  // namespace qnz
