// Bob transfers the user to Carol, or has Carol take his place.
#include "scenarios/services.h"

namespace qnz::test {
namespace {

constexpr std::string_view SUCCESS = "SIP/2.0 200 OK\r\n";
constexpr std::string_view FAILURE = "SIP/2.0 480 Remote Busy\r\n";
constexpr std::string_view TRYING = "SIP/2.0 100 Trying\r\n";

struct TransfereeBase : service_scenario {
    call_leg refer(call_leg& transferor, const std::string& uri) {
        transferor.request("REFER", {{"Refer-To: <" + uri + ">"}});
        transferor.expect(202);
        expect_report(transferor, TRYING, "active");
        return far_end.expect_invite("300");
    }

    call_leg refer_to_carol(call_leg& transferor) {
        call_leg carol = refer(transferor, uri_of("300"));
        forget_texts();
        return carol;
    }

    call_leg held_by_bob() {
        auto bob = connect_incoming();
        bob.renegotiate(hold_sdp());
        forget_texts();
        return bob;
    }

    void expect_report(call_leg& transferor, std::string_view sipfrag,
                       std::string_view state = "terminated") {
        const sip_text report = transferor.accept("NOTIFY");
        EXPECT_EQ(report.header("Event"), "refer");
        EXPECT_EQ(report.header("Subscription-State"), state);
        EXPECT_EQ(report.header("Content-Type"), "message/sipfrag");
        EXPECT_EQ(report.body, sipfrag);
    }
};

struct Transferee : TransfereeBase {
    Transferee() { start_registered(); }
};

TEST_F(Transferee, CallsTheTargetAndLetsTheFirstCallGo) {
    auto bob = connect_incoming();
    advance(9s);
    auto carol = refer(bob, uri_of("300"));
    EXPECT_EQ(carol.invite().header("Replaces"), "");
    handset.expect_exactly("T_OB_DTMF 0");
    gateway.expect_exactly("1 enable off", "2 open");

    carol.reply(180);
    bob.expect_nothing();
    carol.answer(audio_sdp(5000));
    expect_report(bob, SUCCESS);
    handset.expect_exactly("callstate 300,,0", "SCRI", "LED:OFF");
    gateway.expect("2 set ulaw/0 remote 127.0.0.1:5000", "2 enable on", "2 set rfc2833/101");

    advance(1999ms);
    far_end.expect_nothing();
    advance(1ms);
    bob.accept("BYE");
    gateway.expect_exactly("1 close");
    handset.expect_exactly(record("I 200 \"Bob\"", 11));

    handset.hang_up();
    carol.accept("BYE");
    handset.expect_exactly("idle", "SCRI", "LED:OFF", record("O 300 \"\"", 2));
}

TEST_F(Transferee, ReportsAtOnceThatItCallsTheTarget) {
    auto bob = connect_incoming();
    bob.request("REFER", {{"Refer-To: <" + uri_of("300") + ">"}});
    bob.expect(202);
    const sip_text trying = bob.accept("NOTIFY");
    EXPECT_EQ(trying.header("Subscription-State"), "active");
    EXPECT_EQ(trying.header("Content-Type"), "message/sipfrag");
    EXPECT_EQ(trying.body, TRYING);

    auto carol = far_end.expect_invite("300");
    carol.reply(180);
    advance(60s);
    bob.expect_nothing();
    carol.answer();
    const sip_text done = bob.accept("NOTIFY");
    EXPECT_EQ(done.header("Subscription-State"), "terminated");
    EXPECT_EQ(done.body, SUCCESS);
    EXPECT_GT(done.cseq(), trying.cseq());
    handset.hang_up();
}

TEST_F(Transferee, ComesOffHoldWithTheTarget) {
    auto bob = held_by_bob();
    auto carol = refer_to_carol(bob);
    carol.answer(audio_sdp(5000));
    expect_report(bob, SUCCESS);
    handset.expect_exactly("ss", "callstate 300,,0", "SCRI", "LED:OFF");
    gateway.expect("2 set ulaw/0 remote 127.0.0.1:5000", "2 enable on");

    // The conversation with Bob ends with his BYE, and only then.
    advance(1s);
    handset.expect_nothing();
    bob.hang_up();
    handset.expect_exactly(record("I 200 \"Bob\"", 1));
    advance(5s);
    gateway.expect_exactly("1 close");
    handset.expect_nothing();
    far_end.expect_nothing();
}

TEST_F(Transferee, PassesReplacesOnAlsoThroughAChallenge) {
    const std::string replaces = "abc@host;to-tag=1;from-tag=2";
    for (const char* form : {"?Replaces=", ";replaces="}) {
        SCOPED_TRACE(form);
        auto bob = connect_incoming();
        auto carol = refer(bob, uri_of("300") + form + escaped(replaces));
        EXPECT_THAT(carol.invite().headers("Replaces"), ElementsAre(replaces));
        EXPECT_THAT(carol.invite().uri(), Not(HasSubstr("?")));

        carol.reply(407, {{"Proxy-Authenticate: Digest realm=\"far\", nonce=\"n\""}});
        carol.expect("ACK");
        const sip_text again = carol.expect("INVITE");
        EXPECT_THAT(again.headers("Replaces"), ElementsAre(replaces));
        EXPECT_THAT(again.header("Proxy-Authorization"), HasSubstr("username=\"100\""));
        carol.answer();
        expect_report(bob, SUCCESS);
        handset.hang_up();
    }
}

TEST_F(Transferee, ReportsARefusalAndHearsTheFirstCallAgain) {
    auto bob = connect_incoming();
    int session = 1;
    for (const std::vector<int>& answers :
         {std::vector{486}, {180, 603}, {183, 503}, {302}, {180, 380}, {200}}) {
        SCOPED_TRACE(::testing::PrintToString(answers));
        auto carol = refer_to_carol(bob);
        for (int status : answers) carol.reply(status);  // the 200 lacks its SDP
        expect_report(bob, FAILURE);
        EXPECT_THAT(gateway.take(), UnorderedElementsAre(format("%d close", ++session), "1 enable on"));
        handset.expect_nothing();
    }
    advance(5s);
    bob.expect_nothing();
}

TEST_F(Transferee, StaysOnHoldAfterARefusal) {
    auto bob = held_by_bob();
    refer_to_carol(bob).reply(486);
    expect_report(bob, FAILURE);
    gateway.expect_exactly("2 close");

    bob.renegotiate(audio_sdp());
    handset.expect_exactly("ss");
    gateway.expect_exactly("1 enable on");
}

TEST_F(Transferee, GivesUpOnATargetThatIsSilent) {
    auto bob = connect_incoming();
    refer_to_carol(bob);
    advance(33s);
    expect_report(bob, FAILURE);
    EXPECT_THAT(gateway.take(), UnorderedElementsAre("2 close", "1 enable on"));
}

TEST_F(Transferee, GivesUpOnATargetThatOnlyRings) {
    auto bob = connect_incoming();
    auto carol = refer_to_carol(bob);
    carol.reply(180);
    advance(179s);
    far_end.expect_nothing();
    advance(1s);
    carol.accept("CANCEL");
    expect_report(bob, FAILURE);
    EXPECT_THAT(gateway.take(), UnorderedElementsAre("2 close", "1 enable on"));
}

TEST_F(Transferee, SeesAPlainHangUpWhenTheTransferorLeavesEarly) {
    auto bob = held_by_bob();
    auto carol = refer_to_carol(bob);
    carol.reply(180);
    bob.hang_up();
    carol.accept("CANCEL");
    handset.expect_exactly("bz", "display CALL END", record("I 200 \"Bob\"", 0));
    EXPECT_THAT(gateway.take(), UnorderedElementsAre("1 close", "2 close"));
}

TEST_F(Transferee, HangingUpEndsBothCalls) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        auto bob = held ? held_by_bob() : connect_incoming();
        auto carol = refer_to_carol(bob);
        carol.reply(180);
        handset.hang_up();
        handset.expect_exactly("idle", "SCRI", "LED:OFF", record("I 200 \"Bob\"", 0));
        carol.accept("CANCEL");
        if (held) advance(2s);
        bob.accept("BYE");
        EXPECT_EQ(gateway.open_sessions(), 0);
    }
}

TEST_F(Transferee, TheTargetTakesThePlaceOfAFirstCallThatTheUserHolds) {
    auto bob = connect_incoming();
    auto carol = refer_to_carol(bob);
    handset.send(":hold");
    accept_hold(bob);
    forget_texts();

    carol.answer();
    expect_report(bob, SUCCESS);
    accept_hold(carol);
    handset.expect_exactly("SCRI 300 pending", "LED:ON");
    EXPECT_THAT(gateway.take(), Not(::testing::Contains(HasSubstr("enable on"))));

    handset.send(":hold");
    accept_retrieve(carol);
    gateway.expect_exactly("2 enable on");
}

TEST_F(Transferee, RefusesAReferThatItCannotFollow) {
    const content to_carol = {{"Refer-To: <" + uri_of("300") + ">"}};
    const auto expect_refusal = [&](call_leg& party, const content& with, const char* why) {
        SCOPED_TRACE(why);
        gateway.forget();
        party.request("REFER", with);
        party.expect(400);
        far_end.expect_nothing();
        gateway.expect_nothing();
    };
    auto bob = far_end.invite("100");
    bob.expect(180);
    expect_refusal(bob, to_carol, "not answered");

    handset.lift();
    bob.expect(200);
    bob.ack();
    expect_refusal(bob, {}, "no target");
    expect_refusal(bob, {{"Refer-To: <>"}}, "no address");

    auto carol = refer_to_carol(bob);
    expect_refusal(bob, to_carol, "one is under way");
    carol.reply(486);
    carol.expect("ACK");
    expect_report(bob, FAILURE);

    handset.send(":hold");
    accept_hold(bob);
    expect_refusal(bob, to_carol, "not the current call");
}

TEST_F(Transferee, TheUsersOwnTransferOfTheCallGoesFirst) {
    auto bob = connect_incoming();
    auto carol = refer_to_carol(bob);
    carol.reply(180);
    handset.send(":transfer");
    accept_hold(bob);
    handset.send("400");
    handset.hang_up();

    carol.accept("CANCEL");
    expect_report(bob, FAILURE);
    EXPECT_EQ(bob.accept("REFER").uri_in("Refer-To"), uri_of("400"));
    notify(bob, 200);
    bob.accept("BYE");
}

using TransfereeOptions = TransfereeBase;

TEST_F(TransfereeOptions, CallsTheTargetFromTheNumberOfTheFirstCall) {
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = store["SIP_CONTACT0_LOGIN_2"] = "101";
    start_registered({"--mul-num"});
    handset.dial("#2200");
    auto bob = far_end.expect_invite("200");
    bob.answer();
    EXPECT_THAT(refer_to_carol(bob).invite().uri_in("From"), HasSubstr("sip:101@"));
}

TEST_F(TransfereeOptions, KeepsTheCallWithTheTargetInMode4) {
    start_registered({"--mode", "4"});
    auto bob = connect_incoming();
    auto carol = refer_to_carol(bob);
    carol.answer();
    handset.expect_exactly("callstate 300,,0", "SCRI", "LED:OFF");
    advance(5s);
    carol.expect_nothing();
}

using TransferTarget = Transferee;

TEST_F(TransferTarget, GoesOnWithTheTransfereeWithoutRinging) {
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        auto bob = held ? held_by_bob() : connect_incoming();
        auto carol =
            far_end.invite("100", {"300", "Carol", {"Replaces: " + bob.replaces()}, audio_sdp(5000)});
        bob.accept("BYE");
        carol.expect(180);
        carol.expect(200);
        carol.ack();
        const transcript::texts shown = handset.take();
        EXPECT_THAT(shown, ::testing::Contains("callstate 300,Carol,0"));
        EXPECT_THAT(shown, Not(::testing::Contains("rg1")));
        const std::string session = held ? "4" : "2";
        gateway.expect(session + " set ulaw/0 remote 127.0.0.1:5000", session + " enable on");
        EXPECT_EQ(gateway.open_sessions(), 1);

        // Only a line in conversation takes the hold key.
        handset.send(":hold");
        accept_hold(carol);
        carol.hang_up();
        handset.hang_up();
    }
}

}  // namespace
}  // namespace qnz::test
