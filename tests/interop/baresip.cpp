/*
 * Runs baresip as a child process and drives it over a TCP control connection. The constructor
 * writes the configuration and the account, starts the process, retries the connection until it is
 * accepted, and then waits for the proxy's log to show the registration. Commands go out on that
 * connection, and what comes back on it gathers in one string, which the growing text reads
 * through a callback.
 */
#include "interop/baresip.h"

#include "core/socket_io.h"
#include "core/text.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

constexpr const char* CONFIGURATION = R"(
net_interface 127.0.0.1
dns_server 127.0.0.1:9
audio_source ausine,440
audio_player aubridge,nowhere
audio_alert aubridge,nowhere
ausrc_srate 48000
ausrc_channels 2
module_path /usr/lib/baresip/modules
module g711.so
module ausine.so
module aubridge.so
module_app account.so
module_app menu.so
module_app ctrl_tcp.so
)";

}  // namespace

baresip::baresip(const std::string& display_name, const std::string& number, kamailio& proxy) {
    write_configuration();
    process_.dir.write("accounts", format("\"%s\" <%s>;auth_pass=%s;answermode=auto\n", display_name.c_str(),
                                          proxy.uri_of(number).c_str(), PASSWORD));
    process_.start({"baresip", "-4", "-s", "-f", process_.dir.path()});
    EXPECT_TRUE(eventually([this] { return connect_control(); })) << "baresip takes no commands";
    proxy.log.expect("registered " + number);
}

void baresip::command(const std::string& name, const std::string& parameters) {
    // Both values go into the JSON as they stand, so they must hold no quotes or backslashes.
    const std::string json = format(R"({"command":"%s","params":"%s"})", name.c_str(), parameters.c_str());
    // A netstring is the byte count, a colon, the text and a comma: `{}` would travel as `2:{},`.
    const std::string netstring = format("%zu:%s,", json.size(), json.c_str());
    EXPECT_EQ(send_datagram(control_.get(), netstring, {}), std::ssize(netstring));
}

// It picks any of the ten reserved ports, which differ in their last digit only.
std::string baresip::rtp_endpoint_prefix() const {
    return format("127.0.0.1:%d", rtp_ports_.number() / 10);
}

void baresip::write_configuration() const {
    const std::string ports =
        format("sip_listen %s\nctrl_tcp_listen %s\nrtp_ports %d-%d\n", sip_port_.endpoint().c_str(),
               control_port_.endpoint().c_str(), rtp_ports_.number(), rtp_ports_.number() + 9);
    process_.dir.write("config", ports + CONFIGURATION);
}

bool baresip::connect_control() {
    // Each try needs a new socket, as POSIX leaves the state of one whose connect failed
    // unspecified.
    control_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sock_address address = control_port_.address();
    return connect(control_.get(), address.get(), address.len) == 0;
}

std::string baresip::receive_all() {
    // Appends what has arrived and returns all the text since the start, not only the new part.
    for (ssize_t length = 0; (length = recv_datagram(control_.get(), gs_buffer)) > 0;) {
        received_.append(gs_buffer.data(), length);
    }
    return received_;
}

}  // namespace qnz::test
