#include "support/rig/transcript.h"

#include <algorithm>

namespace qnz::test {

using ::testing::PrintToString;

void transcript::expect_in_order(const located_text& where, const texts& wanted) {
    auto next = unread_.begin();
    for (const std::string& text : wanted) {
        next = std::find(next, unread_.end(), text);
        if (next == unread_.end()) {
            return where.fail("expected among others " + PrintToString(wanted) + "\nbut got " +
                              PrintToString(take()));
        }
        ++next;
    }
    unread_.erase(unread_.begin(), next);
}

void transcript::expect_all(const located_text& where, const texts& wanted) {
    const texts got = take();
    if (got != wanted) where.fail("expected " + PrintToString(wanted) + "\n but got " + PrintToString(got));
}

}  // namespace qnz::test
