#include "core/log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <string>

#include "core/log_output.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr std::string_view SECRET_PARAMETER = "response";
constexpr std::string_view MASK = "***";
constexpr size_t USUAL_FRAME_SIZE = 80;

log_sink current_sink = nullptr;

// The value behind the '=' at this position, when it is that of `response`; else empty.
std::string_view secret_behind(std::string_view text, size_t equals) {
    const std::string_view name = trim_right(text.substr(0, equals));
    if (!iequals(name.substr(name.size() - std::min(name.size(), SECRET_PARAMETER.size())), SECRET_PARAMETER))
        return {};
    text = trim_left(text.substr(equals + 1));
    if (text.starts_with('"')) return text.substr(1, text.find_first_of("\"\r\n\033", 1) - 1);
    return text.substr(0, text.find_first_of(",= \t\r\n\033"));
}

// What is masked is searched too: a URI that ends in "response=" must not hide the parameter behind it.
void append_masked(std::string& out, std::string_view text) {
    size_t copied = 0;
    for (size_t at = text.find('='); at != text.npos; at = text.find('=', at + 1)) {
        const std::string_view secret = secret_behind(text, at);
        if (secret.empty()) continue;
        const auto start = static_cast<size_t>(secret.data() - text.data());
        if (start >= copied) out.append(text.substr(copied, start - copied)).append(MASK);
        copied = std::max(copied, start + secret.size());
    }
    out.append(text.substr(copied));
}

// Callers log a failure and then look at errno, so it is left as it was.
void emit(log_stream stream, std::string_view text) {
    const int error = errno;
    (current_sink ? current_sink : log_write)(stream, text);
    errno = error;
}

}  // namespace

void log_use(log_sink sink) {
    current_sink = sink;
}

void log_line(const char* file, int line, const char* function, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string message = vformat(fmt, args);
    va_end(args);
    std::string text;
    text.reserve(USUAL_FRAME_SIZE + message.size());
    text.append("\033[1;32m").append(file).append(":").append(std::to_string(line));
    text.append(":").append(function).append("():\033[m");
    append_masked(text, message);
    emit(log_stream::err, text += '\n');
}

void log_print(log_stream stream, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text;
    append_masked(text, vformat(fmt, args));
    va_end(args);
    emit(stream, text);
}

void fatal_exit() {
    log_flush();
    // Destructors must not run under the feet of the code that gave up.
    _exit(-1);
}

}  // namespace qnz
