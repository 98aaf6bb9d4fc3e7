// Tells the gateway which media cipher goes with the signalling cipher in use.
#pragma once

#include "phone/fwd.h"

namespace qnz {

// The attributes of every cipher option that is on. A refusal does not stop the call.
void set_crypt_session_attrs(const call& c);

}  // namespace qnz
