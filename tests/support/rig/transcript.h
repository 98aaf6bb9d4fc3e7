// The texts that a neighbour of the daemon has been sent, and what a scenario expects of them.
#pragma once

#include <string>
#include <vector>

#include "support/rig/located.h"

namespace qnz::test {

class transcript {
public:
    using texts = std::vector<std::string>;

    // These came in this order, maybe with others between them. Everything up to the last one is used up.
    template <class... More>
    void expect(const located_text& first, const More&... more) {
        expect_in_order(first, {first.value, more...});
    }

    // These came, and nothing else.
    template <class... More>
    void expect_exactly(const located_text& first, const More&... more) {
        expect_all(first, {first.value, more...});
    }

    void expect_nothing(const located_text& where = "") { expect_all(where, {}); }

    // All that is not used up, which it then is.
    texts take() { return std::exchange(unread_, {}); }
    void forget() { unread_.clear(); }

protected:
    void record(std::string text) { unread_.push_back(std::move(text)); }

private:
    void expect_in_order(const located_text& where, const texts& wanted);
    void expect_all(const located_text& where, const texts& wanted);

    texts unread_;
};

}  // namespace qnz::test
