#include "sipmsg/in_dialog.h"

#include <utility>

#include "core/log.h"
#include "core/settings.h"
#include "media/line_sdp.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"
#include "sipmsg/auth.h"
#include "sipmsg/compose.h"
#include "sipmsg/helpers.h"
#include "sipmsg/route.h"

namespace qnz {
namespace {

bool in_dialog(const call& c, const char* complaint) {
    if (c.dialog && c.contact) return true;
    LOG("%s", c.dialog ? "alias not found!" : complaint);
    return false;
}

// Addressed and routed by the dialog (RFC 3261 section 12.2.1.1).
message_ptr new_dialog_request(const call& c, std::string_view method, int cseq) {
    const bool is_ack = method == "ACK";
    const alias* may_ignore_contact = is_ack || method == "BYE" ? c.alias : nullptr;

    message_ptr request = new_request(phone_of(c), method, cseq, is_ack ? via_form::rport : via_form::plain);
    if (request_fill_request_uri_from_dialog(may_ignore_contact, *request, *c.dialog) != 0) return nullptr;
    if (request_fill_route_from_dialog(*request, *c.dialog) != 0) return nullptr;
    set_field(request->to, clone(c.dialog->remote_uri.get()));
    set_field(request->from, clone(c.dialog->local_uri.get()));
    add_header(*request, "Call-ID", c.dialog->call_id);
    return request;
}

// The next request of the dialog, by way of the outbound proxy.
message_ptr new_proxied_request(call& c, std::string_view method, std::string_view contact_user) {
    message_ptr request = new_dialog_request(c, method, next_dialog_cseq(c));
    if (!request) return nullptr;
    add_contact(*request, contact_user, phone_of(c));
    set_route_by_alias(*request, c.alias);
    return request;
}

std::string_view local_user(const call& c) {
    return uri_user(c.dialog->local_uri.get());
}

message_ptr new_reinvite(call& c, const std::optional<std::string>& caller) {
    if (!in_dialog(c, "dialog is empty")) return nullptr;
    message_ptr invite = new_dialog_request(c, "INVITE", next_dialog_cseq(c));
    if (!invite) return nullptr;

    const std::string& user = c.contact->s_dial_digits;
    set_param(invite->req_uri->url_params, "transport", "udp");
    if (caller) add_remote_party_id(*invite, *caller, "", user, *c.alias);
    set_param(add_contact(*invite, user, phone_of(c)).url->url_params, "transport", "udp");
    add_header(*invite, "Allow", ALLOWED_METHODS);
    add_header(*invite, "Supported", SUPPORTED_EXTENSIONS);
    add_mac(*invite);
    return invite;
}

void address_to_server(osip_message_t& refer, const call& c, std::string_view server) {
    const std::string_view domain = phone_of(c).s_home_domain;
    const std::string_view remote_tag = tag_of(c.dialog->remote_uri.get());
    set_field(refer.req_uri, make_uri({}, server));
    LOG("Request-url:%s", to_text(refer.req_uri).c_str());
    set_field(refer.to, make_address(make_uri({}, domain.empty() ? server : domain)));
    if (!remote_tag.empty()) set_tag(*refer.to, remote_tag);
}

// An INVITE that made no offer gets one in its 200, and the ACK answers it.
int add_late_answer(osip_message_t& ack, call& c) {
    line& ln = line_of(c);
    if (gi_invite_non_sdp || !ln.call || ln.call->reinv_trans) return 0;

    sdp_ptr answer = c.remote_sdp ? line_create_local_sdp(ln, *c.remote_sdp) : nullptr;
    if (!answer) {
        LOG("create local sdp error build_ack_msg()!");
        return -1;
    }
    LOG("%s", to_text(answer.get()).c_str());
    set_sdp_body(ack, answer.get());
    c.local_sdp = std::move(answer);
    return 0;
}

const osip_message_t* invite_to_cancel(const call& c) {
    if (!c.inv_trans) {
        LOG("invite transaction is null!");
        return nullptr;
    }
    const message_ptr& invite = c.inv_trans->orig_request ? c.inv_trans->orig_request : c.inv_msg;
    if (invite && top_via(*invite)) return invite.get();
    LOG("%s", invite ? "something wrong!" : "Cannot find orig sip msg!");
    return nullptr;
}

call* current_call(line& ln) {
    if (!ln.call) LOG("current call is empty!");
    return ln.call.get();
}

}  // namespace

message_ptr build_reinvite_msg(line& ln) {
    call* c = current_call(ln);
    return c ? new_reinvite(*c, ln.cid_override) : nullptr;
}

message_ptr build_reinvite_msg2(call& c) {
    return new_reinvite(c, std::nullopt);
}

message_ptr build_refer_msg(call& c, const osip_to_t& refer_to, std::string_view server) {
    if (!in_dialog(c, "dialog is empty")) return nullptr;
    message_ptr refer = new_proxied_request(c, "REFER", local_user(c));
    if (!refer) return nullptr;

    if (!server.empty()) address_to_server(*refer, c, server);
    add_header(*refer, "Refer-to", to_text(&refer_to));
    add_header(*refer, "Referred-by", to_text(uri_of(refer->from)));
    return refer;
}

message_ptr build_bye_msg(call& c) {
    if (!in_dialog(c, "dialog is null!")) return nullptr;
    return new_proxied_request(c, "BYE", local_user(c));
}

message_ptr build_ack_msg(call& c) {
    LOG_CHECKPOINT();
    if (!in_dialog(c, "dialog is null!")) return nullptr;
    const int cseq = std::exchange(c.ack_cseq, 0);
    message_ptr ack = new_dialog_request(c, "ACK", cseq ? cseq : c.dialog->local_cseq);
    if (!ack || add_late_answer(*ack, c) != 0) return nullptr;

    add_invite_credentials(c, *ack);
    add_contact(*ack, local_user(c), phone_of(c));
    return ack;
}

// RFC 3261 section 9.1.
message_ptr build_cancel_msg(const call& c) {
    const osip_message_t* invite = invite_to_cancel(c);
    if (!invite) return nullptr;
    message_ptr cancel = new_request_like(*invite, phone_of(c), "CANCEL", cseq_number(*invite));
    list_clear<osip_via_t>(cancel->vias);
    list_append(cancel->vias, clone(top_via(*invite)));
    return cancel;
}

message_ptr build_notify_msg(call& c, std::string_view event, std::string_view subscription_state,
                             std::optional<std::string_view> sipfrag) {
    if (!in_dialog(c, "dialog is null!")) return nullptr;
    message_ptr notify = new_proxied_request(c, "NOTIFY", local_user(c));
    if (!notify) return nullptr;

    add_header(*notify, "Event", event);
    add_header(*notify, "Subscription-State", subscription_state);
    if (sipfrag) set_body(*notify, "message/sipfrag", *sipfrag);
    return notify;
}

message_ptr build_info_msg(line& ln, std::string_view content_type) {
    call* c = current_call(ln);
    if (!c || !in_dialog(*c, "dialog is null!")) return nullptr;
    message_ptr info = new_proxied_request(*c, "INFO", c->contact->s_dial_digits);
    if (info) add_header(*info, "Content-Type", content_type);
    return info;
}

void sipmsg_dialog_update_tag_as_uac(osip_dialog_t& dialog, const osip_message_t& response) {
    const std::string_view tag = tag_of(response.to);
    if (tag.empty()) {
        LOG("no tag in msg!");
        return;
    }
    dialog.remote_tag = tag;
    if (!dialog.remote_uri) return;
    LOG("%s", tag_of(dialog.remote_uri.get()).empty() ? "tag not found! insert one"
                                                      : "find tag in dialog->remote_uri");
    set_tag(*dialog.remote_uri, tag);
}

}  // namespace qnz
