// The RC4 stream cipher.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace qnz {

struct rc4_state {
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::array<std::uint8_t, 256> m{};
};

// The empty key acts as the single byte 0.
rc4_state rc4_setup(std::string_view key);

// Goes on where the state's keystream stands.
void rc4_crypt(rc4_state& state, std::span<char> data);

// From the start of the key's stream, as for every datagram.
void rc4_apply(std::span<char> data, std::string_view key);

}  // namespace qnz
