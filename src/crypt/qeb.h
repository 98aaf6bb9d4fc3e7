// The qeb cipher. Two readable bytes choose a row of a shared table and a factor; the frame's length and the
// text follow, XORed with both.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypt/cipher.h"

namespace qnz {

constexpr size_t QEB_ROW_SIZE = 16;
using qeb_table = std::array<std::uint8_t, 256 * QEB_ROW_SIZE>;

// Draws the row and the factor. An empty datagram is refused.
cipher_result qeb_encrypt(std::string& data, const qeb_table& Secret_Data);
cipher_result qeb_decrypt(std::string& data, const qeb_table& Secret_Data);

// Whether the datagram carries a text and decodes to its own length.
bool check_packet(std::string_view data, const qeb_table& Secret_Data);

}  // namespace qnz
