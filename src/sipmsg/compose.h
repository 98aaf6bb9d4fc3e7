// The steps that the message builders share. URIs and names are put together from their parts and never
// parsed from a joined text, so no dialled digit or display name can leave its place.
#pragma once

#include <string>
#include <string_view>

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// RFC 3261 section 25.1.
std::string quoted_string(std::string_view text);

// `host` is a configured text and may have a port. A malformed one gives a URI that cannot be sent.
uri_ptr make_uri(std::string_view user, std::string_view host);
from_ptr make_address(uri_ptr uri, std::string_view display_name = {});

// Counts a CSeq up, and gives the new value.
int next_cseq(int& counter);
// The next number of the call's dialog, which must exist.
int next_dialog_cseq(call& c);

enum class via_form { plain, rport };

// With its method, CSeq, Max-Forwards, Via and User-Agent; the caller addresses it.
message_ptr new_request(const phone& ph, std::string_view method, int cseq, via_form via = via_form::plain);

// The same, with the Request-URI, To, From, Call-ID and Routes of an earlier request.
message_ptr new_request_like(const osip_message_t& earlier, const phone& ph, std::string_view method,
                             int cseq);

void set_call_id(osip_message_t& request, std::string_view number, const phone& ph);
// An extension header that stands before all others.
void prepend_header(osip_message_t& msg, std::string_view name, std::string_view value);
void add_user_agent(osip_message_t& msg, const phone& ph);
// Gives the Contact, for a parameter to be added.
osip_contact_t& add_contact(osip_message_t& msg, std::string_view user, const phone& ph);
void add_mac(osip_message_t& request);
// `gap` is what stands between the name and the URI.
void add_remote_party_id(osip_message_t& invite, std::string_view name, std::string_view gap,
                         std::string_view user, const alias& acc);
void add_subscription_headers(osip_message_t& subscribe, const alias& acc, std::string_view event);

std::string_view domain_of(const alias& acc);

}  // namespace qnz
