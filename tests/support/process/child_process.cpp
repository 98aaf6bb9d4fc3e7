#include "support/process/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/file.h"

namespace qnz::test {
namespace {

// Leads the program's process group, and ends the whole group when the test's end of its input closes.
const command_line WATCHDOG = {"/bin/sh", "-c", "read -r line; kill -s KILL 0"};

std::vector<char*> pointers_to(command_line& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Servers live in sbin, which is not on an ordinary user's path.
std::string locate(const std::string& program) {
    const std::string in_sbin = "/usr/sbin/" + program;
    return access(in_sbin.c_str(), X_OK) == 0 ? in_sbin : program;
}

// Gives the pid, or 0, and leaves the writing end of the program's standard input in `input`.
pid_t spawn(command_line command, command_line environment, const temp_dir& dir, pid_t group,
            unique_fd& input) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return 0;
    const unique_fd reading_end(ends[0]);
    input.reset(ends[1]);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addchdir_np(&files, dir.path().c_str());
    posix_spawn_file_actions_adddup2(&files, reading_end.get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "stdout", O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "stderr", O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, group);

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, locate(command[0]).c_str(), &files, &attributes,
                                   pointers_to(command).data(), pointers_to(environment).data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    EXPECT_EQ(error, 0) << "cannot start " << command[0] << ": " << std::strerror(error);
    return error ? 0 : pid;
}

bool has_sanitizer_report(const std::string& log) {
    return log.find("Sanitizer") != log.npos || log.find("runtime error:") != log.npos;
}

}  // namespace

child_process::~child_process() {
    stop();
    EXPECT_FALSE(has_sanitizer_report(err.all())) << name_;
    if (!::testing::Test::HasFailure()) return;
    const std::string shown = "---- " + name_ + "\n" + out.all() + err.all() + "\n";
    std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void child_process::start(const command_line& command, const command_line& environment) {
    // The program's own children then come to us when it dies, so that stop() can wait for them too.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    group_ = spawn(WATCHDOG, {}, dir, 0, lifeline_);
    ASSERT_NE(group_, 0);
    pid_ = spawn(command, environment, dir, group_, input_);
}

void child_process::stop() {
    if (!group_) return;
    int status = 0;
    EXPECT_FALSE(has_exited(status)) << name_ << " ended unasked, with wait status " << status;
    kill(-group_, SIGKILL);
    while (waitpid(-group_, nullptr, 0) > 0) {
    }
    pid_ = group_ = 0;
}

std::optional<int> child_process::await_exit_code() {
    int status = 0;
    if (!eventually([&] { return has_exited(status); }) || !WIFEXITED(status)) return std::nullopt;
    return WEXITSTATUS(status);
}

void child_process::type(std::string_view input) {
    // A program that has died must fail the test, not end it before the logs are shown.
    const auto before = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(write(input_.get(), input.data(), input.size()), std::ssize(input)) << name_;
    std::signal(SIGPIPE, before);
}

std::string child_process::printed(const char* stream) const {
    return read_file(dir.path(stream)).value_or("");
}

bool child_process::has_exited(int& status) {
    if (!pid_ || waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = 0;
    return true;
}

}  // namespace qnz::test
