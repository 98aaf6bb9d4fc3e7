// All signalling through a relay server.
#include "support/rig/rig.h"
#include "support/scripted_relay.h"

namespace qnz::test {
namespace {

using ::testing::Contains;
using ::testing::ExitedWithCode;
using ::testing::StartsWith;

// The C library refuses this name without asking a name server.
const std::string NO_SUCH_HOST = "1.2.3.4.5";

struct ThroughRelay : scenario {
    scripted_relay& add_relay() {
        scripted_relay& added = relays.emplace_back();
        clock.add_peer([&added] { return added.serve(); });
        return added;
    }

    static std::string entry(const scripted_relay& server) { return endpoint_text(server.address()); }

    static command_line options_for(const std::string& servers, command_line more = {}) {
        more.insert(more.end(),
                    {"--relay-server", servers, "--relay-user", "alice", "--relay-passwd", "secret"});
        return more;
    }

    sip_text register_through(scripted_relay& server, const command_line& options) {
        start(options);
        server.take_public_port(daemon().phone.sock);
        const sip_text registration = far_end.expect("REGISTER");
        far_end.reply(registration, 200);
        handset.expect("SVRD0");
        advance(1s);
        return registration;
    }

    void expect_registration_and_calls(const command_line& method) {
        const sip_text registration = register_through(relay, options_for(entry(relay), method));
        EXPECT_THAT(daemon_address(), StartsWith("127.0.0.2:"));
        EXPECT_THAT(registration.header("Via"), StartsWith("SIP/2.0/UDP " + daemon_address() + ";"));
        EXPECT_EQ(registration.uri_in("Contact"), "sip:100@" + daemon_address());

        auto callee = connect_outgoing();
        handset.hang_up();
        callee.accept("BYE");
        connect_incoming().hang_up();
        handset.expect("bz");
        EXPECT_FALSE(log.contains("secret"));
    }

    std::list<scripted_relay> relays;
    scripted_relay& relay = add_relay();
};

TEST_F(ThroughRelay, RegistersAndCallsWithUserAndPassword) {
    expect_registration_and_calls({});
    EXPECT_THAT(relay.control_bytes, HasSubstr("secret"));
    EXPECT_THAT(relay.datagrams, Contains(HasSubstr("INVITE sip:200@")));
}

TEST_F(ThroughRelay, RegistersAndCallsWithTheEncryptingMethod) {
    expect_registration_and_calls({"--relay-encrypt"});
    EXPECT_THAT(relay.control_bytes, Not(HasSubstr("secret")));
    EXPECT_THAT(relay.datagrams, Not(Contains(HasSubstr("SIP/2.0"))));
}

TEST_F(ThroughRelay, ARequestThatBypassesTheRelayIsIgnored) {
    register_through(relay, options_for(entry(relay)));
    EXPECT_EQ(far_end.ask("OPTIONS", "100").status(), 200);
    sip_peer& stranger = add_peer();
    stranger.daemon_address = make_sockaddr_in(htonl(INADDR_LOOPBACK), port_of(far_end.daemon_address));
    EXPECT_EQ(stranger.ask("OPTIONS", "100").status(), 0);
}

TEST_F(ThroughRelay, TheListIsWalkedUntilAServerLetsUsIn) {
    scripted_relay &refusing = add_relay(), &silent = add_relay(), &spare = add_relay();
    refusing.password = "another";
    silent.silent = true;
    const std::string servers =
        NO_SUCH_HOST + "," + entry(refusing) + "," + entry(silent) + ",127.0.0.2," + entry(spare);
    const msec began = clock.now();

    const sip_text registration = register_through(
        relay, options_for(servers, {"--relay-port", std::to_string(port_of(relay.address()))}));
    EXPECT_TRUE(log.contains("cannot relove relay server name"));
    EXPECT_EQ(refusing.connections, 5);
    EXPECT_EQ(silent.connections, 1);
    EXPECT_EQ(relay.connections, 1);
    EXPECT_EQ(spare.connections, 0);
    EXPECT_EQ(registration.time - began, 20'000);
}

TEST_F(ThroughRelay, TheDaemonEndsWhenNoServerLetsItIn) {
    relay.reply_code = 2;
    const command_line options = options_for(NO_SUCH_HOST + "," + entry(relay));
    EXPECT_EXIT((log_use(nullptr), start(options)), ExitedWithCode(255), "cannot bind relay socket!");
}

TEST_F(ThroughRelay, TheDaemonEndsAfterSixUnansweredKeepalives) {
    far_end.answers["REGISTER"] = 200;
    start(options_for(entry(relay)));
    relay.take_public_port(daemon().phone.sock);
    advance(10min);

    relay.answers_keepalives = false;
    advance(209s);
    EXPECT_EXIT(advance(1s), ExitedWithCode(255), "");

    // Here the seventh is not due yet, and a single answer is enough.
    relay.send_datagram_to_client(std::string("\xDB\1\0\1\0\0\0\0\0\0", 10));
    relay.answers_keepalives = true;
    advance(1min);
}

TEST_F(ThroughRelay, TheDaemonEndsWhenTheRelayClosesTheControlConnection) {
    auto lose_the_connection = [this] {
        register_through(relay, options_for(entry(relay)));
        relay.close_control();
        advance(29s);
    };
    EXPECT_EXIT(lose_the_connection(), ExitedWithCode(255), "");
}

}  // namespace
}  // namespace qnz::test
