/*
 * Runs the daemon and its gateway as child processes and plays the handset over UDP. The
 * constructor brings the gateway up first; a start function then launches the daemon with the
 * ports reserved here. The handset must read something before it can send, since it learns the
 * daemon's address from the datagrams it receives.
 */
#include "support/process/device.h"

#include "core/text.h"

namespace qnz::test {

void udp_handset::send(std::string_view command) {
    socket_.send(command, daemon_);
}

std::string udp_handset::receive_all() {
    while (const auto text = socket_.receive()) {
        daemon_ = text->from;
        received_ += text_before(text->data, '\0');
        received_ += '\n';
    }
    // It returns everything since the start, not just the news, because growing_text keeps its
    // place as an offset into the whole text.
    return received_;
}

device::device(std::string display_name, std::string own_number)
    : name(std::move(display_name)), number(std::move(own_number)) {
    gateway_process_.start({QNZ_MGSIM, "--rtp-port=" + first_rtp_port.text(), gateway_port_.endpoint()});
    gateway.expect("listening");
}

void device::start_point_to_point() {
    start_with({"--p2p", "--no-ui", "--ui", handset.endpoint(), "-u", number, "-n", name});
    handset.expect("SVRD2");
    gateway.expect("info");
}

void device::start_registered(const std::string& registrar, const std::string& more_keys) {
    start_with({"--syscfg", "--rereg-inval=1"}, keys_for(registrar) + more_keys);
    handset.expect("SVRD");
    gateway.expect("info");
}

void device::start_with(command_line options, const std::string& store, command_line environment) {
    // The program must be the first word, so these go in front of the caller's options.
    options.insert(options.begin(),
                   {QNZ_DAEMON, "--mg", gateway_port_.endpoint(), "--lport", sip_port.text()});
    environment.push_back("QNZSIP_SYSCFG=" + daemon.dir.write("store", store));
    daemon.start(options, environment);
}

std::string device::rtp_endpoint(int session) const {
    // Sessions count from 1 and lie two ports apart: with a first port of 10000, session 3 is at
    // 10004. The fifth is the last to fit into the reserved block of ten.
    return format("127.0.0.1:%d", first_rtp_port.number() + 2 * (session - 1));
}

std::string device::keys_for(const std::string& server) const {
    const std::pair<std::string, std::string> keys[] = {
        {"SIP_LOCAL_PORT", sip_port.text()},
        {"SIP_GROUP_NUM", "1"},
        {"SIP_LINE0_MG", gateway_port_.endpoint()},
        {"SIP_LINE0_UI", handset.endpoint()},
        {"SIP_CONTACT0_GROUP", "0"},
        {"SIP_CONTACT0_SERVER", server},
        {"SIP_CONTACT0_DIAL_DIGITS", number},
        {"SIP_CONTACT0_DISPLAY_NAME", name},
        {"SIP_CONTACT0_LOGIN", number},
        {"SIP_CONTACT0_PASSWD", PASSWORD},
    };
    std::string store;
    for (const auto& [key, value] : keys) store += key + "=" + value + "\n";
    return store;
}

}  // namespace qnz::test
