// A program that runs for the length of a test.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "core/unique_fd.h"
#include "support/process/waiting.h"
#include "support/temp_dir.h"

namespace qnz::test {

using command_line = std::vector<std::string>;

// Neither it nor its own children outlive this object or the test's process, however that ends. The test
// fails when the program exits unasked or prints a sanitizer report, and a failed test shows all that it
// printed.
class child_process {
public:
    explicit child_process(std::string name) : name_(std::move(name)) {}
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    // It runs in `dir`, with nothing in its environment but these NAME=value texts.
    void start(const command_line& command, const command_line& environment = {});
    void stop();
    // Null when it keeps running or was ended by a signal.
    std::optional<int> await_exit_code();
    pid_t pid() const { return pid_; }

    void type(std::string_view input);
    void close_input() { input_.reset(); }

    const temp_dir dir;
    growing_text out{[this] { return printed("stdout"); }};
    growing_text err{[this] { return printed("stderr"); }};

private:
    std::string printed(const char* stream) const;
    bool has_exited(int& status);

    std::string name_;
    pid_t pid_ = 0;
    pid_t group_ = 0;
    unique_fd input_;
    unique_fd lifeline_;
};

}  // namespace qnz::test
