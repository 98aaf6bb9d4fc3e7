// The peer changes a call: it holds, retrieves, moves its media or switches to fax.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using ::testing::Contains;

// Connects a call, lets the peer send new offers in it, and checks the SIP answer, the texts to
// the handset and the commands to the gateway side by side. Tests start from talk_to_bob(), which
// notes when the call was answered, or from hold_bob(), which goes on to put the call on hold from
// our side. record() builds the expected call record from the noted time, so that has to be set
// first. The later fixtures let Bob take back a held call while our handset is on hook, and follow
// the ringing to each of its ends.
constexpr const char* BAD_SDP = "v=0\r\nnonsense";

struct PeerReinvite : scenario {
    PeerReinvite() { store["SIP_CONTACT0_EXPIRED"] = "3600"; }

    call_leg talk_to_bob(const command_line& options = {}) {
        start_registered(options);
        call_leg bob = connect_incoming();
        answered = clock.wall();
        return bob;
    }

    // Leaves the call in the line's queue.
    call_leg hold_bob(std::initializer_list<const char*> keys) {
        // The keys make our side send the INVITE that is accepted here. The texts of the hold are
        // dropped, so the lists in the tests begin after it.
        call_leg bob = talk_to_bob();
        for (const char* key : keys) handset.send(key);
        bob.accept("INVITE");
        forget_texts();
        return bob;
    }

    std::string record(int seconds) const {
        return "CDR I 200 \"Bob\" " + std::to_string(answered) + " " + std::to_string(seconds);
    }

    wall_time answered = 0;
};

TEST_F(PeerReinvite, HoldsAndRetrieves) {
    auto bob = talk_to_bob();
    bob.reinvite(hold_sdp());
    bob.expect(100);
    const sip_text ok = bob.expect(200);
    EXPECT_THAT(ok.body, HasSubstr("m=audio 20000 RTP/AVP 0 8\r\n"));
    EXPECT_EQ(ok.uri_in("Contact"), "sip:100@" + daemon_address());
    bob.ack();
    // A second, identical hold: the lists below still have a single "music" and a single "enable
    // off", so repeating it changes nothing.
    bob.renegotiate(hold_sdp());
    handset.expect_exactly("music");
    gateway.expect_exactly("1 enable off");

    bob.renegotiate(audio_sdp());
    handset.expect_exactly("ss");
    gateway.expect_exactly("1 enable on");
}

TEST_F(PeerReinvite, RetrievesFromAnotherAddress) {
    auto bob = talk_to_bob({"--music-on-hold", "0"});
    bob.renegotiate(hold_sdp());
    handset.expect_nothing();
    bob.renegotiate(audio_sdp(4100));
    // The first command belongs to the hold. The other three are the retrieval, which sets the new
    // port before it enables the channel.
    gateway.expect_exactly("1 enable off", "1 set ulaw/0 remote 127.0.0.1:4100", "1 set rfc2833/101",
                           "1 enable on");
}

TEST_F(PeerReinvite, EndsAHeldCallAndTheLineIdlesHalfAMinuteLater) {
    auto bob = talk_to_bob();
    bob.renegotiate(hold_sdp());
    advance(4s);
    bob.hang_up();
    // The 4 s on hold count as part of the call.
    handset.expect_exactly("music", "bz", "display CALL END", record(4));
    advance(30s);
    handset.expect_exactly("idle", "SCRI", "LED:OFF");
}

TEST_F(PeerReinvite, DoesNotKeepAHeldUserFromHangingUp) {
    auto bob = talk_to_bob();
    bob.renegotiate(hold_sdp());
    handset.hang_up();
    bob.accept("BYE");
    handset.expect_exactly("music", "idle", "SCRI", "LED:OFF", record(0));
}

// Only the address 0.0.0.0 is a hold.
TEST_F(PeerReinvite, MovesTheMediaOnceHoweverOftenItIsRepeated) {
    auto bob = talk_to_bob();
    const sip_text reinvite = bob.request(
        "INVITE", {{"P-Asserted-Identity: \"Carol\" <sip:300@host>"}, audio_sdp(4100) + "a=sendonly\r\n"});
    bob.expect(200);
    // The same request again, as after a lost answer. It must not run the media commands a second
    // time.
    far_end.send(reinvite);
    bob.cancel();
    // The INVITE and the CANCEL are both answered with 200, and only the CSeq tells them apart.
    // The CANCEL comes after the final answer and so no longer stops the change.
    EXPECT_EQ(bob.expect(200).cseq_method(), "CANCEL");
    bob.ack();
    handset.expect_exactly("callstate 300,Carol,0", "SCRI", "LED:OFF");
    gateway.expect_exactly("1 enable off", "1 set ulaw/0 remote 127.0.0.1:4100", "1 enable on",
                           "1 set rfc2833/101");
    bob.expect_nothing();
}

TEST_F(PeerReinvite, WithoutAnOfferGetsOursAndAnswersInTheAck) {
    auto bob = talk_to_bob();
    bob.reinvite("");
    EXPECT_THAT(bob.expect(200).body, HasSubstr("m=audio 20000 RTP/AVP 0 8 4 18 3"));
    // Our 200 carries the offer here, and the peer's address is unknown until the ACK brings its
    // answer, so the gateway has to wait for that.
    gateway.expect_nothing();
    bob.ack(audio_sdp(4100));
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4100", "1 enable on", "1 set rfc2833/101");
}

TEST_F(PeerReinvite, WithoutAnOfferIsOnlyAProbeInLinkTestMode) {
    auto bob = talk_to_bob({"--link-test"});
    EXPECT_EQ(bob.renegotiate("").body, "");
    gateway.expect_nothing();
}

TEST_F(PeerReinvite, ThatFailsEndsTheCall) {
    start_registered();
    // Without --t38 a fax offer cannot be accepted either. Both offers cost the call, but the
    // status tells a broken body from an unacceptable one.
    for (const auto& [offer, status] : {std::pair<std::string, int>{BAD_SDP, 400}, {fax_sdp(), 606}}) {
        auto bob = connect_incoming();
        answered = clock.wall();
        bob.reinvite(offer);
        far_end.reply(far_end.expect("BYE"), 200);
        bob.expect(status);
        handset.expect_exactly("display CALL END", record(0), "bz");
        EXPECT_EQ(gateway.open_sessions(), 0);
        // Puts the handset back on hook for the call of the next round.
        handset.hang_up();
    }
}

TEST_F(PeerReinvite, SwitchesToFaxAndBack) {
    auto bob = talk_to_bob({"--t38"});
    EXPECT_THAT(bob.renegotiate(fax_sdp()).body, HasSubstr(" udptl t38\r\n"));
    handset.expect_exactly("T38", "callstate 200,Bob,0", "SCRI", "LED:OFF");
    // Fax gets a gateway session of its own: 1 is closed and 2 opened. The way back to audio below
    // stays in session 2 and just sets it anew.
    gateway.expect_exactly("1 enable off", "1 close", "2 open", "2 set t38fax/0 remote 127.0.0.1:4002",
                           "2 enable on");

    EXPECT_THAT(bob.renegotiate(audio_sdp()).body, HasSubstr("m=audio "));
    gateway.expect("2 set ulaw/0 remote 127.0.0.1:4000", "2 enable on");
}

TEST_F(PeerReinvite, SwitchesToFaxStraightFromAHold) {
    auto bob = talk_to_bob({"--t38"});
    bob.renegotiate(hold_sdp());
    const sip_text ok = bob.renegotiate(fax_sdp());
    handset.expect("ss", "T38");
    gateway.expect("2 set t38fax/0 remote 127.0.0.1:4002", "2 enable on");
    // The answer has to name the port of the new session 2, as session 1 with its port is given up
    // in the switch.
    EXPECT_THAT(ok.body, HasSubstr(format("m=image %d ", port_of(*gateway.channel(2)->addr[MG_LOCAL_RTP]))));
}

TEST_F(PeerReinvite, RetrievesACallThatWasAnsweredOnHold) {
    start_registered();
    // The number is both the gateway session, which grows by one with each call, and the choice of
    // case: the second call rings before it is answered.
    for (const int session : {1, 2}) {
        handset.dial("200");
        auto bob = far_end.expect_invite("200");
        if (session == 2) bob.reply(180);
        bob.answer(hold_sdp());
        forget_texts();

        bob.renegotiate(audio_sdp(4100));
        handset.expect_exactly("ss", "callstate 200,,0", "SCRI", "LED:OFF", "CONNECTED");
        gateway.expect(format("%d set ulaw/0 remote 127.0.0.1:4100", session),
                       format("%d enable on", session));
        handset.hang_up();
        bob.accept("BYE");
    }
}

TEST_F(PeerReinvite, RetrievesACallThatWeHold) {
    auto bob = hold_bob({":hold"});
    bob.renegotiate(audio_sdp());
    handset.expect_exactly("ss", "callstate 200,Bob,0");
    // The offer repeats the known address, so enabling the channel is enough; a new port would
    // need a "set" as well.
    gateway.expect_exactly("1 enable on");
    handset.hang_up();
    bob.accept("BYE");
}

TEST_F(PeerReinvite, HoldsACallThatWeHold) {
    auto bob = hold_bob({":hold"});
    bob.renegotiate(hold_sdp());
    bob.renegotiate(audio_sdp());
    handset.expect_exactly("music", "ss");
    gateway.expect_exactly("1 enable off", "1 enable on");
}

TEST_F(PeerReinvite, RetrievesOverTheDialToneWhereAHoldChangesNothing) {
    auto bob = hold_bob({"hf"});
    bob.renegotiate(hold_sdp());
    // A broken offer ends a call that is being talked on, but here it costs no more than a 400:
    // the call stays queued and can still be retrieved below.
    bob.reinvite(BAD_SDP);
    bob.expect(400);
    handset.expect_nothing();
    gateway.expect_nothing();

    bob.renegotiate(audio_sdp(4100));
    advance(500ms);
    handset.expect_exactly("ss", "callstate 200,Bob,0", "SCRI", "LED:OFF", "callstate 200,Bob,0", "SCRI",
                           "LED:OFF", "tonef5");
    gateway.expect("1 set ulaw/0 remote 127.0.0.1:4100", "1 enable on");
}

TEST_F(PeerReinvite, IsRefusedDuringAnotherCallAndRetrievesAfterIt) {
    auto bob = hold_bob({"hf"});
    handset.send("300");
    auto carol = far_end.expect_invite("300");
    carol.answer();
    bob.reinvite(audio_sdp());
    // The refusal leaves Bob's call in the queue, so the same offer succeeds once Carol is gone.
    bob.expect(403);

    carol.hang_up();
    forget_texts();
    bob.renegotiate(audio_sdp());
    advance(1min);
    handset.expect_exactly("ss", "callstate 200,Bob,0", "SCRI", "LED:OFF", "tonef5");
    gateway.expect_exactly("1 enable on");
}

TEST_F(PeerReinvite, LeavesTheCallQueuedWhileTheLineIsBusyWithSomethingElse) {
    auto bob = hold_bob({"hf"});
    handset.send("300");
    far_end.expect_invite("300").reply(486);
    forget_texts();
    bob.renegotiate(audio_sdp(4100));
    handset.expect_nothing();
    // The new address is taken over at once, but the channel stays disabled and the handset hears
    // nothing. That is why ":retrieve" below needs no more than "enable on".
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4100", "1 set rfc2833/101");

    handset.send(":retrieve");
    bob.accept("INVITE");
    gateway.expect_exactly("1 enable on");
}

// Each test begins at the moment when the handset starts to ring for the retrieved call. The
// gateway has no command yet, because media waits until the user picks up.
struct RetrievedOnHook : PeerReinvite {
    RetrievedOnHook() {
        bob.renegotiate(audio_sdp());
        handset.expect_exactly("SCRI PICK UP TO RECONNECT 200", "lchold");
        gateway.expect_nothing();
    }

    // Initialised after the base class and before the constructor body, which already uses it.
    call_leg bob = hold_bob({":hold", "hu"});
};

TEST_F(RetrievedOnHook, IsPickedUp) {
    advance(5s);
    handset.lift();
    // Longer than the 180 s after which an unanswered ring-back ends, so a timer left running
    // would show up as a BYE to Bob.
    advance(4min);
    // The 5 in the callstate is the 5 s of ringing: the time runs on from the first answer and
    // does not restart at the pick-up.
    handset.expect_exactly("dial", "ss", "callstate 200,Bob,5", "SCRI", "LED:OFF", "tonef5");
    gateway.expect_exactly("1 enable on");
    bob.expect_nothing();
}

// Each way out of the ring-back ends the conversation that began when Bob was answered.
TEST_F(RetrievedOnHook, IsRefusedWithBye) {
    advance(3s);
    // The handset is already on hook, so hanging up again means refusing the call.
    handset.hang_up();
    bob.accept("BYE");
    handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", record(3));
    gateway.expect_exactly("1 close");
}

TEST_F(RetrievedOnHook, RingsOut) {
    advance(180s);
    bob.accept("BYE");
    handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", record(180));
}

TEST_F(RetrievedOnHook, IsEndedByThePeer) {
    advance(6s);
    bob.hang_up();
    handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", record(6));
    // The peer has ended the call itself, so no BYE of ours may follow.
    bob.expect_nothing();
}

// We call Bob, hold him and hang up; he takes the call back, and hangs up while it rings.
struct RingBackOfACallWePlaced : PeerReinvite {
    std::vector<std::string> end_ring_back(const command_line& options) {
        start_registered(options);
        handset.dial("200");
        auto bob = far_end.expect_invite("200");
        bob.answer();
        answered = clock.wall();
        advance(5s);
        handset.send(":hold");
        bob.accept("INVITE");
        handset.hang_up();
        bob.renegotiate(audio_sdp());
        advance(2s);
        // Leaves just the texts caused by Bob's hang-up in the list that is returned.
        forget_texts();
        bob.hang_up();
        return handset.take();
    }
};

TEST_F(RingBackOfACallWePlaced, IsRecordedAsOurs) {
    const auto texts = end_ring_back({});
    // The direction stays O although the last ringing was at our end. The 7 s are 5 s before the
    // hold and 2 s of ring-back.
    EXPECT_THAT(texts, Contains("CDR O 200 \"\" " + std::to_string(answered) + " 7"));
}

TEST_F(RingBackOfACallWePlaced, IsRecordedAsOursInTheNewDialect) {
    const auto texts = end_ring_back({"--newui"});
    EXPECT_THAT(texts, Contains("INFO CCP/1.0\ninfo-type: CDR\ndirection: OUT\nnumber: 200\nname: \nstart: " +
                                std::to_string(answered) + "\nduration: 7\n\n"));
}

TEST_F(RingBackOfACallWePlaced, HasNoRecordInTheOldDialect) {
    // Looks for the bare letters because both other dialects have them in their records, "CDR O"
    // as well as "info-type: CDR".
    EXPECT_THAT(end_ring_back({"--oldui"}), Not(Contains(HasSubstr("CDR"))));
}

}  // namespace
}  // namespace qnz::test
