// Sends a challenged request again with credentials, along the same route. Each gives the new transaction,
// or null; counting the tries is the caller's job.
#pragma once

#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/challenge.h"
#include "phone/fwd.h"

namespace qnz {

// What the sender answered before: a challenge with the same nonce goes on with its count.
struct earlier_challenges {
    kept_challenge www;
    kept_challenge proxy;
};

osip_transaction_t* build_refer_msg_with_auth(const osip_message_t& refer, const osip_message_t& challenge,
                                              call& c);
osip_transaction_t* build_bye_msg_with_auth(const osip_message_t& bye, const osip_message_t& challenge,
                                            contact& num, const earlier_challenges& earlier);
// Also becomes the account's sub_trans.
osip_transaction_t* build_subscribe_msg_with_auth(const osip_message_t& subscribe,
                                                  const osip_message_t& challenge, alias& acc);

}  // namespace qnz
