// The ox518 scrambler reorders the first bytes of a datagram. Every kind is its own inverse.
#pragma once

#include <span>

namespace qnz {

enum ox518_kind {
    OX518_CONVERT_16 = 1,          // reverses the 16-bit units; also stands in for any unknown kind
    OX518_CONVERT_8 = 2,           // reverses the bytes
    OX518_PARITY_EXCHANGE_16 = 3,  // swaps each pair of 16-bit units
    OX518_PARITY_EXCHANGE_8 = 4,   // swaps each pair of bytes
};

// Touches the whole pairs of units within the first `limit` bytes. -1 when the limit holds no pair.
int ox518_crypt(std::span<char> data, int kind, int limit);

}  // namespace qnz
