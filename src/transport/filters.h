// What a received datagram must pass on its way to the transaction layer. Each filter says whether it has
// dealt with the datagram, which then goes no further.
#pragma once

#include <string>

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// Turns the spam filter off when its expression does not compile.
void transport_spam_compile();
bool transport_spam_filter(const std::string& text);

bool transport_stun_filter(phone& ph, std::string_view data);

// An ACK ends the repetition of our answer, and may also start the call's media.
bool transport_resend_filter(phone& ph, const osip_message_t& msg);

// Acknowledges a repeated 2xx again, and absorbs the repetition of an answered INVITE.
bool transport_rerecv_filter(phone& ph, const osip_message_t& msg);

}  // namespace qnz
