// SIPp as a scripted caller, on ports of its own and sending its media to one of them.
#pragma once

#include <optional>
#include <string>

#include "support/process/child_process.h"
#include "support/process/reserved_port.h"

namespace qnz::test {

class sipp {
public:
    // Places one call to `target` as the scenario says: "-sn uac" for the built-in one, "-sf FILE" for
    // another.
    sipp(const command_line& scenario, const std::string& target);

    // Where its media arrive.
    const reserved_port& rtp_port() const { return rtp_port_; }
    std::optional<int> await_exit_code() { return process_.await_exit_code(); }
    std::string output() const { return process_.out.all() + process_.err.all(); }

private:
    reserved_port sip_port_, rtp_port_, control_port_;
    child_process process_{"sipp"};
};

}  // namespace qnz::test
