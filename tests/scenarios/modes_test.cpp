// Where each of the five operation modes departs from the default.
#include "scenarios/services.h"

namespace qnz::test {
namespace {

template <char Number>
struct in_mode : service_scenario {
    void start_mode(command_line options = {}) {
        options.insert(options.end(), {"--mode", {Number}});
        start_registered(options);
    }
};

using Mode1 = in_mode<'1'>;
using Mode2 = in_mode<'2'>;
using Mode3 = in_mode<'3'>;
using Mode4 = in_mode<'4'>;
using Mode5 = in_mode<'5'>;

TEST_F(Mode1, TransfersToTheDigitsAsTypedAtOnce) {
    start_mode();
    auto bob = hold_bob(":transfer");
    handset.send("300#");
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_of("300%23"));
    handset.expect_exactly("idle", "SCRI", "LED:OFF");

    // The handset that is put down late does not silence the ring-back.
    notify(bob, 404);
    handset.hang_up();
    handset.expect_exactly("rg1", "display TRANSFER FAILED");
    handset.lift();
    accept_retrieve(bob);
    gateway.expect_exactly("1 enable on");
}

TEST_F(Mode2, TheTransferKeyJoinsTheHeldCallToTheCurrentOne) {
    start_mode();
    auto bob = hold_bob("hf");
    auto carol = talk_to_carol();
    handset.send(":transfer");
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("300", carol));
    handset.expect_exactly("idle", "SCRI", "LED:OFF");
    carol.expect_nothing();

    // Bob takes Carol's call over; each conversation is recorded when it ends.
    advance(3s);
    notify(bob, 200);
    bob.accept("BYE");
    handset.expect_exactly(record("I 200 \"Bob\"", 5));
    carol.hang_up();
    handset.expect_exactly(record("O 300 \"\"", 3));
}

TEST_F(Mode2, NamesTheCallerWhenTheConsultationCameIn) {
    start_mode();
    auto bob = connect_outgoing("200");
    auto carol = far_end.invite("100", {.from = "300", .name = "Carol"});
    handset.flash();
    accept_hold(bob);
    carol.ack();
    handset.send(":transfer");
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("300", carol));
}

TEST_F(Mode2, NamesTheContactOfAnAnonymousCaller) {
    start_mode();
    auto bob = connect_outgoing("200");
    auto stranger = far_end.invite("100", {.from = "anonymous"});
    handset.flash();
    accept_hold(bob);
    stranger.ack();
    handset.send(":transfer");
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("far", stranger));
}

TEST_F(Mode2, NamesTheContactOfAnyCallerWithoutAServer) {
    store["SIP_CONTACT0_DISABLE"] = "1";
    start_mode({"--p2p"});
    auto bob = connect_incoming();
    auto carol = far_end.invite("100", {.from = "300"});
    handset.flash();
    accept_hold(bob);
    carol.ack();
    handset.send(":transfer");
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("far", carol));
}

TEST_F(Mode2, TheKeysDoNothingWithoutAHeldCall) {
    start_mode();
    connect_incoming();
    far_end.invite("100", {.from = "300"}).expect(180);
    forget_texts();
    handset.send(":transfer");
    handset.send(":conf");
    handset.expect_nothing();
    far_end.expect_nothing();
}

TEST_F(Mode2, TheConferenceKeyRefersToTheBridge) {
    start_mode();
    auto bob = hold_bob("hf");
    auto carol = talk_to_carol();
    handset.send(":conf");
    EXPECT_EQ(carol.accept("REFER").uri_in("Refer-To"), uri_replacing("conf_100", bob));
    handset.expect_nothing();
    gateway.expect_nothing();

    handset.hang_up();
    carol.accept("BYE");
    bob.expect_nothing();
}

TEST_F(Mode2, HangingUpAfterTheDigitsTransfersBlindly) {
    start_mode();
    for (bool consulting : {false, true}) {
        SCOPED_TRACE(consulting);
        auto bob = hold_bob("hf");
        handset.send("300#");
        handset.expect_exactly("ss", "display HANGUP FOR BLNDXFR");
        advance(consulting ? 2000ms : 1999ms);
        if (consulting) handset.expect_exactly("T_OB_DTMF 0", "ss", "display CONNECTING 300");

        handset.hang_up();
        handset.expect_exactly("SCRI", "LED:OFF");
        EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_of("300"));
        if (consulting) far_end.expect_invite("300").accept("CANCEL");
        advance(5s);
        far_end.expect_nothing();
    }
}

TEST_F(Mode2, DialsAtOnceWithoutAHeldCall) {
    start_mode();
    handset.dial("300#");
    auto carol = far_end.expect_invite("300");
    handset.hang_up();
    carol.accept("CANCEL");
    handset.expect_exactly("dial", "dl", "T_OB_DTMF 0", "ss", "display CONNECTING 300", "idle", "SCRI",
                           "LED:OFF", "CDR O 300 \"\" 0 0");
}

TEST_F(Mode2, IsReadyAtOncePointToPoint) {
    store["SIP_CONTACT0_DISABLE"] = store["SIP_P2P_ENABLE"] = "1";
    start({"--mode", "2", "--newui"});
    handset.expect("SVRD2", state("IDLE", ""));
    advance(1s);

    handset.dial("200@" + far_end.address());
    auto callee = far_end.expect_invite("200");
    handset.hang_up();
    callee.accept("CANCEL");
    forget_texts();

    auto caller = far_end.invite("100");
    caller.expect(180);
    handset.expect_exactly("T_OB_DTMF 0", state("RINGING", "nunmber: 200\nname: Bob\n"));
    handset.lift();
    caller.expect(200);
    caller.ack();
    caller.hang_up();
}

TEST_F(Mode2, HasStatesOfItsOwnUntilItIsRegistered) {
    start({"--mode", "2", "--newui"});
    handset.forget();
    handset.lift();
    handset.expect_exactly(state("START-IN-PROGRESS", "reason: NOT LOGIN\n"));

    advance(40s);
    handset.expect(state("REGISTRY-FAIL", ""));
    handset.forget();
    handset.lift();
    handset.expect_exactly(state("REGISTRY-FAIL", "reason: NOT LOGIN\n"));

    far_end.answers["REGISTER"] = 200;
    advance(2min);
    handset.expect(state("IDLE", ""));
}

TEST_F(Mode3, TheTransferKeyStartsATransferAndThenCompletesIt) {
    start_mode();
    auto bob = connect_incoming();
    handset.send(":transfer");
    accept_hold(bob);
    handset.expect_exactly("LED:ON", "dial", "dl");

    auto carol = talk_to_carol();
    handset.send(":transfer");
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("300", carol));
    handset.expect_exactly("idle", "SCRI", "LED:OFF");
}

TEST_F(Mode3, OutlivesABadReinviteButNotTheLossOfItsChannel) {
    start_mode({"--t38"});
    auto bob = connect_incoming();
    bob.reinvite("no description");
    bob.expect(400);
    handset.expect_nothing();
    gateway.expect_nothing();

    gateway.refuse(MG_OPEN_CHANNEL);
    bob.reinvite(fax_sdp());
    far_end.expect("BYE");
    bob.expect(606);
    handset.expect_exactly("bz", "display CALL END", record("I 200 \"Bob\"", 0));
}

TEST_F(Mode4, TheFlashGoesToThePeerAndTheOtherKeysAreDropped) {
    start_mode();
    auto bob = connect_incoming();
    handset.flash();
    const sip_text info = bob.accept("INFO");
    EXPECT_EQ(info.header("Content-Type"), "application/broadsoft");
    EXPECT_EQ(info.body, "event flashhook\r\n");

    for (const char* key : {":transfer", ":conf", ":retrieve"}) handset.send(key);
    far_end.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();
}

// No message raises this event during a conversation.
void raise_retrieve(rig& r) {
    line_change_state(*klist_first(klist_first(r.daemon().phone.groups)->lines), LNE_RETRIEVE);
    r.settle();
}

TEST_F(Mode4, ARetrieveEndsTheCallAndTheNextOneIsAnsweredAtOnce) {
    start_mode();
    auto bob = connect_incoming();
    advance(5s);
    raise_retrieve(*this);
    bob.accept("BYE");
    handset.expect(record("I 200 \"Bob\"", 5));

    auto carol = far_end.invite("100", {.from = "300", .name = "Carol"});
    carol.expect(180);
    carol.expect(200);
    carol.ack();
    handset.expect_exactly("T_OB_DTMF 0");
    gateway.expect("1 close", "2 enable on");
    advance(4s);
    carol.hang_up();
    handset.expect(record("I 300 \"Carol\"", 4));
}

TEST_F(Mode4, ARetrieveCompletesAPendingTransfer) {
    start_mode();
    auto bob = hold_bob(":hold");
    handset.flash();
    handset.send(":transfer");
    auto carol = talk_to_carol();
    raise_retrieve(*this);
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("300", carol));
    handset.expect_exactly("idle", "SCRI", "LED:OFF");
}

TEST_F(Mode5, HoldsOnlyOneCall) {
    start_mode();
    hold_bob("hf");
    handset.send("300#");
    handset.expect_exactly("T_OB_DTMF 0", "ss", "display PRESS 'Esc' FOR UNATTENDED TRANSFER");
    far_end.expect_invite("300").answer();
    forget_texts();

    handset.flash();
    handset.send(":hold");
    far_end.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();
}

TEST_F(Mode5, RingsOnceMoreBeforeItGivesUpOnAnUnansweredCall) {
    store["UNANSWER_EXP"] = "40";
    start_mode();
    auto bob = far_end.invite("100");
    const sip_text ringing = bob.expect(180);
    advance(40s);
    EXPECT_EQ(bob.expect(408).tag("To"), ringing.tag("To"));
    advance(2min);
    EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0, 40'000));
}

TEST_F(Mode5, GoesOnTalkingWhenTheHoldIsDeclined) {
    start_mode();
    auto bob = connect_incoming();
    for (const char* key : {":hold", "hf"}) {
        SCOPED_TRACE(key);
        handset.send(key);
        handset.forget();
        bob.expect("INVITE");
        bob.reply(488);
        bob.expect("ACK");
        handset.expect_exactly("callstate 200,Bob,0");
        gateway.expect_exactly("1 enable off", "1 enable on");
    }
}

TEST_F(Mode5, ACallThatItsPeerRetrievesIsAudible) {
    start_mode();
    hold_bob(":hold").renegotiate(audio_sdp());
    handset.expect_exactly("ss", "callstate 200,Bob,0");
    gateway.expect_exactly("1 enable on");
}

TEST_F(Mode5, TheBlindTransferKeyEndsBothCalls) {
    start_mode();
    for (int progress : {100, 180}) {
        SCOPED_TRACE(progress);
        auto bob = hold_bob("hf");
        auto carol = call_carol();
        carol.reply(progress);
        forget_texts();
        handset.send(":btransfer");
        bob.accept("BYE");
        carol.accept("CANCEL");
        handset.expect_exactly("idle", "SCRI", "LED:OFF");
        EXPECT_EQ(gateway.open_sessions(), 0);
    }
}

TEST_F(Mode5, TheBlindTransferKeyOnlyCancelsWithoutAHeldCall) {
    start_mode();
    handset.lift();
    auto carol = call_carol();
    handset.send(":btransfer");
    carol.accept("CANCEL");
    handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", "CDR O 300 \"\" 0 0");
}

TEST_F(Mode5, ConsultsAtOnceAndTransfersOnHangingUp) {
    start_mode();
    auto bob = hold_bob(":transfer");
    handset.send("300#");
    auto carol = far_end.expect_invite("300");
    handset.expect_exactly("T_OB_DTMF 0", "ss", "display CONNECTING 300", "ss", "display HANGUP FOR BLNDXFR");
    carol.reply(180);
    handset.expect_exactly("wt");
    carol.answer();
    gateway.expect("2 enable on");

    handset.hang_up();
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("300", carol));
}

TEST_F(Mode5, AConsultationWithoutAnyAnswerCanBeGivenUp) {
    start_mode();
    auto bob = hold_bob(":transfer");
    call_carol();
    advance(32s);
    handset.expect("bz", "display NO ANSWER");
    handset.send(":transfer");
    accept_retrieve(bob);
}

TEST_F(Mode5, OnlyTheHeldCallThatEndedIsDropped) {
    start_mode();
    // Dave's transfer fails while Bob is on hold, which queues a second call.
    auto dave = connect_outgoing("400");
    handset.send(":transfer");
    accept_hold(dave);
    talk_to_carol();
    handset.hang_up();
    dave.accept("REFER");
    auto bob = hold_bob(":hold");
    notify(dave, 486);
    forget_texts();

    dave.hang_up();
    handset.expect_exactly(record("O 400 \"\"", 2), "SCRI 200 pending", "LED:ON");
    gateway.expect_exactly("1 close");
    bob.hang_up();
    handset.expect_exactly("bz", "display CALL END", record("I 200 \"Bob\"", 0));
    gateway.expect_exactly("3 close");
}

TEST_F(Mode5, SendsCommandsOfItsOwnInTheNewDialect) {
    start_mode({"--newui"});
    handset.dial("200#");
    handset.expect("CONNECTING\nreason: call\n", state("DIALING", ""));
    auto bob = far_end.expect_invite("200");
    bob.answer();
    const std::string started = std::to_string(clock.wall());
    forget_texts();

    handset.flash();
    accept_hold(bob);
    handset.expect_exactly("DIAL\nreason: hold\n", state("DIAL", ""));
    handset.send(":transfer");
    handset.send("300#");
    handset.expect("TRANSFERING\nmessage: HANGUP FOR BLIND TRANSFER\n", state("CT-WAITING", "number: 300\n"));
    far_end.expect_invite("300").reply(486);
    handset.send(":transfer");
    accept_retrieve(bob);
    forget_texts();

    handset.send(":hold");
    accept_hold(bob);
    handset.expect_exactly("IDLE\nreason: hold\n", state("HOLDING", ""));
    advance(3s);
    bob.hang_up();
    handset.expect_exactly("CALLEND\n",
                           "CDR\ndirection: OUT\nnumber: 200\nname: \nstart: " + started + "\nduration: 3\n",
                           state("CALL-END", ""));
}

}  // namespace
}  // namespace qnz::test
