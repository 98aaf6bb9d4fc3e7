// Unpredictable numbers from the system's random source, for ids, tags and nonces.
#pragma once

#include <cstdint>

namespace qnz {

std::uint32_t random_u32();

// Replaces the source, so that a test can be replayed; null brings the system's back.
void random_use(std::uint32_t (*source)());

}  // namespace qnz
