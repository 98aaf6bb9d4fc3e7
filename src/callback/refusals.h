// Requests that no handler is given: one that requires an extension we lack, one with a Replaces that no
// request of its kind may carry, and an INVITE with a body that we cannot read. They are refused before
// anything looks for their call, so nothing changes for them.
#pragma once

#include "osip2/transaction.h"
#include "osipparser2/handles.h"

namespace qnz {

// Answers such a request, with 420 (RFC 3261 section 8.2.2.3), 400 (RFC 3891 section 3) or 415 (RFC 3261
// section 8.2.3), and gives true.
bool refuse_what_we_cannot_do(osip_transaction_t& tr, const osip_message_t& request);

}  // namespace qnz
