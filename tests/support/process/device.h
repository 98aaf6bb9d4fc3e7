// One device with one telephone line: the real daemon and the real stand-in gateway, with the test as
// handset.
#pragma once

#include <string>

#include "support/loopback_socket.h"
#include "support/process/child_process.h"
#include "support/process/reserved_port.h"

namespace qnz::test {

constexpr const char* PASSWORD = "open-sesame";

// The user-interface process of the line. Its text has a line for each text from the daemon.
class udp_handset : public growing_text {
public:
    udp_handset() : growing_text([this] { return receive_all(); }) {}

    void send(std::string_view command);
    void lift() { send("hd"); }
    void hang_up() { send("hu"); }

    std::string endpoint() const { return endpoint_text(socket_.address()); }

private:
    std::string receive_all();

    loopback_socket socket_;
    sockaddr_in daemon_{};  // known once its greeting was read
    std::string received_;
};

class device {
public:
    // The number is also the login.
    device(std::string display_name, std::string own_number);

    // Each returns when the line is ready for a call.
    void start_point_to_point();
    void start_registered(const std::string& registrar, const std::string& more_keys = "");
    // With nothing but the gateway, the SIP port and these options. Does not wait.
    void start_with(command_line options, const std::string& store = "", command_line environment = {});

    // What to dial for it point to point.
    std::string address() const { return number + "@" + sip_port.endpoint(); }
    // Where the gateway says that it receives the audio of its first, second... session.
    std::string rtp_endpoint(int session) const;

    const std::string name;
    const std::string number;
    const reserved_port sip_port;
    const reserved_port first_rtp_port;

private:
    std::string keys_for(const std::string& server) const;

    // Over TCP, because for a UNIX gateway the daemon takes a fixed name in /tmp.
    reserved_port gateway_port_;
    child_process gateway_process_{name + "'s gateway"};

public:
    child_process daemon{name + "'s daemon"};
    udp_handset handset;
    growing_text& gateway = gateway_process_.out;
};

}  // namespace qnz::test
