#include "core/log.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <string>

#include "core/text.h"

namespace qnz {
namespace {

constexpr std::string_view SECRET_PARAMETER = "response";
constexpr std::string_view MASK = "***";

log_sink current_sink = nullptr;

// The value within a text that begins with `response = value`; empty for any other text.
std::string_view secret_at(std::string_view text) {
    if (!istarts_with(text, SECRET_PARAMETER)) return {};
    text = trim_left(text.substr(SECRET_PARAMETER.size()));
    if (!text.starts_with('=')) return {};
    text = trim_left(text.substr(1));
    if (text.starts_with('"')) return text.substr(1, text.find_first_of("\"\r\n\033", 1) - 1);
    return text.substr(0, text.find_first_of(",= \t\r\n\033"));
}

// What is masked is searched too: a URI that ends in "response=" must not hide the parameter behind it.
std::string mask_secrets(std::string_view text) {
    std::string masked;
    size_t copied = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        std::string_view secret = secret_at(text.substr(at));
        if (secret.empty()) continue;
        const auto start = static_cast<size_t>(secret.data() - text.data());
        if (start >= copied) masked.append(text.substr(copied, start - copied)).append(MASK);
        copied = std::max(copied, start + secret.size());
    }
    return masked.append(text.substr(copied));
}

void write_stream(log_stream stream, std::string_view text) {
    // A log reader that went away must not take the calls down with it.
    [[maybe_unused]] static const auto previous_handler = std::signal(SIGPIPE, SIG_IGN);
    const int fd = stream == log_stream::out ? STDOUT_FILENO : STDERR_FILENO;
    while (!text.empty()) {
        ssize_t count = TEMP_FAILURE_RETRY(write(fd, text.data(), text.size()));
        if (count <= 0) return;
        text.remove_prefix(static_cast<size_t>(count));
    }
}

// Callers log a failure and then look at errno, so it is left as it was.
void emit(log_stream stream, std::string_view text) {
    const int error = errno;
    (current_sink ? current_sink : write_stream)(stream, mask_secrets(text));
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
    emit(log_stream::err, format("\033[1;32m%s:%d:%s():\033[m", file, line, function) + message + '\n');
}

void log_print(log_stream stream, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string text = vformat(fmt, args);
    va_end(args);
    emit(stream, text);
}

void fatal_exit() {
    // The log is unbuffered, and destructors must not run under the feet of the code that gave up.
    _exit(-1);
}

}  // namespace qnz
