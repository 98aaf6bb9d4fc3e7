// The "fast" cipher: XTEA reduced to 8 cycles, block by block, over a text padded with blanks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypt/cipher.h"

namespace qnz {

constexpr size_t FAST_BLOCK_SIZE = 8;
constexpr size_t FAST_KEY_SIZE = 16;
constexpr int FAST_KEY_TYPE = 4;

using fast_key = std::array<std::uint32_t, 4>;

struct fast_block {
    std::uint32_t y;
    std::uint32_t z;
    bool operator==(const fast_block&) const = default;
};

// Takes 16 bytes of FAST_KEY_TYPE; anything else leaves the key as it is.
void set_crypto_key(fast_key& key, std::string_view bytes, int type);

fast_block encipher_new(fast_block block, const fast_key& key, std::uint32_t cycles);
fast_block decipher_new(fast_block block, const fast_key& key, std::uint32_t cycles);

// Whole blocks only: -1 for any other length.
int fast_encrypt(std::string& data, const fast_key& key);
int fast_decrypt(std::string& data, const fast_key& key);

// The same with the framing: 1 to 8 blanks, the text, a NUL.
cipher_result fast_wrap(std::string& data, const fast_key& key);
cipher_result fast_unwrap(std::string& data, const fast_key& key);

}  // namespace qnz
