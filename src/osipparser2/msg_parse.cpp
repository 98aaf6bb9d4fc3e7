#include "osipparser2/msg_parse.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/log.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "osipparser2/known_headers.h"
#include "osipparser2/lines.h"
#include "osipparser2/msg_write.h"

#define PARSE_FAILED(text) log_print(log_stream::out, "%s %d: " text "\n", __FILE_NAME__, __LINE__)

namespace qnz {
namespace {

constexpr size_t npos = std::string_view::npos;

// The library walks a list to append to it, so a datagram full of tiny headers, values or parameters would
// stall the daemon for seconds. Real messages stay far below these limits.
constexpr size_t MAX_LIST_ITEMS = 1024;
constexpr int MAX_BODY_PARTS = 32;
constexpr size_t MAX_PART_LIST_ITEMS = 64;

size_t count_list_items(std::string_view line) {
    return 1 + std::ranges::count_if(line, [](char c) { return c == ',' || c == ';' || c == '&'; });
}

// The library takes terminated texts, so whatever followed a zero byte would be lost without notice.
bool has_zero_byte(std::string_view text) {
    return text.find('\0') != npos;
}

bool starts_with_number(std::string_view text) {
    text = trim_left(text);
    if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

bool msg_request_line_parse(osip_message_t& msg, std::string_view line) {
    const size_t method_end = line.find(' ');
    if (method_end == 0 || method_end == npos) return false;
    const size_t uri_end = line.find(' ', method_end + 2);
    if (uri_end == npos || uri_end + 1 == line.size()) return false;
    auto uri = parse_uri(trim(line.substr(method_end, uri_end - method_end)));
    if (!uri) return false;

    set_field(msg.sip_method, line.substr(0, method_end));
    set_field(msg.req_uri, std::move(uri));
    set_field(msg.sip_version, line.substr(uri_end + 1));
    return true;
}

bool msg_status_line_parse(osip_message_t& msg, std::string_view line) {
    const std::string_view version = next_token(line, ' ');
    if (!starts_with_number(line)) return false;
    set_field(msg.sip_version, version);
    msg.status_code = to_int(line);
    set_field(msg.reason_phrase, text_after(line, ' '));
    return true;
}

bool msg_startline_parse(osip_message_t& msg, std::string_view& rest) {
    std::string line;
    next_unfolded_line(rest, line);
    if (count_list_items(line) > MAX_LIST_ITEMS) return false;
    if (line.starts_with("SIP/")) return msg_status_line_parse(msg, line) && !has_zero_byte(line);
    return !has_zero_byte(line) && msg_request_line_parse(msg, line);
}

// Hands each header's trimmed name and untrimmed value to `take`, and leaves `rest` behind the empty line.
template <class Take>
bool for_each_header(std::string_view& rest, size_t max_items, Take take) {
    std::string line;
    size_t list_items = 0;
    while (!starts_with_line_end(rest)) {
        next_unfolded_line(rest, line);
        list_items += count_list_items(line);
        if (list_items > max_items) return false;
        const size_t colon = line.find(':');
        if (rest.empty() || colon == 0 || colon == npos || has_zero_byte(line)) return false;
        if (!take(trim(text_before(line, ':')), text_after(line, ':'))) return false;
    }
    next_line(rest);
    return true;
}

bool msg_set_header_by_name(osip_message_t& msg, const std::string& name, const char* value) {
    if (const known_header* known = find_known_header(name))
        return known->set(&msg, value) >= 0 || known->is_dispensable;
    return osip_message_set_header(&msg, name.c_str(), value) >= 0;
}

size_t closing_quote(std::string_view text, size_t opening) {
    for (size_t pos = opening + 1; pos < text.size(); ++pos) {
        if (text[pos] == '"') return pos;
        if (text[pos] == '\\') ++pos;
    }
    return npos;
}

// The length up to the first comma outside quotes and angle brackets; nothing when a quote has no partner.
std::optional<size_t> first_element_size(std::string_view list) {
    size_t pos = 0;
    for (; pos < list.size() && list[pos] != ','; ++pos) {
        if (list[pos] == '"') {
            pos = closing_quote(list, pos);
            if (pos == npos) return std::nullopt;
        } else if (list[pos] == '<') {
            const size_t end = list.find_first_of("<>\"", pos + 1);
            if (end != npos && list[end] == '>') pos = end;
        } else if (list.substr(pos).starts_with("\\\"")) {
            ++pos;
        }
    }
    return pos;
}

bool msg_handle_multiple_values(osip_message_t& msg, std::string_view written_name, std::string_view value) {
    if (value.empty()) return msg_set_header_by_name(msg, std::string(written_name), nullptr);

    const std::string name = to_lower(written_name);
    const auto set = [&](std::string_view element) {
        return msg_set_header_by_name(msg, name, std::string(trim(element)).c_str());
    };
    value = trim(value);
    if (value.find(',') == npos || is_kept_whole(name)) return set(value);

    // Peers send empty items ("a,,b", a leading or trailing comma), and an unknown header's value need not
    // be a list at all (RFC 4475 section 3.1.1.1): empty items are skipped, and every other one is kept.
    while (const auto size = first_element_size(value)) {
        const std::string_view element = value.substr(0, *size);
        const bool is_empty = trim(element).empty();
        if (*size == value.size()) return is_empty || set(element);
        if (!is_empty && !set(element)) return false;
        value.remove_prefix(*size + 1);
    }
    return false;
}

bool msg_header_parse(osip_message_t& msg, std::string_view& rest) {
    return !starts_with_line_end(rest) && for_each_header(rest, MAX_LIST_ITEMS, [&](auto name, auto value) {
        return msg_handle_multiple_values(msg, name, value);
    });
}

void default_content_length(osip_message_t& msg, size_t length) {
    if (!msg.content_length) osip_message_set_content_length(&msg, std::to_string(length).c_str());
}

bool single_body_parse(osip_message_t& msg, std::string_view text) {
    default_content_length(msg, text.size());
    const int length = to_int(view_of(msg.content_length ? msg.content_length->value : nullptr));
    if (length < 0 || static_cast<size_t>(length) > text.size()) return false;
    if (length > 0) osip_message_set_body2(msg, text.substr(0, length));
    return true;
}

bool set_part_header(osip_body_t& part, std::string_view name, std::string_view value) {
    const std::string text(trim(value));
    if (!iequals(name, "content-type"))
        return osip_body_set_header(&part, std::string(name).c_str(), text.c_str()) == 0;
    return !part.content_type && osip_body_set_contenttype(&part, text.c_str()) == 0;
}

// Not left to the library's MIME reader, which wants a terminated text and trusts its lengths.
bool body_part_parse(osip_message_t& msg, std::string_view text) {
    auto part = osip_new(osip_body_init);
    const auto take = [&](auto name, auto value) { return set_part_header(*part, name, value); };
    if (!for_each_header(text, MAX_PART_LIST_ITEMS, take)) return false;
    osip_body_parse2(*part, text);
    list_append(msg.bodies, std::move(part));
    return true;
}

std::string_view boundary_of(const osip_content_type_t& type) {
    const std::string_view boundary = find_param(type.gen_params, "boundary").value_or("");
    return boundary.starts_with('"') ? text_before(boundary.substr(1), '"') : boundary;
}

bool multipart_body_parse(osip_message_t& msg, std::string_view text) {
    const std::string_view boundary = boundary_of(*msg.content_type);
    const std::string delimiter = std::string("--").append(boundary);
    const auto first = osip_find_next_occurence(delimiter, text);
    if (boundary.empty() || !first) return false;

    text.remove_prefix(*first + delimiter.size());
    do {
        const auto next = osip_find_next_occurence(delimiter, text);
        if (!next || osip_list_size(&msg.bodies) >= MAX_BODY_PARTS) return false;
        std::string_view part = text.substr(0, *next);
        next_line(part);
        if (!body_part_parse(msg, part)) return false;
        text.remove_prefix(*next + delimiter.size());
    } while (!text.starts_with("--"));
    return true;
}

bool msg_osip_body_parse(osip_message_t& msg, std::string_view text, bool only_sdp_without_length) {
    const osip_content_type_t* type = msg.content_type;
    if (!text.empty() && type && type->type && type->subtype) {
        const bool is_multipart = iequals(type->type, "multipart");
        const bool needs_length =
            only_sdp_without_length && !is_multipart && !content_type_is(msg, "application", "sdp");
        if (needs_length && !msg.content_length) return false;
        if (!(is_multipart ? multipart_body_parse(msg, text) : single_body_parse(msg, text))) return false;
    }
    default_content_length(msg, 0);
    return true;
}

}  // namespace

int osip_message_parse(osip_message_t& msg, std::string_view text) {
    if (!msg_startline_parse(msg, text)) {
        PARSE_FAILED("Could not parse start line of message.");
        return -1;
    }
    if (!msg_header_parse(msg, text)) {
        PARSE_FAILED("error in msg_header_parse().");
        return -1;
    }
    if (!msg_osip_body_parse(msg, text, false)) PARSE_FAILED("error in msg_osip_body_parse().");
    return 0;
}

int osip_message_parse2(osip_message_t& msg, std::string_view text) {
    const bool taken =
        msg_startline_parse(msg, text) && msg_header_parse(msg, text) && msg_osip_body_parse(msg, text, true);
    return taken ? 0 : -1;
}

bool osip_message_length_fits(const osip_message_t& msg, std::string_view text) {
    if (!msg.content_length) return true;
    const std::string_view value = trim(view_of(msg.content_length->value));
    size_t length = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) return false;
    // A single body is only taken when it fits, so most messages need no second walk over their headers.
    const bool is_multipart = msg.content_type && iequals(view_of(msg.content_type->type), "multipart");
    if (length == 0 || (!is_multipart && !items<osip_body_t>(msg.bodies).empty())) return true;

    next_line(text);
    while (!text.empty() && !starts_with_line_end(text)) next_line(text);
    next_line(text);
    return length <= text.size();
}

int osip_body_parse2(osip_body_t& body, std::string_view bytes) {
    if (!body.headers) return -1;
    set_field(body.body, bytes);
    body.length = bytes.size();
    return 0;
}

int osip_message_set_body2(osip_message_t& msg, std::string_view bytes) {
    auto body = osip_new(osip_body_init);
    if (osip_body_parse2(*body, bytes) != 0) return -1;
    list_append(msg.bodies, std::move(body));
    osip_message_force_update(msg);
    return 0;
}

int osip_message_fix_last_via_header(osip_message_t& request, std::string_view source_ip, int source_port) {
    if (request.status_code != 0) return 0;
    osip_via_t* via = top_via(request);
    if (!via || !via->host) return -1;

    // A peer that asks for rport is told its source address too, even where its sent-by names it already
    // (RFC 3581 section 4); otherwise only an address that differs is noted (RFC 3261 section 18.2.1).
    const bool asks_rport = find_param(via->via_params, "rport") == "";
    if (asks_rport) set_param(via->via_params, "rport", std::to_string(source_port));
    if (asks_rport || via->host != source_ip) set_param(via->via_params, "received", source_ip);
    osip_message_force_update(request);
    return 0;
}

}  // namespace qnz
