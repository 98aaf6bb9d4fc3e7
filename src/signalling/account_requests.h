// An account's requests other than REGISTER: the message-summary subscription, OPTIONS keepalives, and the
// texts that the handset sends.
#pragma once

#include <string_view>

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

void group_subscriber(group& grp);
void alias_subscriber(alias& acc);
int alias_subscriber_timer(alias& acc);

int alias_options_timer(alias& acc);
int alias_options_send(contact& num);

// The text is the destination, a line feed and the body.
int alias_message(line& ln, std::string_view text);
// The text is the destination, a blank and the message's identifier.
int alias_notify(line& ln, std::string_view text);

// Answers again, for this request, the challenges that the number last answered.
void alias_message_add_auth(const contact& num, osip_message_t& request);

}  // namespace qnz
