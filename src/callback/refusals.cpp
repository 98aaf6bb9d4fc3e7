#include "callback/refusals.h"

#include <string>
#include <string_view>

#include "core/log.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "sipmsg/helpers.h"
#include "sipmsg/responses.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

constexpr int BAD_EXTENSION = 420;
constexpr int UNSUPPORTED_MEDIA_TYPE = 415;

bool lists(std::string_view list, std::string_view item) {
    while (!list.empty()) {
        if (iequals(trim(next_token(list, ',')), item)) return true;
    }
    return false;
}

// A CANCEL or an ACK is never refused for its Require (RFC 3261 section 8.2.2.3), and a method that we do
// not take stays unanswered as it is.
bool may_require(const osip_message_t& request) {
    const std::string_view method = sip_method(request);
    return method != "ACK" && method != "CANCEL" && lists(ALLOWED_METHODS, method);
}

// The option tags of every Require that we do not support, each once, as the peer wrote them.
std::string unsupported_extensions(const osip_message_t& request) {
    std::string unsupported;
    for (const osip_header_t& header : items<osip_header_t>(request.headers)) {
        if (!iequals(view_of(header.hname), "require")) continue;
        std::string_view tags = view_of(header.hvalue);
        while (!tags.empty()) {
            const std::string_view tag = trim(next_token(tags, ','));
            if (tag.empty() || lists(SUPPORTED_EXTENSIONS, tag) || lists(unsupported, tag)) continue;
            if (!unsupported.empty()) unsupported.append(", ");
            unsupported.append(tag);
        }
    }
    return unsupported;
}

// We read a description, alone or as one part of several, and only as it stands. A body that the parser
// could not take, having no type or parts that it could not cut, is none that we can read either.
bool is_readable_body(const osip_message_t& invite) {
    if (items<osip_body_t>(invite.bodies).empty())
        return !invite.content_length || to_int(view_of(invite.content_length->value)) <= 0;
    return !content_is_encoded(invite) && sdp_body_of(invite);
}

// A Replaces names one dialog, and only an INVITE takes it over (RFC 3891 section 3).
bool misplaces_replaces(const osip_message_t& request) {
    const int count = header_count(request, "replaces");
    return count > 1 || (count == 1 && sip_method(request) != "INVITE");
}

message_ptr refusal(osip_transaction_t& tr, const osip_message_t& request, int status) {
    message_ptr response = build_response_msg(request, phone_of(tr), status);
    if (response) ensure_to_tag(*response);
    return response;
}

void refuse_extensions(osip_transaction_t& tr, const osip_message_t& request, std::string_view unsupported) {
    LOG("unsupported extension: %.*s", SV_ARG(unsupported));
    message_ptr response = refusal(tr, request, BAD_EXTENSION);
    if (!response) return;
    add_header(*response, "Unsupported", unsupported);
    sip_send_response(tr, std::move(response));
}

// The peer learns what it may send in its place.
void refuse_body(osip_transaction_t& tr, const osip_message_t& invite) {
    LOG("unsupported body!");
    message_ptr response = refusal(tr, invite, UNSUPPORTED_MEDIA_TYPE);
    if (!response) return;
    add_header(*response, "Accept", "application/sdp");
    if (content_is_encoded(invite)) add_header(*response, "Accept-Encoding", "identity");
    sip_send_response(tr, std::move(response));
}

}  // namespace

bool refuse_what_we_cannot_do(osip_transaction_t& tr, const osip_message_t& request) {
    if (!may_require(request)) return false;
    if (const std::string unsupported = unsupported_extensions(request); !unsupported.empty()) {
        refuse_extensions(tr, request, unsupported);
        return true;
    }
    if (misplaces_replaces(request)) {
        LOG("misplaced replaces!");
        sip_send_response(tr, refusal(tr, request, 400));
        return true;
    }
    if (sip_method(request) == "INVITE" && !is_readable_body(request)) {
        refuse_body(tr, request);
        return true;
    }
    return false;
}

}  // namespace qnz
