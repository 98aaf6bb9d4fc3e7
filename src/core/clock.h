// The one source of time, and the one place where the process waits. Intervals run on the monotonic clock,
// because the daemon may step the wall clock itself; wall time serves only what is reported.
#pragma once

#include <poll.h>

#include <cstdint>
#include <span>

namespace qnz {

// A length of time, or a point on the monotonic clock, in milliseconds.
using msec = std::int64_t;
// Seconds since 1970.
using wall_time = std::int64_t;

class clock_source {
public:
    virtual msec now() = 0;
    virtual wall_time wall() = 0;
    virtual int set_wall(wall_time time) = 0;
    virtual int wait(std::span<pollfd> fds, msec timeout) = 0;

protected:
    ~clock_source() = default;
};

// Replaces the system's clock; null brings it back.
void clock_use(clock_source* source);

msec clock_now();
wall_time clock_wall();
int clock_set_wall(wall_time time);

// poll() that rides out signals. A negative timeout waits for ever; no descriptors make it a sleep.
int clock_wait(std::span<pollfd> fds, msec timeout);

// Both saturate in place of wrapping.
msec seconds_to_msec(std::int64_t seconds);
msec clock_deadline(msec delay);

}  // namespace qnz
