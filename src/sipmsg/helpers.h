// Small routines that the message builders and the handlers share.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

inline constexpr char ALLOWED_METHODS[] =
    "INVITE, ACK, BYE, CANCEL, OPTIONS, NOTIFY, REFER, REGISTER, MESSAGE, INFO, SUBSCRIBE";
// The option tags that we take in a Require and name in a Supported (RFC 3261 section 19.2).
inline constexpr char SUPPORTED_EXTENSIONS[] = "replaces";

// Hours east of GMT, from the store's "TZ".
int get_timezone();
// A local time under the name of GMT, with doubled blanks: the form that servers know us by.
std::string date_text(const tm& local);
const char* get_reason(int code);

// A random decimal number, for Call-IDs and tags.
std::string osip_call_id_new_random();
// Gives the To a random tag unless it has one.
void ensure_to_tag(osip_message_t& response);

void vias_copy(const osip_message_t& request, osip_message_t& response);
void record_routes_copy(const osip_message_t& request, osip_message_t& response);

// What stands behind the first double quote, up to the next; the whole text when it has none.
std::string unq(std::string_view text);

std::string get_client_ip(const phone& ph);
void call_id_set_host(osip_call_id_t& call_id, const phone& ph);

// Makes the description the body; a null one leaves the message without.
void set_sdp_body(osip_message_t& msg, const sdp_message_t* sdp);

// Copies the first Replaces header; -1 when there is none.
int set_replaces_header(const osip_message_t& from, osip_message_t& to);

}  // namespace qnz
