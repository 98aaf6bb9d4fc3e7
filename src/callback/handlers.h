// What each SIP request, answer and ended transaction does.
// When the peer ends the current call, the handler marks it call_phase::ended, raises the event while it is
// still line.call, and destroys it afterwards if it still lives. A queued call is destroyed before
// LNE_REFRESH, except in LS_HOLDING, where the line's handler finds it in line.calls, marked as ended.
#pragma once

#include "core/address.h"
#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

int send_msg(osip_transaction_t& tr, osip_message_t& msg, host_port destination);
void kill_transaction(int kind, osip_transaction_t& tr);

void nict_status_2xx_received(int type, osip_transaction_t& tr, osip_message_t& response);
void nict_status_4xx_received(int type, osip_transaction_t& tr, osip_message_t& response);
void nict_status_err_received(int type, osip_transaction_t& tr, osip_message_t& response);

// Where the four above pass on what concerns a call.
void refer_answered(osip_transaction_t& tr, const osip_message_t& response);
void bye_answered(osip_transaction_t& tr, const osip_message_t& response);
void invite_transaction_ended(osip_transaction_t& tr);
void refer_transaction_ended(osip_transaction_t& tr);

void ict_status_1xx_received(int type, osip_transaction_t& tr, osip_message_t& response);
void ict_status_2xx_received(int type, osip_transaction_t& tr, osip_message_t& response);
void ict_status_3xx_received(int type, osip_transaction_t& tr, osip_message_t& response);
void ict_status_4xx_received(int type, osip_transaction_t& tr, osip_message_t& response);
void ict_status_err_received(int type, osip_transaction_t& tr, osip_message_t& response);

void ist_invite_received(int type, osip_transaction_t& tr, osip_message_t& invite);

void nist_cancel_received(int type, osip_transaction_t& tr, osip_message_t& request);
void nist_bye_received(int type, osip_transaction_t& tr, osip_message_t& request);
void nist_info_received(int type, osip_transaction_t& tr, osip_message_t& request);
void nist_options_received(int type, osip_transaction_t& tr, osip_message_t& request);
void nist_notify_received(int type, osip_transaction_t& tr, osip_message_t& request);
void nist_unknown_request_received(int type, osip_transaction_t& tr, osip_message_t& request);

}  // namespace qnz
