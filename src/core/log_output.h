// How finished log texts reach the standard streams. Each is written at once, until log_hold() is called.
#pragma once

#include <string_view>

#include "core/log.h"

namespace qnz {

void log_write(log_stream stream, std::string_view text);

// From now on standard error is written in batches: a call logs over a hundred lines, and a system call for
// each costs more than the call itself. The main loop flushes before it sleeps. So do fatal_exit(), a crash
// and a request to terminate; only SIGKILL can lose lines, those since the loop last slept.
void log_hold();
bool log_is_pending();
void log_flush();

}  // namespace qnz
