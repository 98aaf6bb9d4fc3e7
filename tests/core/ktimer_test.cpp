#include "core/ktimer.h"

#include <gmock/gmock.h>

#include "support/test_clock.h"

namespace qnz::test {
namespace {

struct job : obj_header {
    explicit job(std::function<int()> body) : obj_header("job", nullptr), action(std::move(body)) {}
    std::function<int()> action;
};

int run_job(job& j) {
    return std::function(j.action)();
}

struct Timers : testing::Test {
    std::function<int()> note(char letter, int result = 0) {
        return [this, letter, result] { return fired += letter, result; };
    }

    std::string after(msec delay) {
        clock.advance(delay);
        ktimer_run(timers);
        return std::exchange(fired, "");
    }

    test_clock clock;
    ktimer timers;
    std::string fired;
};

TEST_F(Timers, FireOnceInOrderOfExpiryThenOfArming) {
    job a(note('a', -1)), b(note('b', 2)), c(note('c'));
    ktimer_set(timers, 200, run_job, a);
    ktimer_set(timers, 100, run_job, b);
    ktimer_set(timers, 100, run_job, c);
    EXPECT_EQ(after(99), "");
    EXPECT_EQ(ktimer_get_timeout(timers), 1);
    EXPECT_EQ(after(101), "bca");
    EXPECT_EQ(ktimer_get_timeout(timers), -1);
}

TEST_F(Timers, RepeatingOnesCatchUpOnlyWhenSlightlyLate) {
    job a(note('a', 1));
    ktimer_set(timers, 1000, run_job, a);
    EXPECT_EQ(after(2500), "aa");
    EXPECT_EQ(ktimer_get_timeout(timers), 500);
    EXPECT_EQ(after(3500), "a");
    EXPECT_EQ(ktimer_get_timeout(timers), 1000);
}

TEST_F(Timers, OneOfNoDelayNeverRepeats) {
    job a(note('a', 1));
    ktimer_set(timers, 0, run_job, a);
    EXPECT_EQ(after(0), "a");
    EXPECT_EQ(after(1), "");
}

TEST_F(Timers, ResetCancelsOnlyTheEarliestOfThatRecord) {
    job a(note('a')), b(note('b'));
    ktimer_set(timers, 300, run_job, a);
    ktimer_set(timers, 200, run_job, a);
    ktimer_set(timers, 100, run_job, b);
    ktimer_reset(timers, run_job, a);
    EXPECT_EQ(after(200), "b");
    EXPECT_EQ(after(100), "a");
}

TEST_F(Timers, DieWithTheirRecordEvenInsideACallback) {
    auto victim = std::make_unique<job>(note('v'));
    std::unique_ptr<job> killer = std::make_unique<job>([&] {
        victim.reset();
        killer.reset();
        return 1;
    });
    ktimer_set(timers, 10, run_job, *killer);
    ktimer_set(timers, 10, run_job, *victim);
    EXPECT_EQ(after(10), "");
    EXPECT_EQ(ktimer_get_timeout(timers), -1);
}

TEST_F(Timers, NeitherWrapNorFollowTheWallClock) {
    job a(note('a')), never(note('n'));
    ktimer_set(timers, 1000, run_job, a);
    ktimer_set(timers, seconds_to_msec(INT64_MAX / 2), run_job, never);
    clock_set_wall(clock_wall() + 86'400);
    EXPECT_EQ(after(999), "");
    EXPECT_EQ(after(seconds_to_msec(UINT32_MAX)), "a");
}

}  // namespace
}  // namespace qnz::test
