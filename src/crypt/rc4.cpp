#include "crypt/rc4.h"

#include <numeric>
#include <utility>

namespace qnz {

rc4_state rc4_setup(std::string_view key) {
    rc4_state state;
    std::iota(state.m.begin(), state.m.end(), 0);
    std::uint8_t j = 0;
    for (size_t i = 0; i < state.m.size(); ++i) {
        j += state.m[i] + (key.empty() ? 0 : key[i % key.size()]);
        std::swap(state.m[i], state.m[j]);
    }
    return state;
}

void rc4_crypt(rc4_state& state, std::span<char> data) {
    auto& [x, y, m] = state;
    for (char& byte : data) {
        y += m[++x];
        std::swap(m[x], m[y]);
        byte ^= static_cast<char>(m[(m[x] + m[y]) & 0xFF]);
    }
}

void rc4_apply(std::span<char> data, std::string_view key) {
    rc4_state state = rc4_setup(key);
    rc4_crypt(state, data);
}

}  // namespace qnz
