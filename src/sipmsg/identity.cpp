#include "sipmsg/identity.h"

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "phone/call.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr size_t MAX_IDENTITY = 127;

std::optional<std::string> identity_header(const osip_message_t& msg, std::string_view name) {
    const auto value = header_value(msg, name);
    if (!value) return std::nullopt;
    return one_line(value->substr(0, MAX_IDENTITY));
}

// From behind `opening` up to `closing` or the end.
std::optional<std::string_view> text_between(std::string_view text, std::string_view opening, char closing) {
    const size_t start = text.find(opening);
    if (start == std::string_view::npos) return std::nullopt;
    return text_before(text.substr(start + opening.size()), closing);
}

}  // namespace

void get_remote_party_id(const osip_message_t& msg, call& c) {
    c.s_rpid.reset();
    const std::string value = identity_header(msg, "Remote-Party-ID").value_or("");
    if (const auto name = text_between(value, "\"", '"')) {
        c.s_rpid = trim_left(*name);
        LOG("Remote-Party-ID=%s", c.s_rpid->c_str());
    }
}

void get_p_asserted_identity(const osip_message_t& msg, call& c) {
    const auto value = identity_header(msg, "P-Asserted-Identity");
    if (!value) return;
    c.s_pai_display = text_between(*value, "\"", '"');
    c.s_pai_user.reset();
    if (const auto user = text_between(*value, "<sip:", '@')) {
        c.s_pai_user = trim_left(*user);
        LOG("P-Asserted-Identify=%s", c.s_pai_user->c_str());
    }
}

void get_vos_key(const osip_message_t& msg, call& c) {
    if (!gi_vos_crypt) return;
    c.vos_ref = static_cast<unsigned char>(call_id_text(msg)[0]);
    LOG("vos_key=%d", c.vos_ref);
}

void get_remote_party_outband_dtmf_type(const osip_message_t& msg, call& c) {
    const auto* second = item_at<osip_accept_t>(msg.accepts, 1);
    if (!second) return;
    if (iequals(to_text(second), "application/dtmf-relay")) c.i_dtmf_type = DTMF_INFO_TEXT;
    line_ui_cmd(line_of(c), "T_OB_DTMF 1");
}

int get_sdp(const osip_message_t& msg, sdp_ptr& sdp) {
    const auto body = sdp_body_of(msg);
    if (!body) {
        LOG("%s", body_of(msg) ? "no sdp in message!" : "no body in message!");
        return 1;
    }
    sdp = parse_sdp(*body);
    if (!sdp) {
        LOG("sdp errror!");
        return -1;
    }
    LOG("%s", to_text(sdp.get()).c_str());
    return 0;
}

}  // namespace qnz
