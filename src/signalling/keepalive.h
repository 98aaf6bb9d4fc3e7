// The start of signalling, and the periodic traffic that keeps it alive behind a NAT.
#pragma once

#include "phone/fwd.h"

namespace qnz {

void phone_set_timer(phone& ph);

// Notes SIP traffic, which makes a keepalive unnecessary.
void phone_keepalive(phone& ph);

}  // namespace qnz
