// Which signalling cipher a datagram gets. With several switched on, each direction takes the first in an
// order of its own.
#pragma once

#include <string>

#include "phone/fwd.h"

namespace qnz {

// Both work in place, and give -1 after logging why the datagram must be dropped. One that a cipher merely
// refuses goes on as plain text.
int transport_encipher(const phone& ph, std::string& data);
int transport_decipher(const phone& ph, std::string& data);

}  // namespace qnz
