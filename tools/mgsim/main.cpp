// qnzsip-mgsim [--rtp-port=PORT] ADDRESS...: the stand-in media gateway, printing one line for each request.
#include <cstdio>
#include <span>

#include "core/clock.h"
#include "core/log.h"
#include "core/text.h"
#include "mgsim/gateway.h"

int main(int argc, char** argv) {
    using namespace qnz;
    mgsim::gateway gateway;
    std::span arguments(argv + 1, argv + argc);
    // The option is known only in first place; further on it would be taken for an address.
    if (!arguments.empty() && view_of(arguments[0]).starts_with("--rtp-port=")) {
        gateway.first_rtp_port = to_int(text_after(arguments[0], '='));
        arguments = arguments.subspan(1);
    }
    if (arguments.empty()) {
        log_print(log_stream::err,
                  "usage: qnzsip-mgsim [--rtp-port=PORT] ADDRESS...\n"
                  "  ADDRESS is a socket path, unix:PATH or [tcp:]A.B.C.D[:PORT]\n");
        return 2;
    }
    // Line buffering lets a program that reads our output through a pipe see each line at once.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    for (const char* address : arguments) {
        const auto reached_at = gateway.listen(address);
        if (!reached_at) {
            log_print(log_stream::err, "qnzsip-mgsim: cannot listen on %s\n", address);
            return 1;
        }
        // Prints the address as bound, so whoever asked for port 0 learns the real one.
        log_print(log_stream::out, "listening on %s\n", reached_at->c_str());
    }
    for (;;) {
        // Gathered anew each round, because serve() adds and drops connections. The wait has no
        // time limit: nothing happens here without input.
        auto fds = gateway.descriptors();
        if (clock_wait(fds, -1) < 0) return 1;
        gateway.serve();
        for (const auto& line : gateway.take_requests()) log_print(log_stream::out, "%s\n", line.c_str());
    }
}
