// From the configuration to the first REGISTER, and the main loop at rest.
#include "app.h"
#include "core/settings.h"
#include "support/name_server.h"
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

struct StartUp : scenario {
    StartUp() {
        name_server_port = names.port();
        clock.add_peer([this] { return names.serve(); });
        // A start-up that retries for ever would hang the test.
        clock.add_peer([this] { return clock.now() - began > 3'600'000 && (std::abort(), false); });
    }

    void name_the_server() { store["SIP_CONTACT0_SERVER"] = format("sip.test:%d", far_end.port()); }

    name_server names;
    const msec began = clock.now();
};

TEST_F(StartUp, FailsWhenThePortIsTaken) {
    const loopback_socket squatter;
    store["SIP_LOCAL_PORT"] = std::to_string(squatter.port());
    EXPECT_EQ(try_start(), -1);
    EXPECT_TRUE(log.contains("socket bind error:Address already in use"));
    handset.expect_nothing();
}

TEST_F(StartUp, FailsAtOnceWithoutAnyServer) {
    store.erase("SIP_CONTACT0_SERVER");
    EXPECT_EQ(try_start(), -1);
    EXPECT_TRUE(log.contains("no proxy or server set"));
    EXPECT_EQ(clock.now(), began);
}

TEST_F(StartUp, FindsAServerThatOnlyTheHostsFileKnows) {
    name_the_server();
    hosts = "127.0.0.1 sip.test\n";
    resolv_conf = name_server::RESOLV_CONF;
    start();
    EXPECT_EQ(far_end.expect("REGISTER").time, began);
    EXPECT_TRUE(names.queries.empty());
}

TEST_F(StartUp, WaitsForNameServersThatAreWrittenLater) {
    name_the_server();
    names.hosts["sip.test"] = "127.0.0.1";
    clock.add_peer([this] {
        if (clock.now() - began > 30'000) dir.write("resolv.conf", name_server::RESOLV_CONF);
        return false;
    });
    start();
    // Each attempt takes ten seconds, and two more pass before the next.
    EXPECT_EQ(far_end.expect("REGISTER").time - began, 36'000);
    EXPECT_TRUE(log.contains("set addr error!"));
}

TEST_F(StartUp, APortForwardIsAdvertisedAndTheSocketIsMarked) {
    store["SIP_PORTFWD_GW"] = "192.0.2.9:5070";
    start({"--tos", "0x60"});
    EXPECT_EQ(far_end.expect("REGISTER").uri_in("Contact"), "sip:100@192.0.2.9:5070");

    int tos = 0;
    socklen_t size = sizeof tos;
    getsockopt(daemon().phone.sock, IPPROTO_IP, IP_TOS, &tos, &size);
    EXPECT_EQ(tos, 0x60);
}

TEST_F(StartUp, WithoutAServerPointToPointModeReportsItselfReady) {
    store.erase("SIP_CONTACT0_GROUP");
    store["SIP_P2P_ENABLE"] = "1";
    start();
    handset.expect_exactly("RSIP", "SVRD2");
    // Its keepalives would go to the SIP port of this machine.
    gi_no_keepalive = 1;
}

TEST_F(StartUp, AnIdleLoopSleepsUntilATimerIsDue) {
    start_registered({"--noalive"});
    advance(59s);
    for (int pass = 0; pass < 5; ++pass) {
        const msec before = clock.now();
        app_run_once(daemon());
        EXPECT_EQ(clock.now() - before, 10'000);
    }
}

}  // namespace
}  // namespace qnz::test
