// Keys and the hook flash, signalled during a call.
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "media/media.h"
#include "mg/rfc2833.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_write.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

int send_info(phone& ph, line& ln, std::string_view content_type, std::string_view body) {
    message_ptr request = build_info_msg(ln, content_type);
    if (!request || set_body(*request, content_type, body) != 0) {
        LOG("build info msg error!");
        return -1;
    }
    LOG("\n\tINFO:\n %s", to_text(request.get()).c_str());
    return sip_send_request(ph, std::move(request)) ? 0 : -1;
}

}  // namespace

bool is_dtmf_digits(std::string_view text) {
    return text.find_first_not_of("1234567890*# ") == std::string_view::npos;
}

int phone_dtmf(phone& ph, line& ln) {
    if (!ln.call || ln.number.empty() || !is_dtmf_digits(ln.number)) return -1;
    switch (ln.call->i_dtmf_type != 0 ? ln.call->i_dtmf_type : gi_outband_dtmf_type) {
    case DTMF_RFC2833:
        LOG("send '%c' to mg,payload type=%d", ln.number.front(), ln.call->dtmf_pt);
        return call_send_dtmf_event(*ln.call, ln.number.front());
    case DTMF_INFO_TEXT:
        return dtmf_with_sip_info(ph, ln, std::nullopt);
    case DTMF_INFO_EVENT:
        return dtmf_with_sip_info(ph, ln, "audio/telephone-event");
    default:
        return 0;
    }
}

int dtmf_with_sip_info(phone& ph, line& ln, std::optional<std::string_view> content_type) {
    if (ln.number.empty()) return -1;
    const char key = ln.number.front();
    if (!content_type) {
        return send_info(ph, ln, "application/dtmf-relay", format("Signal=%c\r\nDuration=160\r\n", key));
    }

    std::optional<rfc2833_event> event = rfc2833_create_event(key);
    std::string payload;
    if (!event || rfc2833_fill_buffer(*event, payload) < 0) return -1;
    LOG("%x %x %x %x", payload[0] & 0xff, payload[1] & 0xff, payload[2] & 0xff, payload[3] & 0xff);
    return send_info(ph, ln, *content_type, payload);
}

int phone_flashhook(phone& ph, line& ln) {
    return send_info(ph, ln, "application/broadsoft", "event flashhook\r\n");
}

}  // namespace qnz
