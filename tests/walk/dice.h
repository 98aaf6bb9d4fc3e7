// The walk's choices. The standard distributions differ between libraries, and a seed must replay anywhere.
#pragma once

#include <initializer_list>
#include <iterator>
#include <random>

namespace qnz::test {

class dice {
public:
    explicit dice(unsigned seed) : engine_(seed) {}

    int below(size_t limit) { return static_cast<int>(engine_() % limit); }
    bool percent(int chance) { return below(100) < chance; }

    template <class Range>
    auto& among(Range& range) {
        return *std::next(std::begin(range), below(std::size(range)));
    }
    template <class T>
    T one_of(std::initializer_list<T> choices) {
        return among(choices);
    }

private:
    std::mt19937 engine_;
};

}  // namespace qnz::test
