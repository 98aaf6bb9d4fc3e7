#include "crypt/ox518.h"

#include <algorithm>

namespace qnz {
namespace {

struct ox518_ops {
    int unit;
    void (*apply)(std::span<char> data, size_t unit);
};

void swap_units(std::span<char> data, size_t a, size_t b, size_t unit) {
    std::swap_ranges(data.begin() + a, data.begin() + a + unit, data.begin() + b);
}

void convert_swap(std::span<char> data, size_t unit) {
    for (size_t at = 0; at < data.size() / 2; at += unit) swap_units(data, at, data.size() - unit - at, unit);
}

void parity_exchange_swap(std::span<char> data, size_t unit) {
    for (size_t at = 0; at < data.size(); at += 2 * unit) swap_units(data, at, at + unit, unit);
}

constexpr ox518_ops convert_16_ops{2, convert_swap};
constexpr ox518_ops convert_8_ops{1, convert_swap};
constexpr ox518_ops parity_exchange_16_ops{2, parity_exchange_swap};
constexpr ox518_ops parity_exchange_8_ops{1, parity_exchange_swap};

ox518_ops ops_of(int kind) {
    switch (kind) {
    case OX518_CONVERT_8:
        return convert_8_ops;
    case OX518_PARITY_EXCHANGE_16:
        return parity_exchange_16_ops;
    case OX518_PARITY_EXCHANGE_8:
        return parity_exchange_8_ops;
    default:
        return convert_16_ops;
    }
}

}  // namespace

int ox518_crypt(std::span<char> data, int kind, int limit) {
    ox518_ops ops = ops_of(kind);
    int pair = 2 * ops.unit;
    if (limit < pair) return -1;
    size_t reach = std::min<size_t>(data.size(), limit);
    ops.apply(data.first(reach - reach % pair), ops.unit);
    return 0;
}

}  // namespace qnz
