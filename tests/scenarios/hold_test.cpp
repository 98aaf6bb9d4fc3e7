// Putting a call on hold, taking it back, and changing between calls.
#include "scenarios/services.h"

namespace qnz::test {
namespace {

struct Hold : service_scenario {
    // Starts the daemon with its default options, so a test that needs others builds on
    // service_scenario directly, as those of HoldOptions do.
    Hold() { start_registered(); }
};

TEST_F(Hold, TheKeyHoldsAndRetrieves) {
    auto bob = connect_incoming();
    handset.send(":hold");
    accept_hold(bob);
    handset.expect_exactly("LED:ON", "display HOLDING", "ss");
    gateway.expect_exactly("1 enable off");

    advance(7s);
    handset.send(":hold");
    accept_retrieve(bob);
    // The 7 is the time on hold: the duration runs on from the answer and does not stop while Bob
    // waits.
    handset.expect_exactly("ss", "callstate 200,Bob,7", "SCRI", "LED:OFF");
    gateway.expect_exactly("1 enable on");
}

TEST_F(Hold, TheFlashGivesDialToneAndThreeKeysTakeTheCallBack) {
    auto bob = connect_incoming();
    // All three passes use the same call, and the clock stands still, so each key must leave the
    // call as it found it and show 0 seconds.
    for (const char* key : {"hf", ":hold", ":retrieve"}) {
        SCOPED_TRACE(key);
        handset.flash();
        accept_hold(bob);
        handset.expect_exactly("LED:ON", "dial", "dl");
        handset.send(key);
        accept_retrieve(bob);
        handset.expect_exactly("ss", "callstate 200,Bob,0", "SCRI", "LED:OFF");
        gateway.expect_exactly("1 enable off", "1 enable on");
    }
}

TEST_F(Hold, TheFlashTogglesBetweenTwoCalls) {
    auto bob = hold_bob("hf");
    auto carol = talk_to_carol();

    handset.flash();
    // With one party talking and one on hold, a flash makes two offers: a hold to the first and a
    // retrieval to the second.
    accept_hold(carol);
    accept_retrieve(bob);
    // The 2 s passed while Carol's call was being set up. Bob's duration counts them, and hers,
    // still 0 further down, does not.
    handset.expect_exactly("ss", "callstate 200,Bob,2", "SCRI 300 pending", "LED:ON");
    gateway.expect_exactly("2 enable off", "1 enable on");

    handset.flash();
    accept_hold(bob);
    accept_retrieve(carol);
    handset.expect_exactly("ss", "callstate 300,,0", "SCRI 200 pending", "LED:ON");
    gateway.expect_exactly("1 enable off", "2 enable on");

    carol.hang_up();
    forget_texts();
    // With Carol gone nobody has to be put on hold, so one offer is enough, and with nobody left
    // pending the LED goes off.
    handset.flash();
    accept_retrieve(bob);
    handset.expect_exactly("ss", "callstate 200,Bob,2", "SCRI", "LED:OFF");
    gateway.expect_exactly("1 enable on");
}

TEST_F(Hold, AHeldCallThatEndsWhileWeTalkIsRecorded) {
    const wall_time answered = clock.wall();
    auto bob = hold_bob("hf");
    advance(4s);
    auto carol = talk_to_carol();
    advance(3s);
    bob.hang_up();
    // The record gives direction, number, name, start and seconds. Bob's 9 s are 4 before Carol is
    // called, 2 until she answers and 3 of talk with her; her own callstate says 3.
    handset.expect_exactly("CDR I 200 \"Bob\" " + std::to_string(answered) + " 9", "callstate 300,,3", "SCRI",
                           "LED:OFF");

    handset.hang_up();
    carol.accept("BYE");
    handset.expect_exactly("idle", "SCRI", "LED:OFF",
                           "CDR O 300 \"\" " + std::to_string(clock.wall() - 3) + " 3");
}

TEST_F(Hold, TheFlashAnswersAWaitingCall) {
    auto bob = connect_incoming();
    auto carol = far_end.invite("100", {.from = "300", .name = "Carol", .body = audio_sdp(5000)});
    carol.expect(180);
    // The wait must not count as talk: Carol has been ringing for 5 s, yet her duration below
    // starts from 0 at the flash.
    advance(5s);
    forget_texts();

    handset.flash();
    accept_hold(bob);
    carol.expect(200);
    carol.ack();
    handset.expect_exactly("ss", "callstate 300,Carol,0", "SCRI 200 pending", "LED:ON");
    gateway.expect("1 enable off", "2 set ulaw/0 remote 127.0.0.1:5000", "2 enable on");
}

TEST_F(Hold, ACallLeftOnHoldCanBeRetrievedWithTheHandsetDown) {
    auto bob = hold_bob(":hold");
    // Hanging up leaves a call on hold alone: Bob gets no BYE and stays pending.
    handset.hang_up();
    handset.expect_exactly("ss", "idle", "SCRI 200 pending", "LED:ON");
    bob.expect_nothing();

    handset.send(":retrieve");
    accept_retrieve(bob);
    handset.expect_exactly("dial", "ss", "callstate 200,Bob,0", "SCRI", "LED:OFF");
    gateway.expect_exactly("1 enable on");
}

TEST_F(Hold, ARetrieveWaitsForTheAnswerToTheHold) {
    auto bob = connect_incoming();
    handset.send(":hold");
    // The second press comes while the INVITE of the first is unanswered. The gateway turns at
    // once both times, but two INVITEs may not overlap within one call, so the offer to retrieve
    // waits for bob.answer().
    handset.send(":hold");
    gateway.expect_exactly("1 enable off", "1 enable on");
    bob.expect("INVITE");
    bob.expect_nothing();
    bob.answer();
    accept_retrieve(bob);
}

TEST_F(Hold, ALateCancelLeavesTheHeldCallAlone) {
    auto bob = hold_bob(":hold");
    // Bob's INVITE has had its 200 already, so the CANCEL is answered and changes nothing.
    bob.cancel();
    bob.expect(200);
    bob.expect_nothing();
    handset.expect_nothing();
}

TEST_F(Hold, ARefusedRetrieveEndsTheCall) {
    auto bob = hold_bob(":hold");
    handset.send(":hold");
    // Drops what the key press itself caused, so that the lists below hold just the end of the
    // call.
    forget_texts();
    bob.expect("INVITE");
    bob.reply(500);
    bob.expect("ACK");
    bob.accept("BYE");
    handset.expect_exactly("display CALL END", record("I 200 \"Bob\"", 0), "bz");
    gateway.expect_exactly("1 close");
}

// A redirection is no refusal of the session, which stays as it was (RFC 3261 section 14.1).
TEST_F(Hold, ARedirectedHoldOrRetrieveKeepsTheCall) {
    auto bob = connect_incoming();
    for (const int status : {302, 380}) {
        SCOPED_TRACE(status);
        handset.send(":hold");
        bob.expect("INVITE");
        bob.reply(status, {{"Contact: <sip:elsewhere@127.0.0.1:9>"}});
        bob.expect("ACK");
        // Nothing after the ACK means neither a BYE nor another INVITE to Bob. Handset and gateway
        // end up as if the offer had been accepted.
        bob.expect_nothing();
        handset.expect_exactly("LED:ON", "display HOLDING", "ss");

        handset.send(":hold");
        bob.expect("INVITE");
        bob.reply(status, {{"Contact: <sip:elsewhere@127.0.0.1:9>"}});
        bob.expect("ACK");
        bob.expect_nothing();
        handset.expect_exactly("ss", "callstate 200,Bob,0", "SCRI", "LED:OFF");
        gateway.expect_exactly("1 enable off", "1 enable on");
    }
    // The next offer is taken as any other.
    handset.send(":hold");
    accept_hold(bob);
    bob.hang_up();
    handset.expect("bz", "display CALL END");
}

TEST_F(Hold, AGatewayThatRefusesLeavesTheCallWhereItWas) {
    auto bob = connect_incoming();
    // The first pass presses the key in a conversation and the second on the held call, so the
    // order of the two matters.
    for (auto accept : {&Hold::accept_hold, &Hold::accept_retrieve}) {
        gateway.refuse(MG_SET_CHANNEL_ENABLE);
        handset.send(":hold");
        // While the gateway refuses, neither side learns of the key press: the handset shows no
        // hold, and Bob gets no offer that would have to be taken back.
        handset.expect_nothing();
        bob.expect_nothing();

        gateway.come_back();
        handset.send(":hold");
        (this->*accept)(bob);
        forget_texts();
    }
}

// What the line is busy with when the party on hold hangs up, and whether the handset then hears of the
// queue.
struct meanwhile {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Lambdas without captures convert to this plain pointer, which is why the scenario is handed
    // in as an argument.
    void (*reach)(service_scenario&);
    bool shows_queue;
    const char* hold_key = "hf";
};

// GoogleTest finds this function through the namespace of its argument, and PrintToStringParamName
// takes the test names from what it prints.
void PrintTo(const meanwhile& each, std::ostream* out) {
    *out << each.name;
}

void ring_on_hook(service_scenario& s) {
    s.handset.hang_up();
    s.far_end.invite("100", {.from = "300"}).expect(180);
}

// The queue is shown at the plain dial tone and on hook. A line that is dialling, calling,
// ringing, at the busy tone or busy with a transfer gets the record alone.
constexpr meanwhile held_meanwhile[] = {
    {"DialTone", [](service_scenario&) {}, true},
    {"FirstDigit", [](service_scenario& s) { s.handset.send("3"); }, false},
    {"Calling", [](service_scenario& s) { s.call_carol().reply(180); }, false},
    {"BusyTone", [](service_scenario& s) { s.call_carol().reply(486); }, false},
    {"OnHook", [](service_scenario& s) { s.handset.hang_up(); }, true},
    {"Rung", ring_on_hook, false},
    {"TransferDialTone", [](service_scenario&) {}, false, ":transfer"},
    {"TransferCalling", [](service_scenario& s) { s.call_carol().reply(180); }, false, ":transfer"},
};

struct HeldMeanwhile : Hold, ::testing::WithParamInterface<meanwhile> {};

TEST_P(HeldMeanwhile, ThePartyOnHoldThatHangsUpIsRecordedOnce) {
    // The expected record starts at this very second, so the clock must not move before Bob is
    // answered in hold_bob().
    const wall_time answered = clock.wall();
    auto bob = hold_bob(GetParam().hold_key);
    GetParam().reach(*this);
    forget_texts();
    advance(5s);
    bob.hang_up();
    // Reckoned from the clock instead of the 5 s alone, because calling Carol takes time of its
    // own in some of the cases.
    const std::string bobs =
        "CDR I 200 \"Bob\" " + std::to_string(answered) + " " + std::to_string(clock.wall() - answered);
    if (GetParam().shows_queue) {
        handset.expect_exactly(bobs, "SCRI", "LED:OFF");
    } else {
        handset.expect_exactly(bobs);
    }
    // Bob's session alone is closed, whatever the line is doing with Carol.
    gateway.expect_exactly("1 close");
}

INSTANTIATE_TEST_SUITE_P(While, HeldMeanwhile, ::testing::ValuesIn(held_meanwhile),
                         ::testing::PrintToStringParamName());

// Our answer is repeated for 64 T1 and then given up with BYE (RFC 3261 section 13.3.1.4).
TEST_F(Hold, ACallOnHoldWhoseAnswerIsNeverAcknowledgedIsRecorded) {
    auto bob = connect_incoming();
    auto carol = far_end.invite("100", {.from = "300", .name = "Carol", .body = audio_sdp(5000)});
    carol.expect(180);
    handset.flash();
    accept_hold(bob);
    carol.expect(200);
    const wall_time answered = clock.wall();
    // Carol has her 200 but sends no ACK in this test; the hold is offered to her and accepted all
    // the same.
    handset.send(":hold");
    accept_hold(carol);
    handset.hang_up();
    forget_texts();

    // 64 times a T1 of 500 ms. The wait runs out with both calls on hold and the handset down:
    // Carol's is ended and recorded, and Bob's keeps the LED on.
    advance(32s);
    carol.accept("BYE");
    handset.expect_exactly("CDR I 300 \"Carol\" " + std::to_string(answered) + " 32", "SCRI 200 pending",
                           "LED:ON");
    gateway.expect_exactly("2 close");
}

using HoldOptions = service_scenario;

TEST_F(HoldOptions, DigitsPlaceASecondCallByDefault) {
    start_registered();
    hold_bob(":hold");
    // The # ends the number and is no part of it: 300 is called without any move of the clock.
    handset.send("300#");
    far_end.expect_invite("300");
    handset.expect_exactly("T_OB_DTMF 0", "ss", "display CONNECTING 300");
}

TEST_F(HoldOptions, DigitsAreIgnoredWithoutDialOnHold) {
    start_registered({"--dial-on-hold", "0"});
    hold_bob(":hold");
    handset.send("300#");
    handset.expect_nothing();
    far_end.expect_nothing();
}

TEST_F(HoldOptions, TheNewDialectReportsEachState) {
    start_registered({"--newui"});
    auto bob = connect_outgoing();
    handset.send(":hold");
    accept_hold(bob);
    handset.expect_exactly(state("HOLDING", "number: 200\n"));
    // Bob is on hold already, so this flash gives the dial tone without another offer to him, and
    // the next one takes him back.
    handset.flash();
    handset.expect_exactly(state("DIAL", "reason: hold\n"));
    handset.flash();
    accept_retrieve(bob);
    handset.expect_exactly(state("CONNECTED", "number: 200\nname: \nduration: 0\npending: \n"));
}

TEST_F(HoldOptions, APartyOnHoldThatHangsUpWhileWeCallIsRecordedInTheNewDialect) {
    start_registered({"--newui"});
    auto bob = hold_bob("hf");
    call_carol().reply(180);
    forget_texts();
    advance(5s);
    bob.hang_up();
    // The 7 s are the 5 above and the 2 that passed before them while Carol was called.
    handset.expect_exactly("INFO CCP/1.0\ninfo-type: CDR\ndirection: IN\nnumber: 200\nname: Bob\nstart: " +
                           std::to_string(clock.wall() - 7) + "\nduration: 7\n\n");
}

TEST_F(HoldOptions, APartyOnHoldThatHangsUpIsNotRecordedInTheOldDialect) {
    start_registered({"--oldui"});
    auto bob = hold_bob("hf");
    call_carol().reply(180);
    forget_texts();
    bob.hang_up();
    handset.expect_nothing();
    // The call ends as usual even though the handset is told nothing.
    gateway.expect_exactly("1 close");
}

TEST_F(HoldOptions, TheOldDialectHasNoTransferKey) {
    start_registered({"--oldui"});
    connect_incoming();
    // Not even the hold with which this key begins in other dialects takes place: no INVITE goes
    // out.
    handset.send(":transfer");
    handset.expect_nothing();
    far_end.expect_nothing();
}

// Bob has called the first number, and Carol waits on the second.
struct PendingByNumber : service_scenario {
    PendingByNumber() {
        // Number and login of the second line are both 101, the user that carol_calls() invites.
        // They are stored before the daemon starts.
        store["SIP_CONTACT0_DIAL_DIGITS_2"] = store["SIP_CONTACT0_LOGIN_2"] = "101";
        start_registered({"--mul-num", "--pending-lbc"});
    }

    call_leg carol_calls() {
        auto carol = far_end.invite("101", {.from = "300", .name = "Carol"});
        carol.expect(180);
        return carol;
    }
};

TEST_F(PendingByNumber, TheFlashTakesTheCallOfTheChosenNumber) {
    auto bob = connect_incoming();
    auto carol = carol_calls();
    // In the reports of this test LINEX NOPEND comes first, and the lines about single numbers
    // follow.
    handset.expect("LINEX NOPEND", "LINE2 INCOMING 300");
    forget_texts();

    // The digit after the flash picks the number. Carol waits on the second, so Bob is put on hold
    // and she is answered.
    handset.send("hf2");
    accept_hold(bob);
    carol.expect(200);
    carol.ack();
    handset.expect_exactly("ss", "callstate 300,Carol,0", "LINEX NOPEND", "LINE1 PENDING 200",
                           "LINE2 USED 300");

    // Carol's number has no other call, so she is held for a new one.
    handset.send("hf2");
    accept_hold(carol);
    handset.expect_exactly("LED:ON", "dial", "dl", "LINEX NOPEND", "LINE1 PENDING 200", "LINE2 PENDING 300");
    gateway.forget();

    // Both parties are on hold here, and the digit decides which of them is taken back.
    handset.send(":retrieve2");
    accept_retrieve(carol);
    bob.expect_nothing();
    gateway.expect_exactly("2 enable on");
}

TEST_F(PendingByNumber, ANumberThatDoesNotExistKeepsTheConversation) {
    auto bob = connect_incoming();
    // Bob sees a hold and at once a retrieval, while the handset hears nothing of either.
    handset.send("hf3");
    accept_hold(bob);
    accept_retrieve(bob);
    handset.expect_nothing();
    gateway.expect_exactly("1 enable off", "1 enable on");
    // The BYE shows that Bob was really talking again, since hanging up does not end a call on
    // hold.
    handset.hang_up();
    bob.accept("BYE");
}

}  // namespace
}  // namespace qnz::test
