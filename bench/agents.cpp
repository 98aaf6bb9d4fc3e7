/*
 * Starts the two programs to be compared and brings each to the point where it takes calls. Each
 * constructor returns only after it has seen the expected log output or handset text, so a caller
 * may send at once. For qnzsip the gateway comes up before the daemon.
 */
#include "bench/agents.h"

#include <fcntl.h>

#include "core/text.h"

namespace qnz::bench {
namespace {

constexpr const char* GATEWAY_PATH = "./gateway";

constexpr const char* BARESIP_CONFIGURATION = R"(
net_interface 127.0.0.1
dns_server 127.0.0.1:9
module_path /usr/lib/baresip/modules
module g711.so
module_tmp account.so
module_app menu.so
)";

void write_file(const char* path, std::string_view text) {
    const unique_fd file(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    // A failed open needs no check of its own, since writing to an invalid descriptor returns -1.
    if (write(file.get(), text.data(), text.size()) != std::ssize(text))
        give_up(format("cannot write %s", path));
}

}  // namespace

qnzsip_agent::qnzsip_agent() : gateway_("gateway", {"qnzsip-mgsim", GATEWAY_PATH}) {
    gateway_.await_output("listening");
    program.emplace("qnzsip",
                    std::vector<std::string>{"qnzsip", "--p2p", "--no-ui", "-u", "100", "--mg", GATEWAY_PATH,
                                             "--ui", endpoint_text(handset_.address()), "--lport",
                                             std::to_string(port_of(address))});
    handset_.await("SVRD2");
    gateway_.await_output("info");
}

void qnzsip_agent::pick_up() {
    handset_.await("rg1");
    // The reply goes to whoever sent the text just awaited.
    handset_.send("hd", handset_.last_sender);
}

void qnzsip_agent::put_down() {
    handset_.await("CDR I");
    handset_.send("hu", handset_.last_sender);
    // Waiting here keeps the next call from starting before this one has left the handset.
    handset_.await("idle");
}

baresip_agent::baresip_agent() {
    write_file("config", "sip_listen " + endpoint_text(address) + BARESIP_CONFIGURATION);
    // It answers by itself, so pick_up stays empty.
    write_file("accounts", "<sip:100@127.0.0.1>;regint=0;answermode=auto\n");
    program.emplace("baresip", std::vector<std::string>{"baresip", "-4", "-f", "."});
    program->await_output("baresip is ready");
}

}  // namespace qnz::bench
