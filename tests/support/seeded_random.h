// Makes the daemon's ids, tags and nonces the same in every run, for as long as it lives.
#pragma once

#include <random>

#include "core/random.h"

namespace qnz::test {

class seeded_random {
public:
    explicit seeded_random(std::uint32_t seed) {
        engine_.seed(seed);
        random_use([] { return static_cast<std::uint32_t>(engine_()); });
    }
    ~seeded_random() { random_use(nullptr); }
    seeded_random(const seeded_random&) = delete;
    seeded_random& operator=(const seeded_random&) = delete;

private:
    static inline std::mt19937 engine_;
};

}  // namespace qnz::test
