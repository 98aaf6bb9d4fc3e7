// Diagnostics. Everything that the daemon prints passes through here, where digest responses are masked.
#pragma once

#include <string_view>

namespace qnz {

enum class log_stream { out, err };

// Receives every finished text in place of the standard streams; null brings them back.
using log_sink = void (*)(log_stream stream, std::string_view text);
void log_use(log_sink sink);

// One line on standard error behind the "file:line:function():" frame. The line end is added.
[[gnu::format(printf, 4, 5)]] void log_line(const char* file, int line, const char* function, const char* fmt,
                                            ...);

// A text as it stands: no frame and no added line end.
[[gnu::format(printf, 2, 3)]] void log_print(log_stream stream, const char* fmt, ...);

// Ends the process with exit code -1 once the log is written out.
[[noreturn]] void fatal_exit();

}  // namespace qnz

#define LOG(...) ::qnz::log_line(__FILE_NAME__, __LINE__, __func__, __VA_ARGS__)
#define LOG_RED(fmt, ...) LOG("\033[1;31m" fmt "\033[m" __VA_OPT__(, ) __VA_ARGS__)
#define LOG_CHECKPOINT() LOG("\033[1;33mCHECKPOINT\033[m")
#define LOG_FAILED() LOG("FUNCTION FAILED")

// The two arguments of "%.*s" for a string_view.
#define SV_ARG(view) static_cast<int>((view).size()), ((view).empty() ? "" : (view).data())
