// From SIP text to a message: the start line, the cutting of headers and of their comma-separated values,
// and the bodies. Single headers are left to the parser library, whose own functions of these names take
// pointers and are never called.
#pragma once

#include <string_view>

#include "osipparser2/handles.h"

namespace qnz {

// Fills an empty message. A faulty body is left out and still gives 0. After -1 the message keeps what was
// read so far: a bare status line (message/sipfrag), even without a line end, leaves its status code.
int osip_message_parse(osip_message_t& msg, std::string_view text);

// The strict form: prints nothing, fails on a faulty body, and takes only SDP without a Content-Length.
int osip_message_parse2(osip_message_t& msg, std::string_view text);

// Whether the Content-Length of a message parsed from `text` is a length that the text holds behind its
// headers (RFC 3261 section 18.3). A message without one fits.
bool osip_message_length_fits(const osip_message_t& msg, std::string_view text);

// Appends a body, or fills one, with exactly these bytes.
int osip_message_set_body2(osip_message_t& msg, std::string_view bytes);
int osip_body_parse2(osip_body_t& body, std::string_view bytes);

// Notes the source of a request in its top Via (RFC 3261 section 18.2.1, RFC 3581).
int osip_message_fix_last_via_header(osip_message_t& request, std::string_view source_ip, int source_port);

// Null for an unknown code.
const char* osip_message_get_reason(int status_code);

}  // namespace qnz
