// Calls between the real daemon and other people's software.
#include <gmock/gmock.h>

#include "interop/baresip.h"
#include "interop/sipp.h"
#include "support/loopback_socket.h"
#include "support/process/device.h"

namespace qnz::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The size of an RTP header without contributing sources. A packet must be longer than this, so a
// bare header does not count as audio.
constexpr size_t RTP_HEADER_SIZE = 12;

// The stand-in gateway carries no audio, so the test can listen in its place.
void expect_ulaw_audio_at(const reserved_port& rtp_port) {
    const loopback_socket gateway("127.0.0.1", rtp_port.number());
    EXPECT_TRUE(eventually([&] {
        const auto packet = gateway.receive();
        // The low seven bits of the second byte are the payload type, and 0 is PCMU. The mask
        // drops the marker bit, so 0x80 passes as well as 0x00.
        return packet && packet->data.size() > RTP_HEADER_SIZE && (packet->data[1] & 0x7f) == 0;
    })) << "no audio at "
        << rtp_port.endpoint();
}

// Each test begins with both telephones registered at one proxy: bob by his own constructor, alice
// by the body of this one.
struct Baresip : ::testing::Test {
    Baresip() { alice.start_registered(proxy.endpoint()); }

    void alice_calls_bob() {
        alice.handset.lift();
        alice.handset.send("200#");
        // The proxy refuses the first INVITE with a challenge and relays only the repeat that
        // carries credentials, so both lines must show up, in this order. Bob needs no step here
        // because his account answers by itself.
        proxy.log.expect("challenged INVITE from 100", "relayed INVITE from 100", "relayed ACK from 100");
        alice.handset.expect("CONNECTED");
        expect_conversation();
    }

    void bob_calls_alice() {
        bob.command("dial", proxy.uri_of("100"));
        alice.handset.expect("ci(200,Bob)", "rg1");
        bob.events.expect("CALL_RINGING");
        // Lifting is what answers, so it has to wait until the ringing was seen at both ends.
        alice.handset.lift();
        proxy.log.expect("relayed ACK from 200");
        expect_conversation();
    }

    void expect_conversation() {
        bob.events.expect("CALL_ESTABLISHED");
        // Only the start of the remote address can be checked, since baresip picks the last digit
        // of its port.
        alice.gateway.expect("1 set ulaw/0 remote " + bob.rtp_endpoint_prefix(), "1 enable on");
        expect_ulaw_audio_at(alice.first_rtp_port);
    }

    void alice_hangs_up() {
        alice.handset.hang_up();
        proxy.log.expect("relayed BYE from 100");
        bob.events.expect("CALL_CLOSED");
        alice.gateway.expect("1 close");
    }

    void bob_hangs_up() {
        bob.command("hangup");
        alice.handset.expect("display CALL END");
        alice.gateway.expect("1 close");
    }

    // The order of these members matters: bob's constructor writes the proxy's address into his
    // account and waits on its log, so the proxy must be running before him.
    kamailio proxy;
    baresip bob{"Bob", "200", proxy};
    device alice{"Alice", "100"};
};

TEST_F(Baresip, IsCalledAndHangsUp) {
    alice_calls_bob();
    bob_hangs_up();
}

TEST_F(Baresip, CallsAndIsHungUpOn) {
    bob_calls_alice();
    alice_hangs_up();
}

TEST_F(Baresip, IsHeldAndRetrieved) {
    bob_calls_alice();

    alice.handset.send(":hold");
    proxy.log.expect("relayed INVITE from 100", "relayed ACK from 100");
    bob.events.expect("CALL_REMOTE_SDP");
    alice.handset.expect("display HOLDING");
    alice.gateway.expect("1 enable off");

    // The same key sequence toggles: the first one held the call and switched the gateway's audio
    // off, this one retrieves it with another INVITE and switches the audio on again.
    alice.handset.send(":hold");
    proxy.log.expect("relayed INVITE from 100", "relayed ACK from 100");
    alice.gateway.expect("1 enable on");
    expect_ulaw_audio_at(alice.first_rtp_port);
    alice_hangs_up();
}

TEST_F(Baresip, HoldsAndRetrievesWithoutLosingTheCall) {
    alice_calls_bob();
    for (const char* command : {"hold", "resume"}) {
        bob.command(command);
        // Waiting for the ACK ends one INVITE transaction before the next command starts another,
        // so the two do not collide.
        proxy.log.expect("relayed INVITE from 200", "relayed ACK from 200");
    }
    expect_ulaw_audio_at(alice.first_rtp_port);
    // Read before alice hangs up, while the call should still stand.
    EXPECT_THAT(alice.handset.unread(), Not(HasSubstr("CALL END")));
    alice_hangs_up();
}

TEST_F(Baresip, IsTransferredToAThirdParty) {
    device carol("Carol", "300");
    carol.start_registered(proxy.endpoint());
    alice_calls_bob();

    alice.handset.send(":transfer");
    // Choosing the transfer sends a new INVITE to bob before any digit is dialled. Hanging up
    // after the number then completes the transfer.
    proxy.log.expect("relayed INVITE from 100", "relayed ACK from 100");
    alice.handset.send("300#");
    alice.handset.hang_up();
    carol.handset.expect("ci(200,Bob)", "rg1");
    carol.handset.lift();

    carol.gateway.expect("1 set ulaw/0 remote " + bob.rtp_endpoint_prefix(), "1 enable on");
    expect_ulaw_audio_at(carol.first_rtp_port);
    // The BYE is matched without a name, so it may come from either end.
    proxy.log.expect("relayed REFER from 100", "relayed NOTIFY from 200", "relayed BYE");
    alice.gateway.expect("1 close");
    EXPECT_THAT(alice.handset.unread(), Not(HasSubstr("TRANSFER FAILED")));
}

// The daemon as transferee: it tells baresip at once that it calls the target, and then how that ended.
TEST_F(Baresip, TransfersTheDaemonToAThirdParty) {
    device carol("Carol", "300");
    carol.start_registered(proxy.endpoint());
    bob_calls_alice();

    bob.command("transfer", proxy.uri_of("300"));
    proxy.log.expect("relayed REFER from 200", "relayed NOTIFY from 100");
    carol.handset.expect("rg1");
    carol.handset.lift();
    carol.gateway.expect("1 enable on");
    // A second NOTIFY, awaited only after carol has answered: it reports the outcome, where the
    // first told of the attempt.
    proxy.log.expect("relayed NOTIFY from 100");
    bob.events.expect("CALL_CLOSED");
    EXPECT_THAT(alice.handset.unread(), Not(HasSubstr("CALL END")));
    // Alice is now in a call with carol, so it is carol's telephone that must show the end.
    alice.handset.hang_up();
    carol.handset.expect("display CALL END");
}

TEST(Sipp, CallsTheDaemon) {
    kamailio proxy;
    device alice("Alice", "100");
    alice.start_registered(proxy.endpoint());

    // SIPp calls the daemon's own port directly; the proxy serves only for alice's registration.
    // The built-in scenario ends the call itself, which is why nobody hangs up here and the
    // gateway still gets its close.
    sipp caller({"-sn", "uac", "-s", "100"}, alice.sip_port.endpoint());

    alice.handset.expect("ci(sipp,sipp)", "rg1");
    alice.handset.lift();
    alice.gateway.expect("1 set ulaw/0 remote " + caller.rtp_port().endpoint(), "1 enable on", "1 close");
    alice.handset.expect("CONNECTED", "display CALL END");
    EXPECT_EQ(caller.await_exit_code(), 0) << caller.output();
}

}  // namespace
}  // namespace qnz::test
