#include <gmock/gmock.h>
#include <sys/resource.h>

#include <csignal>
#include <new>

#include "core/log_output.h"
#include "core/out_of_memory.h"
#include "core/text.h"
#include "support/log_capture.h"

namespace qnz::test {
namespace {

TEST(Log, FramesALine) {
    log_capture log;
    log_line("a.cpp", 7, "run", "n=%d", 3);
    EXPECT_EQ(log.text(), "\033[1;32ma.cpp:7:run():\033[mn=3\n");
}

TEST(Log, MasksDigestResponses) {
    const std::pair<const char*, const char*> cases[] = {
        {R"(nonce="1", response="6629fa", qop=auth)", R"(nonce="1", response="***", qop=auth)"},
        {"RESPONSE \t= 6629fa,nc=1", "RESPONSE \t= ***,nc=1"},
        {"response=\r\n \"66\"\r\nX: response=29\r\n", "response=\r\n \"***\"\r\nX: response=***\r\n"},
        {R"(uri="sip:a@h?response=", response="6629fa")", R"(uri="sip:a@h?response="***"***")"},
        {"opaque=response=response=6629fa,nc=1", "opaque=response=***=***,nc=1"},
        {"response=\"cut short", "response=\"***"},
        {"a response came, response=\"\" response=", "a response came, response=\"\" response="},
    };
    for (auto [text, expected] : cases) {
        log_capture log;
        log_print(log_stream::out, "%s", text);
        EXPECT_EQ(log.out(), expected);
        LOG("%s", text);
        EXPECT_TRUE(log.text().ends_with(std::string(expected) + "\n"));
    }
}

void log_to_a_pipe_without_reader() {
    std::signal(SIGPIPE, SIG_DFL);
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDERR_FILENO) < 0 || close(ends[0]) != 0) _exit(1);
    errno = ENOENT;
    LOG("anybody there?");
    _exit(errno == ENOENT ? 0 : 2);
}

TEST(LogDeathTest, OutlivesItsReaderAndKeepsErrno) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(log_to_a_pipe_without_reader(), testing::ExitedWithCode(0), "");
}

void log_held_line_then(void (*ending)()) {
    const rlimit no_core_dump{};
    setrlimit(RLIMIT_CORE, &no_core_dump);
    for (const int number : {SIGSEGV, SIGTERM}) std::signal(number, SIG_DFL);
    log_hold();
    for (int i = 0; i < 3000; ++i) log_print(log_stream::err, "line %d;", i);
    log_print(log_stream::err, "%20000s;", "long");
    log_print(log_stream::err, "last words");
    ending();
}

void run_and_be_killed() {
    log_run();
    log_print(log_stream::err, ", and more");
    clock_wait({}, std::max<msec>(log_get_timeout(), 0));
    log_run();
    raise(SIGKILL);
}

TEST(LogDeathTest, HeldLinesComeOutInOrderHoweverTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string all;
    for (int i = 0; i < 3000; ++i) all += format("line %d;", i);
    const auto is_whole = testing::HasSubstr(all + format("%20000s;last words", "long"));
    EXPECT_EXIT(log_held_line_then([] { raise(SIGSEGV); }), testing::KilledBySignal(SIGSEGV), is_whole);
    EXPECT_EXIT(log_held_line_then([] { raise(SIGTERM); }), testing::KilledBySignal(SIGTERM), is_whole);
    EXPECT_EXIT(log_held_line_then(std::abort), testing::KilledBySignal(SIGABRT), is_whole);
    EXPECT_EXIT(log_held_line_then(fatal_exit), testing::ExitedWithCode(255), is_whole);
    EXPECT_EXIT(log_held_line_then(run_and_be_killed), testing::KilledBySignal(SIGKILL),
                "last words, and more");
}

// The sanitizer's allocator never calls the handler itself.
TEST(LogDeathTest, RunningOutOfMemoryIsReportedAndFatal) {
    EXPECT_EXIT((out_of_memory_install(), std::get_new_handler()()), testing::ExitedWithCode(255),
                "malloc fail: ");
}

}  // namespace
}  // namespace qnz::test
