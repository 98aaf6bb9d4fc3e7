// A text message for the handset.

#include "callback/incoming.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "sipmsg/helpers.h"
#include "sipmsg/responses.h"
#include "sipmsg/send.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr size_t MAX_MESSAGE_TEXT = 1023;

std::string_view get_mid(const osip_message_t& message) {
    return header_value(message, "Message-ID").value_or("0");
}

// "MSG", with the addressed line's number where the handset knows several.
std::string keyword_for(const osip_message_t& message, const alias& acc) {
    if (gi_mul_svr) return format("MSG#%d", acc.i_id - 1);
    if (!gi_mul_num) return "MSG";
    const contact* num = get_contact_from_received_msg(message, acc);
    LOG("lpst_contact=%p", num);
    return format("MSG#%d", num ? num->i_id + 1 : 1);
}

// The handset shows plain text only. A delivery report or a typing notice is refused rather than shown as
// bytes (RFC 3261 section 8.2.3); a message that does not say what it holds is taken for text.
bool refuse_unshowable(osip_transaction_t& tr, const osip_message_t& message) {
    const bool encoded = content_is_encoded(message);
    if (!encoded && (!message.content_type || content_type_is(message, "text", "plain"))) return false;
    LOG("unsupported message content!");
    message_ptr response = build_response_msg(message, phone_of(tr), 415);
    if (!response) return true;
    ensure_to_tag(*response);
    add_header(*response, "Accept", "text/plain");
    if (encoded) add_header(*response, "Accept-Encoding", "identity");
    sip_send_response(tr, std::move(response));
    return true;
}

}  // namespace

int message_process(osip_transaction_t& tr, const osip_message_t& message) {
    const phone& ph = phone_of(tr);
    const group* grp = addressed_group(ph, message);
    if (!grp) return -1;
    if (refuse_unshowable(tr, message)) return 0;
    const std::optional<std::string_view> body = body_of(message);
    if (!body) return -1;
    LOG("%.*s", SV_ARG(*body));

    const alias& acc = *phone_search_alias_by_user(ph, uri_user(message.req_uri));
    const std::string text =
        format("%s %s %s %.*s", keyword_for(message, acc).c_str(), one_line(uri_user(message.from)).c_str(),
               one_line(get_mid(message)).c_str(), SV_ARG(*body));
    line_ui_cmd(*grp->lines.begin(), text.substr(0, MAX_MESSAGE_TEXT));
    answer_with_tag(tr, 200);
    return 0;
}

}  // namespace qnz
