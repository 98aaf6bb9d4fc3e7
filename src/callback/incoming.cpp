/*
 * Answers what peers send and finds the group, call or subscription that a request belongs to. A
 * request with a To tag is first checked by refuse_unknown_dialog, so the handlers behind it see
 * only tags that are known, or a BYE that gi_pmode lets through. The handlers then answer by
 * themselves or pass the request on, and turn the refusal they get back into a response.
 */
#include "callback/incoming.h"

#include <algorithm>

#include "callback/handlers.h"
#include "core/log.h"
#include "core/settings.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "sipmsg/helpers.h"
#include "sipmsg/responses.h"
#include "sipmsg/route.h"
#include "sipmsg/send.h"

namespace qnz {

int answer(osip_transaction_t& tr, int status) {
    return sip_send_response(tr, build_response_msg(*tr.orig_request, phone_of(tr), status));
}

// If no response can be built, the null pointer still goes to sip_send_response, and the caller
// gets its result.
int answer_with_tag(osip_transaction_t& tr, int status) {
    message_ptr response = build_response_msg(*tr.orig_request, phone_of(tr), status);
    if (response) ensure_to_tag(*response);
    return sip_send_response(tr, std::move(response));
}

int answer_with_tag(osip_transaction_t& tr, int status, std::string_view tag) {
    message_ptr response = build_response_msg(*tr.orig_request, phone_of(tr), status);
    // A tag that is already there came with the request and names an existing dialog, so it must
    // not be replaced.
    if (response && tag_of(response->to).empty()) set_tag(*response->to, tag);
    return sip_send_response(tr, std::move(response));
}

void set_answer_contact(osip_message_t& response, const alias* acc, const group& grp) {
    if (acc) {
        set_contact_by_alias(response, *acc);
    } else {
        set_contact(response, grp);
    }
}

group* addressed_group(const phone& ph, const osip_message_t& request) {
    const std::string_view user = uri_user(request.req_uri);
    group* grp = phone_search_group_by_user(ph, user);
    if (!grp) LOG("%s", user.empty() ? "user name not found!" : "no group match the user name!");
    return grp;
}

// Cuts at one character, so a CRLF yields an extra empty line: "a\r\nb" gives "a", then "", then
// "b". The minimum keeps the last line, which has no terminator, from removing more than is left.
std::string_view next_body_line(std::string_view& rest) {
    const std::string_view text = rest.substr(0, rest.find_first_of("\r\n"));
    rest.remove_prefix(std::min(text.size() + 1, rest.size()));
    return text;
}

// A call in a transfer session is looked for only when the ordinary search finds none.
call* search_call_by_dialog_uas(const phone& ph, const osip_message_t& request) {
    if (call* c = phone_search_call_by_dialog_uas(ph, request)) return c;
    const ct_session* session = phone_search_ct_session_by_dialog_uas(ph, request);
    return session ? ct_session_call_of(*session, request) : nullptr;
}

namespace {

// Our message-summary subscription is a dialog too: the server's NOTIFY carries the Call-ID and the tag of
// our SUBSCRIBE.
bool is_in_subscription(const phone& ph, const osip_message_t& request) {
    const std::string call_id = call_id_text(request);
    // A view into call_id, which must therefore outlive it. "77@host" gives "77", and an ID
    // without "@" is taken whole.
    const std::string_view number = std::string_view(call_id).substr(0, call_id.find('@'));
    const std::string_view tag = tag_of(request.to);
    for (const group& grp : ph.groups) {
        for (const alias& acc : grp.aliases) {
            if (acc.s_sub_from_tag == tag && first_contact_of(acc).s_call_id == number) return true;
        }
    }
    return false;
}

}  // namespace

bool refuse_unknown_dialog(osip_transaction_t& tr, const osip_message_t& request) {
    if (tag_of(request.to).empty()) return false;
    // This mode agrees to end any call, known or not.
    if (gi_pmode == 1 && sip_method(request) == "BYE") return false;
    const phone& ph = phone_of(tr);
    if (search_call_by_dialog_uas(ph, request) || is_in_subscription(ph, request)) return false;
    LOG("no dialog for the To tag!");
    answer(tr, 481);
    // True means that the 481 has been dealt with here and the request must not reach its handler.
    return true;
}

void ist_invite_received(int /*type*/, osip_transaction_t& tr, osip_message_t& invite) {
    call* c = search_call_by_dialog_uas(phone_of(tr), invite);
    // A positive result is the status to refuse with; zero or a negative one sends nothing from
    // here.
    const int refusal = c ? reinvite_process(*c, tr, invite) : invite_process(tr, invite);
    if (refusal > 0 && answer_with_tag(tr, refusal) < 0) LOG("build invite response error!");
}

void nist_options_received(int /*type*/, osip_transaction_t& tr, osip_message_t& request) {
    const std::string_view user = uri_user(request.req_uri);
    if (!user.empty()) LOG("user name = %.*s", SV_ARG(user));
    const group* grp = addressed_group(phone_of(tr), request);
    if (!grp) {
        // A URI without a user is a bad request, while a user that no group has is not found.
        answer_with_tag(tr, user.empty() ? 400 : 404);
        return;
    }
    message_ptr response = build_response_msg(request, phone_of(tr), 200);
    if (!response) return;
    ensure_to_tag(*response);
    set_contact(*response, *grp);
    sip_send_response(tr, std::move(response));
}

void nist_unknown_request_received(int /*type*/, osip_transaction_t& tr, osip_message_t& request) {
    int result = 0;
    if (sip_method(request).starts_with("REFER")) result = refer_process(tr, request);
    if (sip_method(request).starts_with("MESSAGE")) result = message_process(tr, request);
    if (result < 0) answer_with_tag(tr, 400);
}

}  // namespace qnz
