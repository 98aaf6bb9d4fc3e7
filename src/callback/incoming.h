// What the handlers of incoming requests share.
#pragma once

#include <string_view>

#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// All answer the transaction's request. The others give the To a tag unless it has one: a new one, or the
// one that the request's earlier answers carry.
int answer(osip_transaction_t& tr, int status);
int answer_with_tag(osip_transaction_t& tr, int status);
int answer_with_tag(osip_transaction_t& tr, int status, std::string_view tag);

// The account's Contact, or else the group's.
void set_answer_contact(osip_message_t& response, const alias* acc, const group& grp);

// The group of the user that the Request-URI names; null after logging why.
group* addressed_group(const phone& ph, const osip_message_t& request);

// The call of a request's dialog, wherever it is kept: on its line, or with a transfer session in its place.
call* search_call_by_dialog_uas(const phone& ph, const osip_message_t& request);
// A request whose To tag names no dialog of ours is answered 481 (RFC 3261 section 12.2.2), whatever its
// method; true when it was. One without a To tag is outside every dialog, and left to its handler.
bool refuse_unknown_dialog(osip_transaction_t& tr, const osip_message_t& request);

// Each gives the status to refuse the INVITE with, or 0 or less when nothing more is to be sent.
int invite_process(osip_transaction_t& tr, const osip_message_t& invite);
int reinvite_process(call& c, osip_transaction_t& tr, const osip_message_t& invite);

// Each gives -1 to have the request refused.
int refer_process(osip_transaction_t& tr, const osip_message_t& refer);
int message_process(osip_transaction_t& tr, const osip_message_t& message);

// Cuts the next line off a body. Any line end will do, and the last line needs none.
std::string_view next_body_line(std::string_view& rest);

// Refuses a waiting call that nobody took.
int waiting_call_timer(call& c);

}  // namespace qnz
