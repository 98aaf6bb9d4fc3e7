// The load driver of scripts/bench. It finds the programs on the path and leaves their logs where it runs.
#include <algorithm>
#include <thread>

#include "bench/caller.h"
#include "core/log.h"
#include "core/text.h"

namespace qnz::bench {
namespace {

using namespace std::chrono_literals;

constexpr auto SETTLING_TIME = 1s;
constexpr auto LOAD_TIME = 10s;
constexpr auto IDLE_TIME = 20s;
constexpr int CALL_RATE = 25;
// 25 a second for 10 s makes 250 calls, the divisor of every per-call figure.
constexpr int CALLS = CALL_RATE * LOAD_TIME.count();
constexpr int FLOOD_RATE = 500;
constexpr int SOAK_CALLS = 10'000;
constexpr int SOAK_EARLY_CALLS = 2'000;
constexpr int SOAK_STEADY_RATE = 50;
constexpr int SOAK_BUSY_RATE = 250;
constexpr int SOAK_REPORTS = 5;
constexpr double KIB_PER_MIB = 1024;

// One program's results. measure_calls fills all but the two flood figures, which come from
// measure_flood.
struct figures {
    double idle_mib;
    double call_cpu_ms;
    double call_texts;
    double call_requests;
    double ringing_us;
    double flood_cpu_s;
    double flood_growth_mib;
};

// A step that is late is made up for by those behind it.
void at_rate(int per_second, int steps, const auto& step) {
    const auto start = stopwatch::now();
    for (int done = 1; done <= steps; ++done) {
        step();
        // Each step is timed from the common start and not from the step before it, so delays do
        // not add up. At 25 a second the third step is followed by a sleep until 120 ms after the
        // start. Multiplying before dividing keeps the rounding from growing with the count.
        std::this_thread::sleep_until(start + stopwatch::duration(1s) * done / per_second);
    }
    // One second of lag is allowed. Beyond that there is only a warning, and the figures are still
    // used.
    if (stopwatch::now() - start > stopwatch::duration(1s) * steps / per_second + 1s)
        log_print(log_stream::err, "bench: the load fell behind\n");
}

void at_rate(int per_second, const auto& step) {
    at_rate(per_second, per_second * int{LOAD_TIME.count()}, step);
}

double median_microseconds_at_call_rate(const auto& timed_step) {
    std::vector<stopwatch::duration> times;
    at_rate(CALL_RATE, [&] { times.push_back(timed_step()); });
    std::sort(times.begin(), times.end());
    // Of 250 sorted times this takes the one at index 125, the upper of the two in the middle.
    // Dividing by a floating-point microsecond keeps the fraction.
    return times[times.size() / 2] / 1.0us;
}

void measure_calls(agent&& callee, figures& result) {
    std::this_thread::sleep_for(SETTLING_TIME);
    // Read before the first call, so that it shows the program at rest.
    result.idle_mib = callee.program->resident_kib() / KIB_PER_MIB;
    caller far_end(callee);
    // The counters run from the start of the process. Only the differences across the load count,
    // which leaves out the cost of starting up.
    const double cpu_before = callee.program->cpu_seconds();
    const int texts_before = callee.texts_to_handset();
    const int requests_before = callee.gateway_requests();
    result.ringing_us = median_microseconds_at_call_rate([&] { return far_end.call(); });
    // Half a second of CPU over the 250 calls would give 2 ms for each.
    result.call_cpu_ms = (callee.program->cpu_seconds() - cpu_before) * 1000 / CALLS;
    result.call_texts = static_cast<double>(callee.texts_to_handset() - texts_before) / CALLS;
    result.call_requests = static_cast<double>(callee.gateway_requests() - requests_before) / CALLS;
}

void measure_flood(agent&& callee, figures& result) {
    std::this_thread::sleep_for(SETTLING_TIME);
    caller far_end(callee);
    const double cpu_before = callee.program->cpu_seconds();
    const double memory_before = callee.program->resident_kib();
    // This makes 5,000 requests in 10 s. Each one waits for its 200, so there is never more than
    // one outstanding.
    at_rate(FLOOD_RATE, [&] { far_end.ask_options(); });
    result.flood_cpu_s = callee.program->cpu_seconds() - cpu_before;
    result.flood_growth_mib = (callee.program->resident_kib() - memory_before) / KIB_PER_MIB;
}

// Each load meets a fresh process.
template <class Agent>
figures measure(const char* name) {
    log_print(log_stream::err, "Measuring %s...\n", name);
    figures result{};
    // The temporary agent lives until the end of this statement. Its processes are therefore gone
    // before the next line starts new ones, which write to logs of the same names.
    measure_calls(Agent(), result);
    measure_flood(Agent(), result);
    return result;
}

void print_table(const figures& ours, const figures& theirs) {
    const auto row = [&](const std::string& name, double figures::*figure, const char* unit, double aim) {
        // Less is better in every row. With 2 MiB against 5 MiB the ratio is 0.40, which meets an
        // aim of 0.5.
        const double ratio = ours.*figure / theirs.*figure;
        log_print(log_stream::out, "| %-42s | %5.2f %-3s | %5.2f %-3s | %5.2f | %4.2f %-6s |\n", name.c_str(),
                  ours.*figure, unit, theirs.*figure, unit, ratio, aim, ratio <= aim ? "met" : "MISSED");
    };
    log_print(log_stream::out, "\n| %-42s |    qnzsip |   baresip | ratio | aim         |\n", "");
    log_print(log_stream::out, "|%s|----------:|----------:|------:|-------------|\n",
              std::string(44, '-').c_str());
    row("resident memory when idle", &figures::idle_mib, "MiB", 0.5);
    row(format("CPU for one answered call, at %d a second", CALL_RATE), &figures::call_cpu_ms, "ms", 0.75);
    row(format("CPU under %d OPTIONS a second for %d s", FLOOD_RATE, int{LOAD_TIME.count()}),
        &figures::flood_cpu_s, "s", 0.25);
    row("memory grown under that flood", &figures::flood_growth_mib, "MiB", 0.25);
    log_print(log_stream::out, "\n");
}

double echo_microseconds() {
    // An agent without a program: it only supplies the address that begin_exchange writes into the
    // request. The datagrams themselves go to the echo.
    agent nobody;
    caller far_end(nobody);
    udp_socket echo;
    const std::jthread echoing([&] {
        // The count must equal the number of steps that at_rate makes below, which is also 250. If
        // it were larger, the thread would wait for a datagram that never comes; if smaller, the
        // caller would. The thread is declared after the echo socket, so it is joined before that
        // socket closes.
        for (int i = 0; i < CALLS; ++i) {
            const std::string datagram = echo.await("");
            echo.send(datagram, echo.last_sender);
        }
    });
    return median_microseconds_at_call_rate([&] { return far_end.bounce(echo.address()); });
}

void print_idle_wakeups() {
    const qnzsip_agent idle;
    std::this_thread::sleep_for(SETTLING_TIME);
    // Taken after the settling time, so that sleeps during the start are left out.
    const int before = idle.program->sleeps();
    std::this_thread::sleep_for(IDLE_TIME);
    log_print(log_stream::out, "Wake-ups in %d idle seconds: %d (the keepalive timer runs every 10 s)\n",
              int{IDLE_TIME.count()}, idle.program->sleeps() - before);
}

// The daemon remembers each call for 32 s after its answer, so the lists that it searches for every datagram
// fill up in the first 2,000 calls at 50 a second and then stay full. A call should cost as much late as
// early.
void print_soak(int rate) {
    qnzsip_agent callee;
    caller far_end(callee);
    const auto call = [&] { far_end.call(); };
    const double cpu_start = callee.program->cpu_seconds();
    const double kernel_start = callee.program->kernel_seconds();
    double cpu_early = 0;
    for (int calls = 0; calls < SOAK_CALLS;) {
        // The first round has 2,000 calls and the five after it 1,600 each, so the rounds end
        // exactly at 2,000, 3,600 and so on up to 10,000. The split has to divide evenly, or the
        // last round would overshoot.
        const int steps =
            calls < SOAK_EARLY_CALLS ? SOAK_EARLY_CALLS : (SOAK_CALLS - SOAK_EARLY_CALLS) / SOAK_REPORTS;
        at_rate(rate, steps, call);
        calls += steps;
        // True once only, after the first round, which ends on this very number.
        if (calls == SOAK_EARLY_CALLS) cpu_early = callee.program->cpu_seconds();
        log_print(log_stream::out, "After %5d calls at %d a second: %.0f KiB resident, %d descriptors\n",
                  calls, rate, callee.program->resident_kib(), callee.program->descriptors());
    }
    const double cpu_end = callee.program->cpu_seconds();
    const double kernel_share = (callee.program->kernel_seconds() - kernel_start) / (cpu_end - cpu_start);
    log_print(
        log_stream::out,
        "CPU per call at %d a second: %.2f ms in the first %d calls, %.2f ms in the next %d; %.0f %% of "
        "it in the kernel\n",
        rate, (cpu_early - cpu_start) * 1000 / SOAK_EARLY_CALLS, SOAK_EARLY_CALLS,
        (cpu_end - cpu_early) * 1000 / (SOAK_CALLS - SOAK_EARLY_CALLS), SOAK_CALLS - SOAK_EARLY_CALLS,
        100 * kernel_share);
}

}  // namespace
}  // namespace qnz::bench

int main() {
    using namespace qnz;
    using namespace qnz::bench;
    // The programs are measured one after the other, so neither takes CPU time from the other.
    const figures ours = measure<qnzsip_agent>("qnzsip");
    const figures theirs = measure<baresip_agent>("baresip");
    print_table(ours, theirs);
    // The echo is measured while the arguments are evaluated, after both programs have ended. It
    // shows how much of the other two times is the cost of sockets and thread switches alone.
    log_print(log_stream::out, "INVITE to 180, median: %.0f us (baresip %.0f us, a bare UDP echo %.0f us)\n",
              ours.ringing_us, theirs.ringing_us, echo_microseconds());
    log_print(log_stream::out, "A call takes %.1f texts to the handset and %.1f requests to the gateway\n",
              ours.call_texts, ours.call_requests);
    print_idle_wakeups();
    print_soak(SOAK_STEADY_RATE);
    print_soak(SOAK_BUSY_RATE);
}
