#include "sipmsg/helpers.h"

#include "core/random.h"
#include "core/syscfg.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "phone/phone.h"

namespace qnz {
namespace {

constexpr int MAX_ZONE_HOURS = 24;

constexpr struct {
    int code;
    const char* phrase;
} g_reason_map[] = {
    {100, "Trying"},
    {180, "Ringing"},
    {183, "Ringing"},
    {200, "OK"},
    {202, "Accepted"},
    {302, "Moved Temporarily"},
    {400, "Bad Request"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {408, "Request Timeout"},
    {415, "Unsupported Media Type"},
    {420, "Bad Extension"},
    {480, "Temporarily Unavailable"},
    {481, "Call/Transaction Does Not Exist"},
    {486, "Busy Here"},
    {487, "Request Terminated"},
    {606, "Not Acceptable"},
};

}  // namespace

int get_timezone() {
    std::string_view zone = view_of(getsyscfg("TZ"));
    if (zone.starts_with("GMT")) zone.remove_prefix(3);
    if (!zone.starts_with('+') && !zone.starts_with('-')) return 0;
    const int hours = to_int(zone.substr(1));
    if (hours < -MAX_ZONE_HOURS || hours > MAX_ZONE_HOURS) return 0;
    return zone.starts_with('-') ? -hours : hours;
}

std::string date_text(const tm& local) {
    char text[64];
    return {text, strftime(text, sizeof text, "%a,  %d  %b  %Y  %H:%M:%S GMT", &local)};
}

const char* get_reason(int code) {
    for (const auto& row : g_reason_map) {
        if (row.code == code) return row.phrase;
    }
    return "Unknown";
}

std::string osip_call_id_new_random() {
    return std::to_string(random_u32());
}

void ensure_to_tag(osip_message_t& response) {
    if (response.to && tag_of(response.to).empty()) set_tag(*response.to, osip_call_id_new_random());
}

void vias_copy(const osip_message_t& request, osip_message_t& response) {
    list_append_clones<osip_via_t>(response.vias, request.vias);
}

void record_routes_copy(const osip_message_t& request, osip_message_t& response) {
    list_append_clones<osip_record_route_t>(response.record_routes, request.record_routes);
}

std::string unq(std::string_view text) {
    if (text.find('"') == std::string_view::npos) return std::string(text);
    return std::string(text_before(text_after(text, '"'), '"'));
}

std::string get_client_ip(const phone& ph) {
    return std::string(text_before(ph.s_public_addr, ':'));
}

void call_id_set_host(osip_call_id_t& call_id, const phone& ph) {
    set_field(call_id.host, get_client_ip(ph));
}

void set_sdp_body(osip_message_t& msg, const sdp_message_t* sdp) {
    const std::string text = to_text(sdp);
    if (!text.empty()) set_body(msg, "application/sdp", text);
}

int set_replaces_header(const osip_message_t& from, osip_message_t& to) {
    const auto replaces = header_value(from, "Replaces");
    if (!replaces) return -1;
    remove_header(to, "Replaces");
    return add_header(to, "Replaces", *replaces);
}

}  // namespace qnz
