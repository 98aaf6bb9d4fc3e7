// What the answers to an account's REGISTER and SUBSCRIBE requests do. An answer that is not acted on at once
// is left to the end of its transaction.
#pragma once

#include "core/clock.h"
#include "osip2/transaction.h"
#include "phone/fwd.h"

namespace qnz {

void register_answered(osip_transaction_t& tr, const osip_message_t& response);
void register_transaction_ended(osip_transaction_t& tr);

void subscribe_answered(osip_transaction_t& tr, const osip_message_t& response);
void subscribe_transaction_ended(osip_transaction_t& tr);

// The seconds that a 200 grants; -1 when it does not say.
int get_expires_in_response(const phone& ph, const osip_message_t& response, int requested);

// Half the expiry, or the given share of it. No answer can make this short enough to cause a storm.
msec refresh_delay(int expires, int percent = 50);

// Sets the system clock when the answer has a Date that parses.
void set_clock_from_date(const osip_message_t& response);

}  // namespace qnz
