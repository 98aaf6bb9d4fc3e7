#include "sipmsg/rebuild.h"

#include "core/log.h"
#include "osipparser2/fields.h"
#include "phone/alias.h"
#include "phone/app.h"
#include "phone/call.h"
#include "sipmsg/auth.h"
#include "sipmsg/compose.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

message_ptr repeat_request(const osip_message_t& challenged, const contact& num, int cseq) {
    message_ptr request = new_request_like(challenged, phone_of(num), sip_method(challenged), cseq);
    list_append_clones<osip_contact_t>(request->contacts, challenged.contacts);
    return request;
}

osip_transaction_t* send_with_auth(message_ptr request, const osip_message_t& challenge, const contact& num) {
    const auto* proxy = first_answerable(challenge.proxy_authenticates);
    const auto* www = first_answerable(challenge.www_authenticates);
    LOG("proxy challenge: %s, www challenge: %s", proxy ? "yes" : "no", www ? "yes" : "no");
    if (proxy) {
        add_proxy_auth2(*request, num, proxy);
    } else if (www) {
        add_www_auth2(*request, num, www);
    }
    return sip_send_request(phone_of(num), std::move(request));
}

void copy_header(const osip_message_t& from, osip_message_t& to, std::string_view name) {
    if (const auto value = header_value(from, name)) add_header(to, name, *value);
}

}  // namespace

osip_transaction_t* build_refer_msg_with_auth(const osip_message_t& refer, const osip_message_t& challenge,
                                              call& c) {
    if (!c.dialog || !c.contact) {
        LOG("dialog is empty");
        return nullptr;
    }
    message_ptr request = repeat_request(refer, *c.contact, next_dialog_cseq(c));
    copy_header(refer, *request, "Refer-To");
    copy_header(refer, *request, "Referred-By");
    add_header(*request, "Supported", "replaces");
    return send_with_auth(std::move(request), challenge, *c.contact);
}

osip_transaction_t* build_bye_msg_with_auth(const osip_message_t& bye, const osip_message_t& challenge,
                                            contact& num) {
    int cseq = cseq_number(bye);
    return send_with_auth(repeat_request(bye, num, next_cseq(cseq)), challenge, num);
}

osip_transaction_t* build_subscribe_msg_with_auth(const osip_message_t& subscribe,
                                                  const osip_message_t& challenge, alias& acc) {
    contact& num = first_contact_of(acc);
    message_ptr request = repeat_request(subscribe, num, next_cseq(num.i_cseq));
    add_subscription_headers(*request, acc, "message-summary");
    osip_transaction_t* tr = send_with_auth(std::move(request), challenge, num);
    if (tr) acc.sub_trans = tr;
    return tr;
}

}  // namespace qnz
