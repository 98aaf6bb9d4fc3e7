// Hands a built message to the transaction layer. A null message is a failure, so a builder's result can be
// passed straight on.
#pragma once

#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

// The request leaves on the next pass, in a new client transaction. Null after logging a failure.
osip_transaction_t* sip_send_request(phone& ph, message_ptr request);

int sip_send_response(osip_transaction_t& tr, message_ptr response);

}  // namespace qnz
