#include "core/log_output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace qnz {
namespace {

constexpr int ENDING_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGILL, SIGFPE, SIGABRT, SIGTRAP,
                                  SIGSYS,  SIGTERM, SIGINT, SIGHUP, SIGQUIT};

bool holding = false;
msec next_flush = 0;
// Not on the heap, which a crash may have damaged.
std::array<char, 16384> held;
std::atomic<size_t> held_size = 0;
// For the crash that is a stack overflow.
std::array<char, 32768> signal_stack;

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = TEMP_FAILURE_RETRY(write(fd, text.data(), text.size()));
        if (count <= 0) return;
        text.remove_prefix(static_cast<size_t>(count));
    }
}

// The default action is back in place by now, so the process ends as it would have, core dump included.
void flush_and_end(int number) {
    log_flush();
    raise(number);
}

// A signal that is ignored, or that a sanitizer reports, is left alone.
void flush_on(int number) {
    struct sigaction action {};
    if (sigaction(number, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return;
    action.sa_handler = flush_and_end;
    action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    sigaction(number, &action, nullptr);
}

}  // namespace

void log_write(log_stream stream, std::string_view text) {
    // A log reader that went away must not take the calls down with it.
    [[maybe_unused]] static const auto previous_handler = std::signal(SIGPIPE, SIG_IGN);
    const bool may_wait = holding && stream == log_stream::err && text.size() <= held.size();
    if (!may_wait || text.size() > held.size() - held_size) log_flush();
    if (may_wait) {
        held_size += text.copy(held.data() + held_size, text.size());
    } else {
        write_all(stream == log_stream::out ? STDOUT_FILENO : STDERR_FILENO, text);
    }
}

void log_hold() {
    const stack_t stack{.ss_sp = signal_stack.data(), .ss_size = signal_stack.size()};
    sigaltstack(&stack, nullptr);
    for (const int number : ENDING_SIGNALS) flush_on(number);
    holding = true;
}

void log_run() {
    if (log_get_timeout() != 0) return;
    log_flush();
    next_flush = clock_deadline(LOG_FLUSH_PERIOD);
}

msec log_get_timeout() {
    return held_size == 0 ? -1 : std::max<msec>(next_flush - clock_now(), 0);
}

void log_flush() {
    write_all(STDERR_FILENO, {held.data(), held_size});
    held_size = 0;
}

}  // namespace qnz
