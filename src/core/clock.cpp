// No time_t crosses this file's interface, so it can have a 64-bit one on a 32-bit device too.
#ifndef _TIME_BITS
#undef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#define _TIME_BITS 64
#endif

#include "core/clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <utility>

namespace qnz {
namespace {

class system_clock final : public clock_source {
public:
    msec now() override {
        timespec time{};
        clock_gettime(CLOCK_MONOTONIC, &time);
        return msec{time.tv_sec} * 1000 + time.tv_nsec / 1'000'000;
    }

    wall_time wall() override {
        timespec time{};
        clock_gettime(CLOCK_REALTIME, &time);
        // Where the C library has only 32 bits to offer, reading them unsigned lasts until 2106.
        if constexpr (sizeof time.tv_sec == 4) return static_cast<std::uint32_t>(time.tv_sec);
        return time.tv_sec;
    }

    int set_wall(wall_time seconds) override {
        if (!std::in_range<time_t>(seconds)) {
            errno = EOVERFLOW;
            return -1;
        }
        timespec time{};
        time.tv_sec = static_cast<time_t>(seconds);
        return clock_settime(CLOCK_REALTIME, &time);
    }

    int wait(std::span<pollfd> fds, msec timeout) override {
        const msec deadline = clock_deadline(timeout);
        for (;;) {
            int ready =
                poll(fds.data(), fds.size(), static_cast<int>(std::clamp<msec>(timeout, -1, INT_MAX)));
            if (ready >= 0 || errno != EINTR) return ready;
            if (timeout > 0) timeout = std::max<msec>(deadline - now(), 0);
        }
    }
};

constinit system_clock real_clock;
constinit clock_source* current = &real_clock;

msec saturated(bool negative) {
    return negative ? INT64_MIN : INT64_MAX;
}

}  // namespace

void clock_use(clock_source* source) {
    current = source ? source : &real_clock;
}

msec clock_now() {
    return current->now();
}

wall_time clock_wall() {
    return current->wall();
}

int clock_set_wall(wall_time time) {
    return current->set_wall(time);
}

int clock_wait(std::span<pollfd> fds, msec timeout) {
    return current->wait(fds, timeout);
}

msec seconds_to_msec(std::int64_t seconds) {
    if (seconds > INT64_MAX / 1000 || seconds < INT64_MIN / 1000) return saturated(seconds < 0);
    return seconds * 1000;
}

msec clock_deadline(msec delay) {
    msec deadline = 0;
    return __builtin_add_overflow(clock_now(), delay, &deadline) ? saturated(delay < 0) : deadline;
}

}  // namespace qnz
