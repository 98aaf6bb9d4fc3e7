// The start of signalling, and the periodic traffic that keeps it alive behind a NAT.
#pragma once

#include "nat/stun.h"
#include "phone/fwd.h"

namespace qnz {

void phone_set_timer(phone& ph);

// Notes SIP traffic, which makes a keepalive unnecessary.
void phone_keepalive(phone& ph);

// Advertises the mapped address of a binding response; the first one starts the signalling. -1 for a
// response that names no address or answers no open request of ours.
int phone_stun_answered(phone& ph, const StunMsg& response);

}  // namespace qnz
