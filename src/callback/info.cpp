// INFO in a call: key presses, and a softswitch's call-waiting texts.

#include "callback/handlers.h"
#include "callback/incoming.h"
#include "core/bytes.h"
#include "core/log.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

// By event code (RFC 2833 section 3.10).
constexpr std::string_view EVENT_KEYS = "0123456789*#ABCD";

// Empty when the line means nothing to the handset.
std::string ui_text_for(std::string_view text) {
    auto value_after = [&](char separator) { return one_line(trim_left(text_after(text, separator))); };
    if (istarts_with(text, "signal") && !value_after('=').empty()) return "DTMF " + value_after('=');
    if (istarts_with(text, "calling-number") && !value_after(':').empty()) {
        return format("SCRI %s pending", value_after(':').c_str());
    }
    return istarts_with(text, "stop CallWaitingTone") ? "SCRI" : "";
}

void parse_sip_body(std::string_view body, line& ln) {
    LOG("have body:%.*s", SV_ARG(body));
    while (!body.empty()) {
        if (const std::string text = ui_text_for(next_body_line(body)); !text.empty()) {
            return line_ui_cmd(ln, text);
        }
    }
}

void report_telephone_event(std::string_view payload, line& ln) {
    LOG("should generate DTMF!");
    byte_reader reader(payload);
    const size_t event = reader.u8();
    reader.take(3);  // volume and duration
    if (reader.ok() && event < EVENT_KEYS.size()) line_ui_cmd(ln, format("DTMF %c", EVENT_KEYS[event]));
}

}  // namespace

void nist_info_received(int /*type*/, osip_transaction_t& tr, osip_message_t& request) {
    const phone& ph = phone_of(tr);
    const call* c = phone_search_call_by_dialog_uas(ph, request);
    // A call that a transfer holds is still in its dialog (RFC 3261 section 12.2.2), though its line no
    // longer hears of it.
    answer(tr, c || search_call_by_dialog_uas(ph, request) ? 200 : 481);
    const std::optional<std::string_view> body = body_of(request);
    if (!c || !body) return;
    if (content_type_is(request, "audio", "telephone-event")) {
        report_telephone_event(*body, line_of(*c));
    } else {
        parse_sip_body(*body, line_of(*c));
    }
}

}  // namespace qnz
