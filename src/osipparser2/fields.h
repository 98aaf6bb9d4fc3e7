// The fields of a SIP message. Anything from the wire may be missing: these accessors take null for any part
// of a message and give an empty view or null for what is not there. A view lives as long as its field.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "osipparser2/handles.h"

namespace qnz {

bool is_request(const osip_message_t& msg);
std::string_view sip_method(const osip_message_t& msg);  // empty for a response
std::string_view reason_phrase(const osip_message_t& msg);
std::string_view cseq_method(const osip_message_t& msg);
std::string_view cseq_number_text(const osip_message_t& msg);
int cseq_number(const osip_message_t& msg);           // 0 when missing
std::string call_id_text(const osip_message_t& msg);  // "number@host", or the number alone

// Via, From, To, Call-ID and CSeq (RFC 3261 section 8.1.1).
bool has_mandatory_headers(const osip_message_t& msg);

osip_via_t* top_via(const osip_message_t& msg);
osip_contact_t* first_contact(const osip_message_t& msg);
std::string_view via_branch(const osip_via_t* via);

// The Contact "*" has no URI and a tel: URI has no user or host. A user part is unescaped, so it may hold
// any byte but zero, CR and LF included.
osip_uri_t* uri_of(const osip_from_t* address);
std::string_view uri_user(const osip_uri_t* uri);
std::string_view uri_host(const osip_uri_t* uri);
std::string_view uri_port(const osip_uri_t* uri);
std::string_view uri_user(const osip_from_t* address);
std::string_view uri_host(const osip_from_t* address);
std::string_view uri_port(const osip_from_t* address);

std::string_view display_name(const osip_from_t* address);  // as written, quotes included
std::string_view tag_of(const osip_from_t* address);
void set_tag(osip_from_t& address, std::string_view tag);

// Parameters of a header or URI, named without regard to case. One without a value gives an empty view.
std::optional<std::string_view> find_param(const osip_list_t& params, std::string_view name);
// Replaces the value or appends the parameter; an empty value leaves the bare name.
void set_param(osip_list_t& params, std::string_view name, std::string_view value);
void remove_param(osip_list_t& params, std::string_view name);

// Extension headers: those that have no field of their own in osip_message_t. Names ignore case.
std::optional<std::string_view> header_value(const osip_message_t& msg, std::string_view name);
int header_count(const osip_message_t& msg, std::string_view name);
void remove_header(osip_message_t& msg, std::string_view name);

// Adds any header: one with a field of its own ("Via", "Contact", "Allow"...) is parsed into that field, and
// may be refused (-1); every other is appended to the extension headers as it stands.
int add_header(osip_message_t& msg, std::string_view name, std::string_view value);

// The first body, with any zero bytes it holds.
std::optional<std::string_view> body_of(const osip_message_t& msg);
bool content_type_is(const osip_message_t& msg, std::string_view type, std::string_view subtype);
// The session description: the body of that type, or the first part of that type in a multipart body.
std::optional<std::string_view> sdp_body_of(const osip_message_t& msg);
// Whether a Content-Encoding names anything but the body as it stands (RFC 3261 section 20.12).
bool content_is_encoded(const osip_message_t& msg);
// Replaces the bodies and the Content-Type; -1 when the type is malformed.
int set_body(osip_message_t& msg, std::string_view content_type, std::string_view bytes);

}  // namespace qnz
