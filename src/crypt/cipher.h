// What the signalling ciphers have in common. Each changes a whole datagram in place. They obscure
// signalling for carriers that demand it; none of them is secure.
#pragma once

#include <cstddef>

namespace qnz {

// The largest frame, and the largest value of a 16-bit length field.
constexpr size_t CIPHER_MAX_LENGTH = 65535;

// Unless it is done, the datagram is as it was.
enum cipher_result {
    CIPHER_DONE,
    CIPHER_REFUSED,   // the cipher does not apply to this datagram
    CIPHER_TOO_LONG,  // it would not fit the cipher's frame
};

}  // namespace qnz
