// The user transfers Bob to Carol.
#include "scenarios/credentials.h"
#include "scenarios/services.h"

namespace qnz::test {
namespace {

struct Transferor : service_scenario {
    Transferor() { start_registered(); }

    // Up to the hang-up that sends the REFER.
    void transfer_blindly(call_leg& party) {
        handset.send(":transfer");
        accept_hold(party);
        handset.send("300#");
        handset.hang_up();
        forget_texts();
    }

    call_leg refer_bob() {
        auto bob = connect_incoming();
        transfer_blindly(bob);
        bob.expect("REFER");
        return bob;
    }

    // Picks up, which gives the conversation back, and hangs up, which must not transfer it again.
    void expect_ring_back(call_leg& party) {
        handset.expect_exactly("rg1", "display TRANSFER FAILED");
        gateway.forget();
        handset.lift();
        accept_retrieve(party);
        EXPECT_THAT(handset.take(),
                    ElementsAre("ss", "dial", HasSubstr("callstate 200,Bob,"), "SCRI", "LED:OFF"));
        EXPECT_THAT(gateway.take(), ElementsAre(HasSubstr(" enable on")));
        handset.hang_up();
        party.accept("BYE");
    }
};

TEST_F(Transferor, TransfersBlindlyByHangingUpAtOnce) {
    auto bob = connect_incoming();
    handset.send(":transfer");
    accept_hold(bob);
    handset.expect_exactly("LED:ON", "dial", "dl");
    gateway.expect_exactly("1 enable off");

    handset.send("300#");
    handset.expect_exactly("ss", "display HANGUP FOR BLNDXFR");
    advance(1999ms);
    handset.hang_up();
    handset.expect_exactly("idle", "SCRI", "LED:OFF");
    const sip_text refer = bob.accept("REFER");
    EXPECT_EQ(refer.uri_in("Refer-To"), uri_of("300"));
    EXPECT_EQ(refer.header("Referred-By"), refer.uri_in("From"));

    notify(bob, 100);
    notify(bob, 180);
    advance(5001ms);
    far_end.expect_nothing();
    notify(bob, 200);
    bob.accept("BYE");
    gateway.expect_exactly("1 close");
    handset.expect_exactly(record("I 200 \"Bob\"", 7));
    advance(5s);
    handset.expect_nothing();
}

TEST_F(Transferor, TransfersBlindlyByHangingUpWhileTheTargetIsCalled) {
    for (int progress : {100, 180, 183}) {
        SCOPED_TRACE(progress);
        auto bob = hold_bob(":transfer");
        handset.send("300#");
        forget_texts();
        advance(2s);
        handset.expect_exactly("T_OB_DTMF 0", "ss", "display CONNECTING 300");
        auto carol = far_end.expect_invite("300");
        carol.reply(progress, {.body = progress == 183 ? audio_sdp() : ""});
        if (progress == 183) handset.send("5");
        forget_texts();

        handset.hang_up();
        handset.expect_exactly("idle", "SCRI 200 pending", "LED:ON", "CDR O 300 \"\" 0 0", "SCRI", "LED:OFF");
        carol.accept("CANCEL");
        carol.reply_to_invite(487);
        EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_of("300"));
        notify(bob, 200);
        bob.accept("BYE");
    }
}

TEST_F(Transferor, TransfersWithReplacesAfterConsulting) {
    auto bob = hold_bob(":transfer");
    auto carol = talk_to_carol();
    handset.send("5");
    forget_texts();

    handset.hang_up();
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_replacing("300", carol));
    handset.expect_exactly("idle", "SCRI", "LED:OFF");
    gateway.expect_exactly("2 enable off");
    far_end.expect_nothing();

    advance(3s);
    carol.hang_up();
    gateway.expect_exactly("2 close");
    handset.expect_exactly(record("O 300 \"\"", 3));
    notify(bob, 200);
    bob.accept("BYE");
    handset.expect_exactly(record("I 200 \"Bob\"", 5));
    advance(5s);
    far_end.expect_nothing();
    handset.expect_nothing();
}

TEST_F(Transferor, EndsTheConsultationItselfWhenTheTargetDoesNot) {
    auto bob = hold_bob(":transfer");
    auto carol = talk_to_carol();
    handset.hang_up();
    bob.expect("REFER");
    notify(bob, 200);  // overtakes the answer to the REFER
    bob.reply(202);
    bob.accept("BYE");

    advance(1999ms);
    carol.expect_nothing();
    advance(1ms);
    carol.accept("BYE");
}

TEST_F(Transferor, StartsFromTheDialToneOfAFlash) {
    auto bob = hold_bob("hf");
    handset.send(":transfer");
    handset.send("12#34#");
    handset.hang_up();
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_of("12%2334"));
}

TEST_F(Transferor, GivesUpWithTheTransferKey) {
    constexpr int NOT_DIALLED = 0;
    for (int target_says : {NOT_DIALLED, 100, 180, 486}) {
        SCOPED_TRACE(target_says);
        auto bob = hold_bob(":transfer");
        std::optional<call_leg> carol;
        if (target_says != NOT_DIALLED) carol.emplace(call_carol()).reply(target_says);
        forget_texts();

        handset.send(":transfer");
        accept_retrieve(bob);
        handset.expect_exactly("ss", carol ? "callstate 200,Bob,2" : "callstate 200,Bob,0", "SCRI",
                               "LED:OFF");
        EXPECT_THAT(gateway.take(), ::testing::Contains(HasSubstr(" enable on")));
        if (carol) carol->expect(target_says < 200 ? "CANCEL" : "ACK");
        handset.hang_up();
        bob.accept("BYE");
    }
}

TEST_F(Transferor, HearsBusyToneWhenGivingUpCannotRetrieveTheCall) {
    hold_bob(":transfer");
    auto carol = call_carol();
    carol.reply(180);
    gateway.refuse(MG_SET_CHANNEL_ENABLE);
    handset.send(":transfer");
    carol.expect("CANCEL");
    handset.expect("wt", "bz");
}

TEST_F(Transferor, ATogglingFlashEndsTheTransfer) {
    auto bob = hold_bob(":transfer");
    auto carol = talk_to_carol();
    handset.flash();
    accept_hold(carol);
    accept_retrieve(bob);
    handset.flash();
    accept_hold(bob);
    accept_retrieve(carol);

    handset.hang_up();
    carol.accept("BYE");
    bob.expect_nothing();
}

TEST_F(Transferor, HangingUpOnABusyTargetEndsTheTransfer) {
    auto bob = hold_bob(":transfer");
    call_carol().reply(486);
    handset.hang_up();
    handset.expect("idle", "SCRI 200 pending", "LED:ON");

    auto dave = connect_outgoing("400");
    handset.hang_up();
    dave.accept("BYE");
    bob.expect_nothing();
}

TEST_F(Transferor, TransfersNobodyInPlaceOfAPartyWhoLeft) {
    auto bob = hold_bob(":transfer");
    auto carol = talk_to_carol();
    bob.hang_up();
    auto dave = far_end.invite("100", {.from = "400"});
    dave.expect(180);

    handset.hang_up();
    carol.accept("BYE");
    dave.expect_nothing();
}

TEST_F(Transferor, IsRungBackWhenTheReferIsRefused) {
    for (int status : {302, 403, 503, 603}) {
        SCOPED_TRACE(status);
        auto bob = refer_bob();
        bob.reply(status);
        if (status < 400) advance(5s);
        expect_ring_back(bob);
    }
}

TEST_F(Transferor, IsRungBackWhenAFailureIsReported) {
    for (int status : {300, 486, 503, 603}) {
        SCOPED_TRACE(status);
        auto bob = refer_bob();
        if (status != 486) bob.reply(202);
        notify(bob, status);
        expect_ring_back(bob);
    }
}

TEST_F(Transferor, IsRungBackWhenTheReferGetsNoAnswer) {
    auto bob = refer_bob();
    advance(40s);
    expect_ring_back(bob);
}

TEST_F(Transferor, IsRungBackWhenNoReportComes) {
    auto bob = refer_bob();
    bob.reply(202);
    advance(239s);
    EXPECT_THAT(handset.take(), Not(::testing::Contains("rg1")));
    advance(1s);
    expect_ring_back(bob);
}

TEST_F(Transferor, IsRungBackWhenTheTargetIsNoAddress) {
    auto bob = hold_bob(":transfer");
    handset.send("#5");
    forget_texts();
    handset.hang_up();
    handset.expect("idle", "SCRI", "LED:OFF");
    expect_ring_back(bob);
}

TEST_F(Transferor, AFailedAttendedTransferEndsTheConsultation) {
    auto bob = hold_bob(":transfer");
    auto carol = talk_to_carol();
    handset.hang_up();
    bob.accept("REFER");
    forget_texts();
    advance(3s);
    notify(bob, 480);
    carol.accept("BYE");
    gateway.expect_exactly("2 close");
    handset.expect(record("O 300 \"\"", 3));
    expect_ring_back(bob);
}

TEST_F(Transferor, LetsNobodyReplaceTheCallThatRingsBack) {
    auto bob = refer_bob();
    bob.reply(403);
    far_end.invite("100", {.from = "400", .headers = {"Replaces: " + bob.replaces()}}).expect(486);
    gateway.expect_nothing();
    expect_ring_back(bob);
}

TEST_F(Transferor, RecordsAConversationThatAFailedTransferGaveBackOnlyWhenItEnds) {
    auto bob = refer_bob();
    advance(2s);
    notify(bob, 486);
    advance(3s);
    handset.expect_exactly("rg1", "display TRANSFER FAILED");
    handset.lift();
    accept_retrieve(bob);
    advance(4s);
    handset.hang_up();
    bob.accept("BYE");
    const transcript::texts shown = handset.take();
    EXPECT_THAT(shown, ::testing::Contains(record("I 200 \"Bob\"", 9)));
    EXPECT_EQ(std::ranges::count_if(shown, [](const std::string& text) { return text.starts_with("CDR"); }),
              1);
    advance(5s);
    handset.expect_nothing();
}

TEST_F(Transferor, StopsRingingWhenThePartyGivesUp) {
    auto bob = refer_bob();
    bob.reply(403);
    forget_texts();
    advance(4s);
    bob.hang_up();
    handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", record("I 200 \"Bob\"", 4));
    gateway.expect_exactly("1 close");
}

TEST_F(Transferor, CanPutTheHandsetDownWhenTheCallCannotBeRetrieved) {
    auto bob = refer_bob();
    bob.reply(403);
    gateway.refuse(MG_SET_CHANNEL_ENABLE);
    handset.lift();
    handset.hang_up();
    handset.expect("ss", "idle", "SCRI 200 pending", "LED:ON");

    gateway.come_back();
    handset.send(":retrieve");
    accept_retrieve(bob);
}

TEST_F(Transferor, TheEndOfTheFirstCallEndsTheTransfer) {
    for (bool refer_answered : {false, true}) {
        auto bob = hold_bob(":transfer");
        auto carol = talk_to_carol();
        handset.hang_up();
        bob.expect("REFER");
        if (refer_answered) bob.reply(202);
        forget_texts();

        bob.hang_up();
        advance(2s);
        carol.accept("BYE");
        advance(5min);
        EXPECT_EQ(gateway.open_sessions(), 0);
        EXPECT_THAT(handset.take(), Not(::testing::Contains("rg1")));
    }
}

TEST_F(Transferor, TakesTheFirstReportOfTryingAsProgress) {
    auto bob = refer_bob();
    // It may overtake the answer to the REFER.
    bob.request("NOTIFY",
                {{"Event: refer", "Subscription-State: active;expires=60", "Content-Type: message/sipfrag"},
                 "SIP/2.0 100 Trying\r\n"});
    bob.expect(200);
    bob.reply(202);
    advance(60s);
    far_end.expect_nothing();
    handset.expect_nothing();
    notify(bob, 200);
    bob.accept("BYE");
}

// Soft phones hold the call that they are about to transfer, from their own address, and may still send keys.
TEST_F(Transferor, AnswersTheTransfereesRequestsWhileItWaitsForTheReport) {
    auto bob = refer_bob();
    bob.reply(202);
    gateway.forget();
    bob.reinvite(audio_sdp(4100) + "a=sendonly\r\n");
    EXPECT_THAT(bob.expect(200).body, HasSubstr("m=audio "));
    bob.ack();
    bob.request("INFO", {{"Content-Type: application/dtmf-relay"}, "Signal=5\r\nDuration=160\r\n"});
    bob.expect(200);
    handset.expect_nothing();
    EXPECT_THAT(gateway.take(), Not(::testing::Contains(HasSubstr("enable on"))));

    notify(bob, 200);
    bob.accept("BYE");
    gateway.expect_exactly("1 close");
    EXPECT_THAT(handset.take(), ElementsAre(::testing::StartsWith("CDR I 200 \"Bob\" ")));
    bob.reinvite(audio_sdp());
    bob.expect(481);
    handset.expect_nothing();
}

TEST_F(Transferor, RepeatsAChallengedReferInItsOwnDialogFiveTimes) {
    const std::string route = "<sip:" + far_end.address() + ";lr>";
    auto bob = connect_incoming({.headers = {"Record-Route: " + route}});
    handset.send(":transfer");
    accept_hold(bob);
    auto carol = talk_to_carol();
    handset.hang_up();
    forget_texts();

    sip_text refer = bob.expect("REFER");
    const content challenge = {{"Proxy-Authenticate: Digest realm=\"far\", nonce=\"n\""}};
    for (int round = 0; round < 5; ++round) {
        bob.reply(407, challenge);
        const sip_text again = bob.expect("REFER");
        EXPECT_EQ(again.cseq(), refer.cseq() + 1);
        EXPECT_EQ(again.uri(), refer.uri());
        for (const char* name : {"From", "To", "Refer-To", "Referred-By"})
            EXPECT_EQ(again.header(name), refer.header(name)) << name;
        EXPECT_THAT(again.headers("Route"), ElementsAre(route));
        expect_answer(again, "Proxy-Authorization", "n");
        refer = again;
    }
    bob.reply(407, challenge);
    carol.accept("BYE");
    handset.expect(record("O 300 \"\"", 0));
    expect_ring_back(bob);
}

// The REFER answers the challenge of its call's INVITE for itself, with the count after the hold's.
TEST_F(Transferor, AReferAnswersTheChallengeOfItsCallForItself) {
    auto bob = call_out();
    bob.reply_to_invite(407, {{R"(Proxy-Authenticate: Digest realm="realm", nonce="one", qop="auth")"}});
    bob.expect("ACK");
    const sip_text invite = bob.expect("INVITE");
    bob.answer();
    handset.send(":transfer");
    const sip_text hold = bob.expect("INVITE");
    bob.answer();
    handset.send("300#");
    handset.hang_up();
    const sip_text refer = bob.accept("REFER");

    std::vector<std::string> counts;
    for (const sip_text* request : {&invite, &hold, &refer})
        counts.push_back(expect_answer(*request, "Proxy-Authorization", "one").at("nc"));
    EXPECT_THAT(counts, ElementsAre("00000001", "00000002", "00000003"));
    notify(bob, 200);
    bob.accept("BYE");
}

// What the user has gone on to do, with Dave, by the time the transfer's outcome is known.
struct meanwhile {
    const char* name;
    void (*reach)(rig&);
};

void PrintTo(const meanwhile& each, std::ostream* out) {
    *out << each.name;
}

call_leg dial_dave(rig& r) {
    r.handset.dial("400");
    return r.far_end.expect_invite("400");
}

void talk_and_press(rig& r, const char* key) {
    auto dave = r.connect_outgoing("400");
    r.handset.send(key);
    dave.accept("INVITE");
}

constexpr meanwhile busy_states[] = {
    {"DialTone", [](rig& r) { r.handset.lift(); }},
    {"Calling", [](rig& r) { dial_dave(r).reply(180); }},
    {"BusyTone", [](rig& r) { dial_dave(r).reply(486); }},
    {"Rung", [](rig& r) { r.far_end.invite("100", {.from = "400"}); }},
    {"Talking", [](rig& r) { r.connect_outgoing("400"); }},
    {"Held", [](rig& r) { r.connect_outgoing("400").renegotiate(hold_sdp()); }},
    {"CallEnded", [](rig& r) { r.connect_outgoing("400").hang_up(); }},
    {"Holding", [](rig& r) { talk_and_press(r, ":hold"); }},
    {"Transferring", [](rig& r) { talk_and_press(r, ":transfer"); }},
};

struct BusyTransferor : Transferor, ::testing::WithParamInterface<meanwhile> {
    call_leg refer_bob_and_go_on() {
        auto bob = refer_bob();
        bob.reply(202);
        GetParam().reach(*this);
        far_end.take_inbox();
        forget_texts();
        return bob;
    }
};

TEST_P(BusyTransferor, IsNotDisturbedBySuccess) {
    auto bob = refer_bob_and_go_on();
    notify(bob, 200);
    bob.accept("BYE");
    // Bob's conversation ends for good, whatever the user is doing.
    EXPECT_THAT(handset.take(), ElementsAre(::testing::StartsWith("CDR I 200 \"Bob\" ")));
    advance(3s);
    far_end.expect_nothing();
    handset.expect_nothing();
    gateway.expect_exactly("1 close");
}

TEST_P(BusyTransferor, FindsTheCallOnHoldAfterAFailure) {
    auto bob = refer_bob_and_go_on();
    notify(bob, 486);
    advance(3s);
    far_end.expect_nothing();
    gateway.expect_nothing();
    transcript::texts shown = handset.take();
    std::erase(shown, "callstate 400,,0");
    EXPECT_THAT(shown, ElementsAre(::testing::EndsWith(" pending"), "LED:ON"));

    // Where Dave is on hold too, he comes first.
    handset.hang_up();
    handset.send(":retrieve");
    if (shown.front() == "SCRI 400 pending") handset.flash();
    accept_retrieve(bob);
    gateway.expect("1 enable on");
}

INSTANTIATE_TEST_SUITE_P(While, BusyTransferor, ::testing::ValuesIn(busy_states),
                         ::testing::PrintToStringParamName());

using TransferorOptions = service_scenario;

TEST_F(TransferorOptions, LeavesTheChoiceOfNumberOutOfTheTarget) {
    start_registered({"--mul-num"});
    auto bob = hold_bob(":transfer");
    handset.send("#1300");
    handset.hang_up();
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_of("300"));
}

TEST_F(TransferorOptions, ReportsEachStateInTheNewDialect) {
    start_registered({"--newui"});
    auto bob = connect_incoming();
    handset.send(":transfer");
    accept_hold(bob);
    handset.send("300#");
    handset.hang_up();
    bob.expect("REFER");
    bob.reply(403);
    handset.lift();
    handset.expect_exactly(state("CT-DIAL", "reason: transfer\n"),
                           state("CT-WAITING", "message: HANGUP FOR BLIND TRANSFER\n"),
                           state("IDLE", "pending: \n"), state("CT-FAILED", ""),
                           state("CONNECTED", "number: 200\nname: Bob\nduration: 0\npending: \n"));
}

}  // namespace
}  // namespace qnz::test
