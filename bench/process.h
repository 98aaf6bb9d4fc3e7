// A program under measurement, and what the kernel has counted for it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qnz::bench {

// Ends the run, and with it every process. A figure means nothing unless the whole load was answered.
[[noreturn]] void give_up(const std::string& reason);

class process {
public:
    // Its input is empty, and both its outputs go to the file NAME.log.
    process(const std::string& name, std::vector<std::string> command);
    ~process();
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    void await_output(std::string_view text) const;

    // User and system time of all its threads.
    double cpu_seconds() const;
    // The system time alone.
    double kernel_seconds() const;
    // Includes the pages that it shares with other processes.
    double resident_kib() const;
    int descriptors() const;
    // How often its main thread has gone to sleep.
    int sleeps() const;
    // Lines written to its log.
    int log_lines() const;

private:
    int proc_number(const char* file, std::string_view label) const;

    std::string log_;
    pid_t pid_;
};

}  // namespace qnz::bench
