// A second call for a busy line: it waits, is decided upon, or takes the place of the first.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using ::testing::Contains;

constexpr const char* MISSED = "CDR I 300 \"Carol\" 0 0";

struct WaitingCall : scenario {
    WaitingCall() { store["SIP_CONTACT0_EXPIRED"] = "3600"; }

    call_leg talk_to_bob(const command_line& options = {}) {
        start_registered(options);
        return connect_incoming();
    }

    call_leg carol_calls(const header_lines& headers = {}, const std::string& sdp = audio_sdp(4300)) {
        return far_end.invite("100", {.from = "300", .name = "Carol", .headers = headers, .body = sdp});
    }

    call_leg carol_waits() {
        call_leg carol = carol_calls();
        carol.expect(180);
        forget_texts();
        return carol;
    }
};

TEST_F(WaitingCall, IsShownUntilItIsCancelled) {
    auto bob = talk_to_bob();
    auto carol = carol_calls();
    carol.expect(180);
    handset.expect_exactly("T_OB_DTMF 0", "callstate 200,Bob,0", "SCRI 300 pending", "LED:ON");

    carol.cancel();
    carol.expect(200);
    carol.expect(487);
    handset.expect_exactly(MISSED, "callstate 200,Bob,0", "SCRI", "LED:OFF");
    gateway.expect_exactly("2 open", "2 close");
    bob.expect_nothing();
}

TEST_F(WaitingCall, GoesToTheShortestQueueAndIsRefusedWhenAllAreFull) {
    scripted_handset& second = add_line();
    talk_to_bob();
    second.lift();
    carol_calls().expect(180);
    handset.expect("SCRI 300 pending");
    carol_calls().expect(180);
    second.expect("SCRI 300 pending");

    auto refused = carol_calls();
    const sip_text ringing = refused.expect(180);
    EXPECT_EQ(refused.expect(486).tag("To"), ringing.tag("To"));
    gateway.expect("4 open", "4 close");
    advance(61s);
    EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0));
}

TEST_F(WaitingCall, IsRefusedAtOnceWhereTheAccountHasNoCallWaiting) {
    store["SIP_CONTACT0_CALL_WAIT"] = "0";
    talk_to_bob();
    carol_calls().expect(486);
    handset.expect_nothing();
    gateway.expect_nothing();
}

TEST_F(WaitingCall, HearsRingingAndThenBusyInMode5) {
    talk_to_bob({"--mode", "5"});
    auto carol = carol_calls();
    const sip_text ringing = carol.expect(180);
    EXPECT_NE(ringing.tag("To"), "");
    EXPECT_EQ(carol.expect(486).tag("To"), ringing.tag("To"));
    handset.expect_nothing();
}

TEST_F(WaitingCall, HasOnePlaceForEachNumberWhenQueuedByNumber) {
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "102";
    talk_to_bob({"--pending-lbc", "--mul-num"});
    carol_waits();
    far_end.invite("102", {.from = "400"}).expect(180);
    handset.expect("LINEX NOPEND", "LINE1 INCOMING 300", "LINE2 INCOMING 400", "LINE1 USED 200");

    auto refused = far_end.invite("102");
    refused.expect(180);
    refused.expect(486);
}

// A line that is held takes no notice of its queue.
TEST_F(WaitingCall, IsGivenUpAfterThreeMinutesWhateverTheLineDoes) {
    auto bob = talk_to_bob();
    bob.renegotiate(hold_sdp());
    auto carol = carol_waits();
    advance(179s);
    carol.expect_nothing();
    advance(1s);
    carol.expect(408);
    handset.expect_exactly(MISSED);
    gateway.expect_exactly("2 close");
    bob.expect_nothing();
}

TEST_F(WaitingCall, OutlivesTheConversationAndCanStillBeTaken) {
    auto bob = talk_to_bob();
    auto carol = carol_waits();
    handset.hang_up();
    bob.accept("BYE");
    handset.expect("idle", "SCRI 300 pending", "LED:ON");
    forget_texts();

    handset.send(":retrieve");
    carol.expect(200);
    carol.ack();
    handset.expect_exactly("dial", "ss", "callstate 300,Carol,0", "SCRI", "LED:OFF");
    gateway.expect_exactly("2 set ulaw/0 remote 127.0.0.1:4300", "2 enable on", "2 set rfc2833/101");
    advance(4min);
    carol.expect_nothing();
}

TEST_F(WaitingCall, DoesNotHearTheConversationThroughEarlyMedia) {
    talk_to_bob({"--early-media"});
    carol_calls().expect(183);
    gateway.expect_exactly("2 open", "2 set ulaw/0 remote 127.0.0.1:4300", "2 set rfc2833/101");
}

TEST_F(WaitingCall, LeavesAHeldCallAloneWhenItGivesUp) {
    auto bob = talk_to_bob();
    auto carol = carol_waits();
    handset.send(":hold");
    bob.accept("INVITE");
    forget_texts();

    carol.cancel();
    handset.expect_exactly(MISSED, "SCRI 200 pending", "LED:ON");
    gateway.expect_exactly("2 close");
    handset.send(":hold");
    bob.accept("INVITE");
}

struct DispatchedCall : WaitingCall {
    call_leg bob = talk_to_bob({"--dispatch"});
};

TEST_F(DispatchedCall, IsAnnouncedAndLeftWaitingUntilItsTimeIsUp) {
    auto carol = carol_calls();
    carol.expect(180);
    handset.expect_exactly("T_OB_DTMF 0", "PEND-1300");

    advance(100s);
    handset.send("DISPATCH 3");
    handset.expect_exactly("callstate 200,Bob,100", "SCRI 300 pending", "LED:ON");
    carol.expect_nothing();
    advance(80s);
    carol.expect(408);
    handset.expect_exactly(MISSED, "callstate 200,Bob,180", "SCRI", "LED:OFF");
}

TEST_F(DispatchedCall, IsAnsweredAndParked) {
    auto carol = carol_waits();
    handset.send("DISPATCH 1");
    carol.expect(200);
    carol.ack();
    advance(100ms);
    EXPECT_THAT(carol.accept("INVITE").body, HasSubstr("c=IN IP4 0.0.0.0\r\n"));
    handset.expect_exactly("callstate 200,Bob,0", "SCRI 300 pending", "LED:ON");
    gateway.expect_exactly("2 set ulaw/0 remote 127.0.0.1:4300", "2 enable on", "2 set rfc2833/101",
                           "2 enable off");

    handset.send("DISPATCH 2");
    advance(4min);
    far_end.expect_nothing();
}

TEST_F(DispatchedCall, WithoutAnOfferIsParkedWithItsChannelReady) {
    auto carol = carol_calls({}, "");
    carol.expect(180);
    handset.send("DISPATCH 1");
    carol.expect(200);
    carol.ack(audio_sdp(4300));
    gateway.expect_exactly("2 open", "2 set ulaw/0 remote 127.0.0.1:4300", "2 set rfc2833/101");
}

TEST_F(DispatchedCall, IsRejected) {
    auto carol = carol_waits();
    handset.send("DISPATCH 2");
    carol.expect(486);
    handset.expect_exactly(MISSED);
    gateway.expect_exactly("2 close");

    for (const char* nobody_waits : {"DISPATCH 1", "DISPATCH 2", "DISPATCH 3", "DISPATCH 4", "DISPATCH 5"}) {
        handset.send(nobody_waits);
    }
    handset.expect_nothing();
    far_end.expect_nothing();
}

TEST_F(DispatchedCall, EndsTheConversation) {
    auto carol = carol_waits();
    advance(9s);
    handset.send("DISPATCH 4");
    bob.accept("BYE");
    carol.expect(200);
    handset.expect_exactly("CDR I 200 \"Bob\" " + std::to_string(clock.wall() - 9) + " 9",
                           "callstate 300,Carol,0", "SCRI", "LED:OFF");
    gateway.expect_exactly("1 close", "2 set ulaw/0 remote 127.0.0.1:4300", "2 enable on",
                           "2 set rfc2833/101");
}

TEST_F(WaitingCall, IsRecordedAsRefusedAndEndsTheConversationWithItsRecordInTheNewDialect) {
    auto record = [](const std::string& party, wall_time start, std::int64_t seconds) {
        return "INFO CCP/1.0\ninfo-type: CDR\ndirection: IN\n" + party + "start: " + std::to_string(start) +
               "\nduration: " + std::to_string(seconds) + "\n\n";
    };
    auto bob = talk_to_bob({"--dispatch", "--newui"});
    const wall_time answered = clock.wall();
    auto carol = carol_waits();
    handset.send("DISPATCH 2");
    carol.expect(486);
    EXPECT_THAT(handset.take(), Contains(record("number: 300\nname: Carol\n", 0, 0)));

    auto again = carol_waits();
    advance(6s);
    handset.send("DISPATCH 4");
    bob.accept("BYE");
    again.expect(200);
    EXPECT_THAT(handset.take(), Contains(record("number: 200\nname: Bob\n", answered, 6)));
}

TEST_F(DispatchedCall, PutsTheConversationOnHold) {
    auto carol = carol_waits();
    handset.send("DISPATCH 5");
    EXPECT_THAT(bob.accept("INVITE").body, HasSubstr("c=IN IP4 0.0.0.0\r\n"));
    carol.expect(200);
    handset.expect_exactly("callstate 300,Carol,0", "SCRI 200 pending", "LED:ON");
    gateway.expect_exactly("1 enable off", "2 set ulaw/0 remote 127.0.0.1:4300", "2 enable on",
                           "2 set rfc2833/101");
}

struct ReplacingCall : WaitingCall {
    call_leg carol_replaces(const std::string& value) { return carol_calls({"Replaces: " + value}); }

    void expect_takeover(call_leg bob) {
        auto carol = carol_replaces(bob.replaces());
        bob.accept("BYE");
        carol.expect(180);
        carol.expect(200);
        carol.ack();
        handset.expect("callstate 300,Carol,0", "SCRI", "LED:OFF");
        gateway.expect("2 open", "1 close", "2 set ulaw/0 remote 127.0.0.1:4300", "2 enable on");
    }
};

TEST_F(ReplacingCall, TakesOverInSpiteOfBusyForwarding) {
    store["SIP_CONTACT0_FORWARD_TYPE"] = "2";
    store["SIP_CONTACT0_FORWARD_NUMBER"] = "900";
    expect_takeover(talk_to_bob());
}

TEST_F(ReplacingCall, TakesOverOurOwnCallOnItsLineAndEndsTheHold) {
    scripted_handset& idle_line = add_line();
    start_registered();
    auto bob = connect_outgoing();
    bob.renegotiate(hold_sdp());
    expect_takeover(bob);
    idle_line.expect_nothing();
}

TEST_F(ReplacingCall, RecordsTheConversationThatItReplaces) {
    auto bob = talk_to_bob();
    advance(4s);
    const std::string bobs_record = "CDR I 200 \"Bob\" " + std::to_string(clock.wall() - 4) + " 4";
    auto carol = carol_replaces(bob.replaces());
    bob.accept("BYE");
    carol.expect(180);
    carol.expect(200);
    carol.ack();
    EXPECT_THAT(handset.take(), Contains(bobs_record));
}

TEST_F(ReplacingCall, TakesOverOrIsRefusedInSpiteOfUnconditionalForwarding) {
    store["SIP_CONTACT0_FORWARD_TYPE"] = "1";
    store["SIP_CONTACT0_FORWARD_NUMBER"] = "900";
    start_registered();
    auto bob = connect_outgoing();
    carol_replaces(bob.dialog().call_id + ";to-tag=1;from-tag=2").expect(481);
    expect_takeover(bob);
}

TEST_F(ReplacingCall, IsRefusedUnlessItNamesTheWholeDialog) {
    auto bob = talk_to_bob();
    const std::string id = bob.dialog().call_id;
    const std::string ours = sip_text{"", {"To: " + bob.dialog().remote}}.tag("To");
    const std::string theirs = bob.dialog().local_tag;
    for (const std::string& guess : {
             id,
             id + ";to-tag=" + ours,
             id + ";from-tag=" + theirs,
             id + ";to-tag=" + theirs + ";from-tag=" + ours,
             id + "x;to-tag=" + ours + ";from-tag=" + theirs,
             id.substr(0, 6) + ";to-tag=" + ours + ";from-tag=" + theirs,
         }) {
        SCOPED_TRACE(guess);
        carol_replaces(guess).expect(481);
    }
    handset.expect_nothing();
    gateway.expect_nothing();
    bob.expect_nothing();

    // Nor does it ring on an idle line once the call that it names has ended.
    bob.hang_up();
    handset.hang_up();
    forget_texts();
    carol_replaces(bob.replaces()).expect(481);
    handset.expect_nothing();
    gateway.expect_nothing();
}

TEST_F(ReplacingCall, CannotTakeACallThatRingsHere) {
    auto bob = talk_to_bob();
    auto carol = carol_waits();
    far_end.invite("100", {.from = "400", .name = "Dave", .headers = {"Replaces: " + carol.replaces()}})
        .expect(481);
    handset.expect_nothing();
    gateway.expect_nothing();
    carol.expect_nothing();
    bob.expect_nothing();
}

TEST_F(ReplacingCall, LeavesAConversationAloneWhenOnlyAnEarlyDialogMayBeTaken) {
    auto bob = talk_to_bob();
    for (const char* flag : {";early-only", ";Early-Only"}) {
        SCOPED_TRACE(flag);
        carol_replaces(bob.replaces() + flag).expect(486);
    }
    handset.expect_nothing();
    gateway.expect_nothing();
    bob.expect_nothing();
}

TEST_F(ReplacingCall, IsRefusedTwiceOverOrInAnyRequestButAnInvite) {
    auto bob = talk_to_bob();
    const std::string named = "Replaces: " + bob.replaces();
    carol_calls({named, named}).expect(400);
    carol_calls({named + ", " + bob.replaces()}).expect(400);
    bob.request("INFO", {{named, "Content-Type: application/dtmf-relay"}, "Signal=5\r\n"});
    bob.expect(400);
    handset.expect_nothing();
    gateway.expect_nothing();

    // The call goes on as before.
    bob.renegotiate(hold_sdp());
    handset.expect("music");
}

TEST_F(ReplacingCall, IsRefusedWhenNobodyListensToTheCallThatItNames) {
    auto bob = talk_to_bob();
    handset.send(":hold");
    bob.accept("INVITE");
    handset.hang_up();
    carol_replaces(bob.replaces()).expect(486);

    bob.renegotiate(audio_sdp());
    handset.expect("lchold");
    carol_replaces(bob.replaces()).expect(486);
    bob.expect_nothing();
}

}  // namespace
}  // namespace qnz::test
