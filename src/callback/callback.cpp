#include "callback/callback.h"

#include "callback/account_answers.h"
#include "callback/handlers.h"
#include "callback/incoming.h"
#include "callback/refusals.h"
#include "core/log.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/resend.h"
#include "sipmsg/route.h"

namespace qnz {
namespace {

// A request that requires what we lack, or an INVITE with a body that we cannot read, reaches no handler
// (RFC 3261 section 8.2), and one that carries a To tag reaches its handler only in a dialog of ours. A
// CANCEL goes straight to its own, because it names an INVITE rather than a dialog and requires nothing.
template <osip_message_callback handler>
void if_taken(int type, osip_transaction_t& tr, osip_message_t& request) {
    if (!refuse_what_we_cannot_do(tr, request) && !refuse_unknown_dialog(tr, request))
        handler(type, tr, request);
}

// We take no registration or subscription of others, and leave it unanswered; but one in a dialog that is not
// ours is told so, as any other request is.
void nist_outside_our_dialogs(int /*type*/, osip_transaction_t& tr, osip_message_t& request) {
    refuse_unknown_dialog(tr, request);
}

constexpr struct {
    osip_message_callback_type_t type;
    osip_message_callback handler;
} message_handlers[] = {
    {OSIP_NICT_STATUS_2XX_RECEIVED, nict_status_2xx_received},
    {OSIP_NICT_STATUS_4XX_RECEIVED, nict_status_4xx_received},
    {OSIP_NICT_STATUS_5XX_RECEIVED, nict_status_err_received},
    {OSIP_NICT_STATUS_6XX_RECEIVED, nict_status_err_received},
    {OSIP_ICT_STATUS_1XX_RECEIVED, ict_status_1xx_received},
    {OSIP_ICT_STATUS_2XX_RECEIVED, ict_status_2xx_received},
    {OSIP_ICT_STATUS_3XX_RECEIVED, ict_status_3xx_received},
    {OSIP_ICT_STATUS_4XX_RECEIVED, ict_status_4xx_received},
    {OSIP_ICT_STATUS_5XX_RECEIVED, ict_status_err_received},
    {OSIP_ICT_STATUS_6XX_RECEIVED, ict_status_err_received},
    {OSIP_IST_INVITE_RECEIVED, if_taken<ist_invite_received>},
    {OSIP_NIST_CANCEL_RECEIVED, nist_cancel_received},
    {OSIP_NIST_BYE_RECEIVED, if_taken<nist_bye_received>},
    {OSIP_NIST_OPTIONS_RECEIVED, if_taken<nist_options_received>},
    {OSIP_NIST_NOTIFY_RECEIVED, if_taken<nist_notify_received>},
    {OSIP_NIST_INFO_RECEIVED, if_taken<nist_info_received>},
    {OSIP_NIST_UNKNOWN_REQUEST_RECEIVED, if_taken<nist_unknown_request_received>},
    {OSIP_NIST_REGISTER_RECEIVED, nist_outside_our_dialogs},
    {OSIP_NIST_SUBSCRIBE_RECEIVED, nist_outside_our_dialogs},
};

std::string_view method_of(const osip_transaction_t& tr) {
    return tr.orig_request ? sip_method(*tr.orig_request) : std::string_view();
}

void request_answered(osip_transaction_t& tr, const osip_message_t& response) {
    const std::string_view method = method_of(tr);
    if (method == "REGISTER") return register_answered(tr, response);
    if (method == "SUBSCRIBE") return subscribe_answered(tr, response);
    if (method == "REFER") return refer_answered(tr, response);
    if (method == "BYE") return bye_answered(tr, response);
}

void request_ended(osip_transaction_t& tr) {
    const std::string_view method = method_of(tr);
    if (method == "REGISTER") return register_transaction_ended(tr);
    if (method == "SUBSCRIBE") return subscribe_transaction_ended(tr);
    if (method == "REFER") return refer_transaction_ended(tr);
}

}  // namespace

void phone_set_callback(phone& ph) {
    osip_set_cb_send_message(ph.osip, send_msg);
    for (int kind = 0; kind < OSIP_KIND_COUNT; ++kind) {
        osip_set_kill_transaction_callback(ph.osip, kind, kill_transaction);
    }
    for (const auto& row : message_handlers) osip_set_message_callback(ph.osip, row.type, row.handler);
    ph.hang_up = [](call& c) { call_hang_up(c); };
}

int send_msg(osip_transaction_t& tr, osip_message_t& msg, host_port destination) {
    // The ACK of a failure is a copy of the INVITE as it was sent.
    if (tr.orig_request && sip_method(msg) == "ACK") follow_route_of(*tr.orig_request, msg);
    if (sipmsg_get_destination(msg, destination) != 0) {
        LOG("get destination error!");
        return -1;
    }
    const auto datagram = cal_message_len(msg);
    if (!datagram) return -1;

    phone& ph = phone_of(tr);
    LOG("Sending Message to %s:%d:\n%s", destination.host.c_str(), destination.port, datagram->c_str());
    msg_send(app_of(ph), *datagram, destination);
    if (tr.ctx_type == IST && tr.orig_request) resend_invite_answer(ph, *tr.orig_request, msg, destination);
    return 0;
}

void kill_transaction(int, osip_transaction_t& tr) {
    LOG("transaction killed!state = %d,type = %d,transaction = %p", tr.state, tr.ctx_type,
        static_cast<const void*>(&tr));
    if (!osip_transaction_get_your_instance(tr)) {
        LOG("transaction without an application!");
        return;
    }
    if (tr.ctx_type == ICT || tr.ctx_type == IST) invite_transaction_ended(tr);
    if (tr.ctx_type == NICT) request_ended(tr);
    phone_trans_finish(phone_of(tr), tr);
    LOG_CHECKPOINT();
}

void nict_status_2xx_received(int, osip_transaction_t& tr, osip_message_t& response) {
    request_answered(tr, response);
}

void nict_status_4xx_received(int, osip_transaction_t& tr, osip_message_t& response) {
    request_answered(tr, response);
}

void nict_status_err_received(int, osip_transaction_t& tr, osip_message_t& response) {
    request_answered(tr, response);
}

}  // namespace qnz
