// From a message to SIP text: the headers in one fixed order and a Content-Length counted from the bodies.
// In the start line and the headers any control character but tab becomes a blank: no value can add a line.
// Nothing is written for a message without From or To, or with an incomplete start line or header.
// The osip_message_get_...() accessors of the start line are the parser library's.
#pragma once

#include <optional>
#include <string>

#include "osipparser2/handles.h"

namespace qnz {

constexpr const char* osip_protocol_version = "SIP/2.0";

// The values of osip_message_t::message_property.
constexpr int MESSAGE_TEXT_CURRENT = 1;
constexpr int MESSAGE_TEXT_STALE = 2;

// These keep the text in the message and give it again until a setter changes the message. After editing
// a field of a message that was already written, call osip_message_force_update().
std::optional<std::string> osip_message_to_str(osip_message_t& msg);
std::optional<std::string> osip_message_to_str_route(osip_message_t& msg, bool no_route);

// For a message whose body is a 4-byte RFC 2833 event. Always written afresh.
std::optional<std::string> osip_message_to_str2(osip_message_t& msg);
std::optional<std::string> osip_message_to_str2_route(osip_message_t& msg, bool no_route);

// The message as it is now, whatever is cached; empty when it is null or cannot be written.
std::string to_text(const osip_message_t* msg);

inline void osip_message_force_update(osip_message_t& msg) {
    msg.message_property = MESSAGE_TEXT_STALE;
}

}  // namespace qnz
