// The r4x scrambler: a mode and a length, then the text with every byte replaced through a shared map.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crypt/cipher.h"

namespace qnz {

constexpr int R4X_MODE = 1;
constexpr size_t R4X_MAP_SIZE = 256;
using r4x_map = std::array<std::uint8_t, R4X_MAP_SIZE>;

struct r4x_cipher {
    r4x_map EncodeMapTable{};
    r4x_map DecodeMapTable{};
};

// Nothing for another mode than R4X_MODE, or when the map is not a permutation of the 256 byte values.
std::optional<r4x_cipher> init_security_map(int mode, std::string_view encode_map);

// An empty datagram is refused, and so is a packet with fewer than five bytes of text.
cipher_result r4x_encrypt(std::string& data, const r4x_cipher& cipher);
cipher_result r4x_decrypt(std::string& data, const r4x_cipher& cipher);

// Prints the bytes in hexadecimal.
void dump(std::string_view bytes);

}  // namespace qnz
