// What a 200 says about time: how long a binding or subscription lasts, and what time it is.
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "callback/account_answers.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/phone.h"

namespace qnz {
namespace {

constexpr msec SHORTEST_REFRESH = 1000;
constexpr msec NOTHING_GRANTED_DELAY = 5000;

std::string_view port_or_default(std::string_view port) {
    return port.empty() ? "5060" : port;
}

// Only the port is compared, because a NAT on the way may have changed the rest.
std::optional<std::string_view> expires_of_our_contact(const phone& ph, const osip_message_t& response) {
    const std::string_view our_port = port_or_default(text_after(ph.s_public_addr, ':'));
    for (const osip_contact_t& binding : items<osip_contact_t>(response.contacts)) {
        if (port_or_default(uri_port(&binding)) == our_port) return find_param(binding.gen_params, "expires");
    }
    return std::nullopt;
}

// A Date is always in GMT (RFC 3261 section 20.17), and mktime() reads it in the process's zone.
void set_tz() {
    static bool tz_set_once = false;
    if (tz_set_once) return;
    tz_set_once = true;
    setenv("TZ", "GMT+0", 1);
    tzset();
}

}  // namespace

int get_expires_in_response(const phone& ph, const osip_message_t& response, int requested) {
    auto text = header_value(response, "expires");
    if (!text) text = expires_of_our_contact(ph, response);
    if (!text) return -1;
    const int granted = to_int(*text);
    LOG("expires: %d", granted);
    return gi_exp_mode ? std::min(granted, requested) : granted;
}

msec refresh_delay(int expires, int percent) {
    if (expires < 1) return NOTHING_GRANTED_DELAY;
    return std::max(seconds_to_msec(expires) * percent / 100, SHORTEST_REFRESH);
}

void set_clock_from_date(const osip_message_t& response) {
    const std::string date(header_value(response, "Date").value_or(""));
    tm fields{};
    if (!strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S", &fields)) return;
    LOG("date: %s", date.c_str());
    set_tz();
    if (const time_t now = mktime(&fields); now >= 0) clock_set_wall(now);
}

}  // namespace qnz
