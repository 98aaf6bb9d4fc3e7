// Where messages go: outbound proxies, dialog routes, the next hop, and our own Contact.
#pragma once

#include <string_view>

#include "core/address.h"
#include "osip2/dialog.h"
#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

int set_route_by_alias(osip_message_t& msg, const alias* acc);
int set_route(osip_message_t& msg, const phone& ph, const osip_message_t* request);
int set_route2(osip_message_t& msg, const phone& ph, const osip_message_t& request);

int request_fill_route_from_dialog(osip_message_t& msg, const osip_dialog_t& dialog);
int request_fill_request_uri_from_dialog(const alias* acc, osip_message_t& msg, const osip_dialog_t& dialog);

// Whether a dialled text is an address, with '.' or '*' between its parts.
bool is_ipaddr(std::string_view text);

// Replaces `destination` by the next hop; a response without Route leaves it as it is. A request with a
// strict route is rewritten the first time only.
int sipmsg_get_destination(osip_message_t& msg, host_port& destination);

// The Request-URI that a request carries when it leaves: that of a strict router, when the first Route is one
// and the request has not been rewritten for it yet.
const osip_uri_t* sipmsg_uri_as_sent(const osip_message_t& request);

// For a request whose Request-URI and Routes are those of `earlier`: it takes the same way, and is not
// rewritten for a strict route a second time.
void follow_route_of(const osip_message_t& earlier, osip_message_t& request);

int set_contact(osip_message_t& msg, const group& grp);
void set_contact_by_alias(osip_message_t& msg, const alias& acc);
void set_contact_by_number(osip_message_t& msg, const contact& num);

}  // namespace qnz
