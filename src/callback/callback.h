// Connects the phone's handlers to the transaction layer.
#pragma once

#include "phone/fwd.h"

namespace qnz {

void phone_set_callback(phone& ph);

}  // namespace qnz
