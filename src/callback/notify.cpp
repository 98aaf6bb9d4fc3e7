// NOTIFY: waiting messages (RFC 3842) and the progress of a transfer (RFC 3515).
#include <ctime>
#include <optional>

#include "callback/handlers.h"
#include "callback/incoming.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_parse.h"
#include "phone/app.h"
#include "signalling/session.h"
#include "sipmsg/helpers.h"
#include "sipmsg/responses.h"
#include "sipmsg/send.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

enum class notify_event { other = -1, refer = 1, message_summary = 2 };

notify_event get_header_byname(const osip_message_t& msg, std::string_view name) {
    const std::string_view event = trim(text_before(header_value(msg, name).value_or(""), ';'));
    if (iequals(event, "refer")) return notify_event::refer;
    return iequals(event, "message-summary") ? notify_event::message_summary : notify_event::other;
}

struct message_summary {
    std::optional<bool> waiting;
    int count = -1;  // of new messages; negative when the summary does not say
};

std::optional<message_summary> parse_summary(std::string_view body) {
    message_summary summary;
    for (body = trim_left(body); !body.empty();) {
        const std::string_view text = next_body_line(body);
        const std::string_view value = trim_left(text_after(text, ':'));
        if (istarts_with(text, "Messages-Waiting")) {
            if (text.find(':') == std::string_view::npos) return std::nullopt;
            summary.waiting = istarts_with(value, "yes");
        } else if (istarts_with(text, "Voice-Message") || istarts_with(text, "Voicemail")) {
            LOG_CHECKPOINT();
            if (value.find('/') == std::string_view::npos) return std::nullopt;
            summary.count = to_int(value);
            break;
        }
    }
    return summary;
}

// Empty when there is nothing to tell.
std::string ui_text_for(const message_summary& summary, const phone& ph) {
    if (summary.count > 0) return ph.i_mwi ? format("MWI%d", summary.count) : "";
    if (summary.count == 0) return "MWI";
    if (!summary.waiting) return "";
    return *summary.waiting ? "MWI1" : "MWI";
}

void process_notify_for_message_summary(const phone& ph, const osip_message_t& notify) {
    const std::optional<std::string_view> body = body_of(notify);
    if (!body) LOG("no body!");
    const std::optional<message_summary> summary = body ? parse_summary(*body) : std::nullopt;
    if (!summary) return;
    LOG("msg count: %d", summary->count);

    const group* grp = addressed_group(ph, notify);
    const std::string text = ui_text_for(*summary, ph);
    if (!grp || gi_old_ui != UI_DIALECT_DEFAULT || text.empty()) return;
    const alias& acc = *phone_search_alias_by_user(ph, uri_user(notify.req_uri));
    line_ui_cmd(*grp->lines.begin(), gi_mul_svr ? format("LINE%d %s", acc.i_id - 1, text.c_str()) : text);
}

void answer_with_date(osip_transaction_t& tr, const osip_message_t& notify) {
    message_ptr response = build_response_msg(notify, phone_of(tr), 200);
    if (!response) return;
    const auto now = static_cast<time_t>(clock_wall());
    tm local{};
    localtime_r(&now, &local);
    add_header(*response, "Date", date_text(local));
    sip_send_response(tr, std::move(response));
}

int sipfrag_status(std::string_view body) {
    const message_ptr fragment = new_message();
    osip_message_parse(*fragment, body);
    return fragment->status_code;
}

void process_notify_for_refer(const phone& ph, const osip_message_t& notify) {
    LOG("event is refer");
    ct_session* session = phone_search_ct_session_by_dialog_uas(ph, notify);
    if (!session) {
        LOG("no transfer session found!");
        return;
    }
    const call* first = session->first_call;
    if (session->role != CT_ROLE_TRANSFEROR || !first || ct_session_call_of(*session, notify) != first)
        return;
    LOG("NOTIFY method match dialog!");

    const std::optional<std::string_view> body = body_of(notify);
    if (!body) LOG("no body!");
    const int status = body ? sipfrag_status(*body) : 0;
    if (status >= 300) {
        LOG("status code is 4xx! transfer failed!");
        ct_session_raise(*session, CT_EV_NOTIFY_FAILED);
    } else if (status >= 200) {
        LOG("status code is 200! transfer success!");
        ct_session_raise(*session, CT_EV_NOTIFY_SUCCESS);
    }
}

}  // namespace

void nist_notify_received(int /*type*/, osip_transaction_t& tr, osip_message_t& request) {
    const notify_event event = get_header_byname(request, "event");
    if (event == notify_event::message_summary) {
        answer_with_date(tr, request);
        process_notify_for_message_summary(phone_of(tr), request);
    } else if (event == notify_event::refer) {
        // The report of a transfer comes in the dialog of our REFER, so one without our tag is in none.
        if (tag_of(request.to).empty()) {
            answer(tr, 481);
            return;
        }
        answer_with_tag(tr, 200);
        process_notify_for_refer(phone_of(tr), request);
    }
}

}  // namespace qnz
