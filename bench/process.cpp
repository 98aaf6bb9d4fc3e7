/*
 * Runs a program as a child with its output in a log, and reads its resource use from the kernel
 * while it runs. The constructor returns right after the fork, so a user who needs the program
 * ready must call await_output, which polls the log. The destructor kills the child and reaps it.
 */
#include "bench/process.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "core/clock.h"
#include "core/file.h"
#include "core/log.h"
#include "core/text.h"
#include "core/unique_fd.h"

namespace qnz::bench {
namespace {

constexpr msec START_LIMIT = 30'000;
constexpr msec START_POLL_PERIOD = 10;

[[noreturn]] void become(std::vector<std::string>& command, int output) {
    // The child dies with its parent. give_up relies on this, since it exits without running
    // destructors.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // dup2 does not pass on the close-on-exec flag, so the three standard descriptors stay open in
    // the new program while the originals close.
    dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // The extra element stays null and ends the list for execvp.
    std::vector<char*> arguments(command.size() + 1);
    for (size_t i = 0; i < command.size(); ++i) arguments[i] = command[i].data();
    execvp(arguments[0], arguments.data());
    // Reached only if execvp fails. The message lands in the log, as standard error already points
    // there.
    std::perror(arguments[0]);
    _exit(1);
}

}  // namespace

void give_up(const std::string& reason) {
    log_print(log_stream::err, "bench: %s\n", reason.c_str());
    _exit(1);
}

process::process(const std::string& name, std::vector<std::string> command) : log_(name + ".log") {
    const unique_fd output(open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // If the log cannot be opened, no fork is made.
    if (!output || (pid_ = fork()) < 0) give_up("cannot start " + name);
    if (pid_ == 0) become(command, output.get());
}

process::~process() {
    kill(pid_, SIGKILL);
    // Returns once the child has ended, so its ports are free by then.
    waitpid(pid_, nullptr, 0);
}

void process::await_output(std::string_view text) const {
    const msec deadline = clock_deadline(START_LIMIT);
    // Searches the whole log each time, so text written before this call is found too. A log that
    // cannot be read counts as empty.
    while (read_file(log_).value_or("").find(text) == std::string::npos) {
        if (clock_now() > deadline) give_up(format("no \"%.*s\" in %s", SV_ARG(text), log_.c_str()));
        clock_wait({}, START_POLL_PERIOD);
    }
}

double process::cpu_seconds() const {
    clockid_t clock = 0;
    timespec used{};
    if (clock_getcpuclockid(pid_, &clock) != 0 || clock_gettime(clock, &used) != 0) give_up("no CPU clock");
    return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

// Field 15 of "stat", counted from the command's name in parentheses, which is field 2.
double process::kernel_seconds() const {
    const std::string text = read_file(format("/proc/%d/stat", pid_)).value_or("");
    // The name may itself hold blanks and parentheses, so the last one is what closes it.
    const size_t name_end = text.rfind(')');
    if (name_end == text.npos) give_up(format("cannot read /proc/%d/stat", pid_));
    std::string_view fields = trim(std::string_view(text).substr(name_end + 1));
    // Skips the twelve fields from 3 to 14.
    for (int field = 3; field < 15; ++field) next_token(fields, ' ');
    return to_int(next_token(fields, ' ')) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int process::log_lines() const {
    const std::string text = read_file(log_).value_or("");
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The figure in "status" is a running estimate; this one is counted from the page tables.
double process::resident_kib() const {
    return proc_number("smaps_rollup", "\nRss:");
}

int process::descriptors() const {
    const std::filesystem::directory_iterator entries(format("/proc/%d/fd", pid_));
    return static_cast<int>(std::distance(begin(entries), end(entries)));
}

int process::sleeps() const {
    return proc_number("status", "\nvoluntary_ctxt_switches:");
}

int process::proc_number(const char* file, std::string_view label) const {
    const std::string text = read_file(format("/proc/%d/%s", pid_, file)).value_or("");
    // Labels begin with a line break to match whole names only: "voluntary_ctxt_switches:" is also
    // the end of "nonvoluntary_ctxt_switches:".
    const size_t at = text.find(label);
    if (at == text.npos) give_up(format("cannot read /proc/%d/%s, see %s", pid_, file, log_.c_str()));
    return to_int(text.substr(at + label.size()));
}

}  // namespace qnz::bench
