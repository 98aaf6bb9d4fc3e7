#include "osipparser2/known_headers.h"

#include <algorithm>

namespace qnz {
namespace {

constexpr known_header KNOWN_HEADERS[] = {
    {"accept", osip_message_set_accept},
    {"accept-encoding", osip_message_set_accept_encoding},
    {"accept-language", osip_message_set_accept_language},
    {"alert-info", osip_message_set_alert_info, true},
    {"allow", osip_message_set_allow},
    {"authorization", osip_message_set_authorization},
    {"c", osip_message_set_content_type},
    {"call-id", osip_message_set_call_id},
    {"call-info", osip_message_set_call_info, true},
    {"contact", osip_message_set_contact},
    {"content-encoding", osip_message_set_content_encoding},
    {"content-length", osip_message_set_content_length},
    {"content-type", osip_message_set_content_type},
    {"cseq", osip_message_set_cseq},
    {"e", osip_message_set_content_encoding},
    {"error-info", osip_message_set_error_info, true},
    {"f", osip_message_set_from},
    {"from", osip_message_set_from},
    {"i", osip_message_set_call_id},
    {"l", osip_message_set_content_length},
    {"m", osip_message_set_contact},
    {"mime-version", osip_message_set_mime_version},
    {"proxy-authenticate", osip_message_set_proxy_authenticate},
    {"proxy-authorization", osip_message_set_proxy_authorization},
    {"record-route", osip_message_set_record_route},
    {"route", osip_message_set_route},
    {"t", osip_message_set_to},
    {"to", osip_message_set_to},
    {"v", osip_message_set_via},
    {"via", osip_message_set_via},
    {"www-authenticate", osip_message_set_www_authenticate},
};

constexpr std::string_view WHOLE_NAMES[] = {"date", "to", "from", "cseq", "proxy-authenticate"};

constexpr std::string_view WHOLE_PREFIXES[] = {
    "organization",
    "call-id",
    "subject",
    "user-agent",
    "server",
    "www-authenticate",
    "authentication-info",
    "proxy-authorization",
    "proxy-authentication-info",
    "expires",
    "authorization",
};

}  // namespace

const known_header* find_known_header(std::string_view name) {
    const auto* found = std::ranges::find(KNOWN_HEADERS, name, &known_header::name);
    return found == std::end(KNOWN_HEADERS) ? nullptr : found;
}

bool is_kept_whole(std::string_view name) {
    return std::ranges::count(WHOLE_NAMES, name) > 0 ||
           std::ranges::any_of(WHOLE_PREFIXES, [&](auto prefix) { return name.starts_with(prefix); });
}

}  // namespace qnz
