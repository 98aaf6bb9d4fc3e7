/*
 * Polls for what other processes do, and keeps a reading position in their output.
 */
#include "support/process/waiting.h"

#include <chrono>
#include <thread>

namespace qnz::test {
namespace {

constexpr std::chrono::seconds PATIENCE{60};
constexpr std::chrono::milliseconds POLL_PERIOD{10};

}  // namespace

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (!condition()) {
        // The condition has been tried by now, so even a failed test gets one look.
        if (::testing::Test::HasFailure() || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(POLL_PERIOD);
    }
    return true;
}

void growing_text::await(const located_text& where, const std::string& text) {
    if (eventually([&] { return unread().find(text) != std::string::npos; })) {
        // The text may have grown since the match, but only at its end, so the same place is found
        // again.
        used_up_ += unread().find(text) + text.size();
    } else if (!::testing::Test::HasFailure()) {
        where.fail("waited in vain for \"" + text + "\" in:\n" + unread());
    }
}

}  // namespace qnz::test
