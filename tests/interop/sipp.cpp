/*
 * Starts SIPp for a single call, with the scenario's arguments first and then the loopback
 * address, the three reserved ports and the target, and does not wait for it to end.
 */
#include "interop/sipp.h"

namespace qnz::test {

sipp::sipp(const command_line& scenario, const std::string& target) {
    command_line command{"sipp"};
    command.insert(command.end(), scenario.begin(), scenario.end());
    command.insert(command.end(), {"-m", "1", "-nostdin", "-i", "127.0.0.1", "-bind_local", "-p",
                                   sip_port_.text(), "-mi", "127.0.0.1", "-mp", rtp_port_.text(), "-ci",
                                   "127.0.0.1", "-cp", control_port_.text(), target});
    process_.start(command);
}

}  // namespace qnz::test
