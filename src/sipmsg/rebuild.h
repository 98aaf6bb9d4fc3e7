// Sends a challenged request again with credentials, along the same route. Each gives the new transaction,
// or null; counting the tries is the caller's job.
#pragma once

#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/fwd.h"

namespace qnz {

osip_transaction_t* build_refer_msg_with_auth(const osip_message_t& refer, const osip_message_t& challenge,
                                              call& c);
osip_transaction_t* build_bye_msg_with_auth(const osip_message_t& bye, const osip_message_t& challenge,
                                            contact& num);
// Also becomes the account's sub_trans.
osip_transaction_t* build_subscribe_msg_with_auth(const osip_message_t& subscribe,
                                                  const osip_message_t& challenge, alias& acc);

}  // namespace qnz
