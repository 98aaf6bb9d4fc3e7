// Requests that outlive their call: a BYE may still be challenged, and an INVITE still be answered.
#pragma once

#include "osip2/transaction.h"
#include "phone/fwd.h"

namespace qnz {

void orphan_keep_bye(const call& c, osip_transaction_t& bye);
// `cancel` is null for a re-INVITE, which is left to run its course.
void orphan_keep_invite(const call& c, osip_transaction_t& invite, osip_transaction_t* cancel);

// Each is given a response that belongs to no call, and ignores a transaction that was not kept.
void orphan_bye_answered(osip_transaction_t& tr, const osip_message_t& response);
void orphan_invite_proceeding(osip_transaction_t& tr, const osip_message_t& response);
void orphan_invite_accepted(osip_transaction_t& tr, const osip_message_t& response);

}  // namespace qnz
