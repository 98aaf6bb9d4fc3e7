// How finished log texts reach the standard streams. Each is written at once, until log_hold() is called.
#pragma once

#include <string_view>

#include "core/clock.h"
#include "core/log.h"

namespace qnz {

constexpr msec LOG_FLUSH_PERIOD = 100;

void log_write(log_stream stream, std::string_view text);

// From now on standard error is written in batches: a call logs over a hundred lines, and a system call for
// each costs more than the call itself. fatal_exit(), a crash and a request to terminate all write out what
// is held; only SIGKILL can lose lines, those of the last LOG_FLUSH_PERIOD or of a pass of the main loop that
// hangs.
void log_hold();
void log_flush();

// For each pass of the main loop: flushes, unless it did so less than a period ago.
void log_run();
// The time until log_run() has work; -1 when nothing is held.
msec log_get_timeout();

}  // namespace qnz
