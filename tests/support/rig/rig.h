// The real application in this process, on real sockets, between a scripted far end, handset and gateway, on
// a clock that only the scenario moves.
#pragma once

#include <gmock/gmock.h>

#include <chrono>
#include <list>
#include <map>
#include <memory>

#include "core/text.h"
#include "phone/app.h"
#include "support/log_capture.h"
#include "support/process/reserved_port.h"
#include "support/rig/neighbours.h"
#include "support/rig/sip_peer.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"

namespace qnz::test {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

using command_line = std::vector<std::string>;

class rig {
public:
    rig();
    ~rig();

    // Starts the daemon from `store` and these options. try_start() gives what app_init() gave.
    void start(const command_line& options = {});
    int try_start(const command_line& options = {});
    // Also has every REGISTER granted from now on, waits for the gateway, and forgets what was said so far.
    void start_registered(const command_line& options = {});

    // Our call to 200, not yet answered, with what dialling showed forgotten. `digits` may have prefixes.
    call_leg call_out(const located_text& digits = "200");
    // A conversation, with what it took to get there forgotten. The first needs the handset down.
    call_leg connect_outgoing(const located_text& number = "200");
    call_leg connect_incoming(const call_options& caller = {});

    // Lets the daemon do all that it can without time passing.
    void settle();
    // Whatever these steps send is there before the daemon gets its next turn.
    void at_once(const std::function<void()>& steps);
    void advance(std::chrono::milliseconds duration);
    void forget_texts();

    // Before start(): one more line in the first group, and one more server.
    scripted_handset& add_line();
    sip_peer& add_peer();
    // Sets the keys of that account; `number` also serves as its login, with the password "secret".
    void add_account(int id, const std::string& number, const sip_peer& server);

    // Everybody hangs up and the timers run out; then nothing may be left of any call.
    void expect_nothing_left_behind();

    // For what cannot be seen from outside.
    app& daemon() { return *app_; }
    std::string daemon_address() const { return endpoint_text(far_end.daemon_address); }

private:
    void run_pass(msec max_wait);

    // The daemon's SIP port, kept from every other test until the rig goes.
    reserved_port sip_port_;
    std::list<scripted_handset> handsets_;
    std::list<sip_peer> peers_;
    std::unique_ptr<app> app_;
    bool paused_ = false;

public:
    test_clock clock;
    temp_dir dir;
    log_capture log;
    // One group with one line and one account, the number 100 of "Alice", registered at the far end.
    std::map<std::string, std::string> store;
    // Otherwise the options alone describe the phone.
    bool configured_by_store = true;
    // What /etc/resolv.conf and /etc/hosts say, and the name servers' port.
    std::string resolv_conf, hosts;
    std::uint16_t name_server_port = 0;

    scripted_gateway gateway;
    sip_peer& far_end = add_peer();
    scripted_handset& handset = add_line();
};

class scenario : public ::testing::Test, public rig {
protected:
    void TearDown() override { expect_nothing_left_behind(); }
};

}  // namespace qnz::test
