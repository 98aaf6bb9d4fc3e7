#include "sipmsg/responses.h"

#include "core/log.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_write.h"
#include "phone/app.h"
#include "sipmsg/compose.h"
#include "sipmsg/helpers.h"
#include "sipmsg/route.h"

namespace qnz {
namespace {

message_ptr new_response(const osip_message_t& request, const phone& ph, int code) {
    message_ptr response = new_message();
    set_field(response->sip_version, osip_protocol_version);
    response->status_code = code;
    set_field(response->reason_phrase, get_reason(code));
    set_field(response->to, clone(request.to));
    set_field(response->from, clone(request.from));
    set_field(response->call_id, clone(request.call_id));
    set_field(response->cseq, clone(request.cseq));
    vias_copy(request, *response);
    record_routes_copy(request, *response);
    add_user_agent(*response, ph);
    return response;
}

// What we take: a peer offers a transfer with Replaces only to whom says so (RFC 3261 sections 11.2 and
// 13.3.1.4).
void add_capabilities(const osip_message_t& request, osip_message_t& response) {
    const std::string_view method = sip_method(request);
    if (!MSG_IS_STATUS_2XX(&response) || (method != "INVITE" && method != "OPTIONS")) return;
    add_header(response, "Allow", ALLOWED_METHODS);
    add_header(response, "Supported", SUPPORTED_EXTENSIONS);
}

}  // namespace

message_ptr build_response_msg(const osip_message_t& request, const phone& ph, int code) {
    LOG("build response msg !!!!!!!!!!!!!!!!!!");
    message_ptr response = new_response(request, ph, code);
    add_capabilities(request, *response);
    if (set_route2(*response, ph, request) != 0) LOG("set route fail!");
    return response;
}

message_ptr build_3xx_msg(const osip_message_t& request, const alias& acc, int code) {
    message_ptr response = new_response(request, phone_of(acc), code);
    list_append(response->contacts, make_address(make_uri(acc.s_forward_number, acc.s_server)));
    set_route_by_alias(*response, &acc);
    return response;
}

}  // namespace qnz
