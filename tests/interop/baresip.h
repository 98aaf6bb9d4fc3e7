// baresip as the other telephone. It registers, answers at once, and sends a tone.
#pragma once

#include "interop/kamailio.h"

namespace qnz::test {

class baresip {
public:
    // Returns when it is registered.
    baresip(const std::string& display_name, const std::string& number, kamailio& proxy);

    void command(const std::string& name, const std::string& parameters = "");
    // The start of the address where it receives audio.
    std::string rtp_endpoint_prefix() const;

    // The JSON of its events, such as CALL_ESTABLISHED.
    growing_text events{[this] { return receive_all(); }};

private:
    void write_configuration() const;
    bool connect_control();
    std::string receive_all();

    reserved_port sip_port_, rtp_ports_, control_port_;
    child_process process_{"baresip"};
    unique_fd control_;
    std::string received_;
};

}  // namespace qnz::test
