// The yiq scrambler: each byte has its nibbles exchanged and is XORed with a character of a derived key.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace qnz {

using yiq_key = std::array<char, 32>;

// The hexadecimal MD5 digest of the key text.
yiq_key yiq_make_key(std::string_view text);

void yiq_encrypt(std::span<char> data, const yiq_key& key);
void yiq_decrypt(std::span<char> data, const yiq_key& key);

}  // namespace qnz
