// The timers of RFC 3261 section 17 and the lengths that they start from.
#pragma once

#include <limits>

#include "core/clock.h"

namespace qnz {

struct osip_timer_values {
    msec retransmit_t1 = 500;
    msec retransmit_t2 = 4000;
    msec invite_ts_exp = 32'000;
    msec non_invite_ts_exp = 32'000;
};

// The values in force.
const osip_timer_values& osip_timer_settings();

// A value that is not positive leaves its setting as it is. Prints the values now in force.
void set_osip_timer_value(int t1, int t2, int non_invite_timeout, int invite_timeout);
void reset_osip_timer_values();

// How long a transaction waits for a final answer that nobody is working on.
constexpr msec UNANSWERED_TIMEOUT = 32'000;

// The delay that is reported when no timer runs: 265 days.
constexpr msec NO_TIMER_DELAY = 22'896'000'000;

struct osip_timer {
    static constexpr msec UNUSED = -1;
    static constexpr msec STOPPED = std::numeric_limits<msec>::max();

    void start(msec now) { expiry = length == UNUSED ? STOPPED : now + length; }
    void stop() { expiry = STOPPED; }
    bool running() const { return expiry != STOPPED; }

    msec length = UNUSED;
    msec expiry = STOPPED;
};

}  // namespace qnz
