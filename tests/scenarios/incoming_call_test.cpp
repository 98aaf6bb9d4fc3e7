// A call comes in: which line rings, what it shows, and how the call ends when nobody takes it.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

// Start and duration are both 0 in the record of a call that nobody answered.
constexpr const char* MISSED = "CDR I 200 \"Bob\" 0 0";

struct IncomingCall : scenario {
    IncomingCall() { store["SIP_CONTACT0_EXPIRED"] = "3600"; }

    // Leaves the 180 in `ringing`, where the next ring() overwrites it. Tests compare its To tag
    // with that of the final answer and ask when its repetitions arrived.
    call_leg ring(const call_options& options = {}, std::string_view user = "100") {
        call_leg caller = far_end.invite(user, options);
        ringing = caller.expect(180);
        return caller;
    }

    // Registers, rings and answers; the caller has not acknowledged the 200, which is kept in `ok`.
    call_leg answered() {
        start_registered();
        call_leg caller = ring();
        handset.lift();
        ok = caller.expect(200);
        // Ringing and answer are dropped here, so that a test sees just what happens after them.
        forget_texts();
        return caller;
    }

    // To be called before the daemon starts. In the tests below type 1 forwards at once, 2 when no
    // line is idle, and 4 both then and after 30 s of ringing.
    void forward_to_300(int type) {
        store["SIP_CONTACT0_FORWARD_TYPE"] = std::to_string(type);
        store["SIP_CONTACT0_FORWARD_NUMBER"] = "300";
    }

    // Returns the 302 so that a test can compare its To tag with the one of the 180 before it.
    sip_text expect_forwarded(call_leg caller) {
        const sip_text moved = caller.expect(302);
        EXPECT_EQ(moved.uri_in("Contact"), "sip:300@" + far_end.address());
        EXPECT_NE(moved.tag("To"), "");
        return moved;
    }

    sip_text ringing;
    sip_text ok;
};

TEST_F(IncomingCall, RingsTheDefaultLineThenTheFirstIdleOne) {
    scripted_handset& second = add_line();
    scripted_handset& third = add_line();
    start_registered({"--df-line", "3"});

    // No call is ended between the passes, so each one finds the lines before it still ringing.
    // The default line, the third, comes first, then the first and the second.
    for (scripted_handset* expected : {&third, &handset, &second}) {
        ring();
        expected->expect_exactly("T_OB_DTMF 0", "ci(200,Bob)", "rg1");
    }
}

TEST_F(IncomingCall, RingsOnlyTheLineThatItsPortParameterNames) {
    scripted_handset& second = add_line();
    start_registered();
    const call_options to_second = {.uri = "sip:100@" + daemon_address() + ";port=0x2"};

    ring(to_second);
    second.expect("ci(200,Bob)", "rg1");
    // The second line is ringing by now. A call that names it is refused and does not move to the
    // first line, although that one is idle.
    far_end.invite("100", to_second).expect(403);
    handset.expect_nothing();
}

TEST_F(IncomingCall, RingsOverTheDialToneForUserType2) {
    start_registered({"--user-type", "2"});
    handset.lift();
    auto caller = ring();
    // The handset is off the hook and has its dial tone, which is taken away with "idle" before
    // the ringing starts.
    handset.expect_exactly("dial", "dl", "T_OB_DTMF 0", "idle", "ci(200,Bob)", "rg1");
    // Nobody answers, and after 180 s of ringing the call ends with 408.
    advance(180s);
    caller.expect(408);
}

TEST_F(IncomingCall, PassesOverALineThatCannotRingInItsMode) {
    // The same lifted handset would ring with user type 2 alone. With mode 2 added it is passed
    // over, and the second line gets the call.
    scripted_handset& second = add_line();
    start_registered({"--user-type", "2", "--mode", "2"});
    handset.lift();
    ring();
    second.expect("ci(200,Bob)", "rg1");
}

TEST_F(IncomingCall, IsRefusedWithoutRingingWhenItCannotBeTaken) {
    start_registered();
    // The part that the offers below share: each adds one media line that this line cannot take.
    const std::string head = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n";
    const struct {
        const char* why;
        call_options options;
        int status;
    } cases[] = {
        {"unknown dialog", {.headers = {"To: <sip:100@host>;tag=old"}}, 481},
        {"no user", {.uri = "sip:" + daemon_address()}, 400},
        {"no SIP address", {.uri = "tel:100"}, 400},
        {"unknown user", {.uri = "sip:101@" + daemon_address()}, 404},
        {"unknown line", {.uri = "sip:100@" + daemon_address() + ";port=2"}, 403},
        {"broken offer", {.body = "v=0\r\nnonsense"}, 400},
        {"no common codec", {.body = head + "m=audio 4000 RTP/AVP 99\r\na=rtpmap:99 opus/48000\r\n"}, 606},
        {"secure RTP only", {.body = head + "m=audio 4000 RTP/SAVP 0\r\n"}, 606},
        {"fax on a line without", {.body = fax_sdp()}, 606},
    };
    for (const auto& [why, options, status] : cases) {
        SCOPED_TRACE(why);
        EXPECT_NE(far_end.invite("100", options).expect(status).tag("To"), "");
        // Other texts are allowed here, as long as the handset does not ring. take() also empties
        // the queue for the next case.
        EXPECT_THAT(handset.take(), Not(::testing::Contains("rg1")));
        EXPECT_EQ(gateway.open_sessions(), 0);
    }
    // Without a gateway there is no media, so even an ordinary call is refused.
    gateway.go_away();
    far_end.invite("100").expect(606);
}

TEST_F(IncomingCall, IsForwardedAlways) {
    forward_to_300(1);
    start_registered();
    expect_forwarded(far_end.invite("100"));
    handset.expect_nothing();
    gateway.expect_nothing();
}

TEST_F(IncomingCall, IsForwardedOnBusyOnlyWhenNoLineIsIdle) {
    forward_to_300(2);
    start_registered();
    auto first = ring();
    expect_forwarded(far_end.invite("100"));
    // The first call is not sent on however long it rings: type 2 looks at the lines when a call
    // arrives and has no timer, so 408 ends it.
    advance(180s);
    first.expect(408);
}

TEST_F(IncomingCall, IsForwardedAfterRingingForThirtySeconds) {
    forward_to_300(4);
    start_registered();
    auto caller = ring();
    // The one line is ringing, so this second call is forwarded at once, without waiting for the
    // 30 s.
    expect_forwarded(far_end.invite("100"));
    forget_texts();

    advance(29s);
    caller.expect_nothing();
    advance(1s);
    // The same tag as in the 180 shows that the 302 answers the call that was ringing.
    EXPECT_EQ(expect_forwarded(caller).tag("To"), ringing.tag("To"));
    handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", MISSED);
    gateway.expect_exactly("1 close");
}

TEST_F(IncomingCall, IsNotForwardedByTheTimerOfAnEarlierCall) {
    forward_to_300(3);
    start_registered();
    ring();
    // A timer left over from this call would go off 10 s into the next one, well within the 29 s
    // that the next one rings below.
    advance(20s);
    handset.send("DND");

    auto caller = ring();
    advance(29s);
    handset.lift();
    caller.expect(200);
    caller.ack();
    // The second call was answered 1 s before its own 30 s were up, so its timer must not send it
    // on afterwards either.
    advance(200s);
    caller.expect_nothing();
}

TEST_F(IncomingCall, ShowsTheCallerAndRingsAsItsHeadersSay) {
    start_registered();
    const std::string rpid = "Remote-Party-ID: \" 555\" <sip:1@host>;party=calling";
    const std::string asserted = "P-Asserted-Identity: \"Carol\" <sip:777@host>";
    // P-Asserted-Identity goes before Remote-Party-ID, whose number is read from the display name:
    // " 555" gives 555. A name that is missing there comes from From. An identity that cannot be
    // used falls back to From, and a From without a SIP user shows as empty.
    const struct {
        header_lines headers;
        const char* identity;
        const char* ring;
    } cases[] = {
        {{rpid}, "ci(555,Bob)", "rg1"},
        {{rpid, asserted}, "ci(777,Carol)", "rg1"},
        {{"P-Asserted-Identity: <sip:777@host>"}, "ci(777,Bob)", "rg1"},
        {{"Remote-Party-ID: <sip:1@host>", "P-Asserted-Identity: tel:777"}, "ci(200,Bob)", "rg1"},
        {{"From: <sip:host>;tag=1"}, "ci(,)", "rg1"},
        {{"From: <tel:200>;tag=1", "Contact:"}, "ci(,)", "rg1"},
        {{"Alert-Info: <3>"}, "ci(200,Bob)", "rg3"},
        {{"Alert-Info: <http://host/ring.wav>"}, "ci(200,Bob)", "rg1"},
    };
    // The last name is ring_command because a binding called ring would hide the method that the
    // loop calls.
    for (const auto& [headers, identity, ring_command] : cases) {
        SCOPED_TRACE(headers.front());
        auto caller = ring({.headers = headers});
        handset.expect_exactly("T_OB_DTMF 0", identity, ring_command);
        // The call is taken and hung up so that the line is free for the next case.
        handset.lift();
        caller.expect(200);
        caller.ack();
        handset.hang_up();
        forget_texts();
    }
}

TEST_F(IncomingCall, ShowsAndAnswersAsTheNumberThatWasCalled) {
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "102";
    start_registered({"--mul-num"});
    auto caller = ring({}, "102");
    // "#2200" is "#2" for the second number, followed by the caller's 200. The callstate further
    // down shows the plain 200.
    handset.expect_exactly("T_OB_DTMF 0", "ci(#2200,Bob)", "rg1");
    handset.lift();
    EXPECT_EQ(caller.expect(200).uri_in("Contact"), "sip:102@" + daemon_address());
    handset.expect("callstate 200,Bob,0", "LINE2 USED 200");
}

TEST_F(IncomingCall, GetsItsKeysByInfoWhenItAcceptsThat) {
    start_registered();
    auto caller = ring({.headers = {"Accept: application/sdp, application/dtmf-relay"}});
    // The Accept header turns the setting from 0 to 1 before the ring, and from then on a key goes
    // out as an INFO.
    handset.expect_exactly("T_OB_DTMF 0", "T_OB_DTMF 1", "ci(200,Bob)", "rg1");
    handset.lift();
    caller.expect(200);
    caller.ack();
    handset.send("5");
    EXPECT_EQ(caller.accept("INFO").header("Content-Type"), "application/dtmf-relay");
}

TEST_F(IncomingCall, RingsForAnyUserPointToPointEvenUnregistered) {
    start({"--p2p"});
    // Lets the start run its course, so that its texts can be forgotten and the list below holds
    // the call alone.
    advance(1s);
    forget_texts();
    auto caller = ring({}, "anyone");
    handset.expect_exactly("T_OB_DTMF 0", "ci(200,Bob)", "rg1");
    handset.lift();
    caller.expect(200);
    caller.ack();
    handset.hang_up();
    caller.accept("BYE");
}

TEST_F(IncomingCall, HasAGatewayDialAnyNumberButItsOwn) {
    start_registered({"--gateway"});
    // A number that is not ours is handed to the handset for dialling, "fw" followed by the
    // number, instead of ringing.
    ring({}, "555");
    handset.expect_exactly("T_OB_DTMF 0", "fw555");
    handset.hang_up();
    ring();
    handset.expect("ci(200,Bob)", "rg1");
}

TEST_F(IncomingCall, HasMediaBeforeTheAnswerWithEarlyMedia) {
    start_registered({"--early-media"});
    auto caller = far_end.invite("100");
    const sip_text progress = caller.expect(183);
    EXPECT_EQ(progress.header("Content-Type"), "application/sdp");
    // The session is opened, set and enabled with the 183 already. The 200 then repeats the same
    // description, so the media need not be set up again.
    gateway.expect_exactly("1 open", "1 set ulaw/0 remote 127.0.0.1:4000", "1 enable on",
                           "1 set rfc2833/101");

    handset.lift();
    EXPECT_EQ(caller.expect(200).body, progress.body);
}

TEST_F(IncomingCall, WithoutAnOfferGetsItsMediaFromTheAck) {
    start_registered();
    // With an empty body the INVITE offers nothing, so the 200 carries our offer and the ACK its
    // answer. Until then the gateway has a session but no remote address.
    auto caller = ring({.body = ""});
    handset.lift();
    EXPECT_THAT(caller.expect(200).body, HasSubstr("m=audio 20000 RTP/AVP 0 8 4 18 3"));
    gateway.expect_exactly("1 open");

    const sip_text ack = caller.ack(audio_sdp(4100));
    // The same ACK a second time must not set up the media again: the list below has each order
    // once.
    far_end.send(ack);
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4100", "1 enable on", "1 set rfc2833/101");
}

TEST_F(IncomingCall, IsFromThisDeviceOnlyWhenTheWholeAddressIsOurs) {
    store["SIP_PORTFWD_GW"] = "127.0.0.10";
    add_line();
    start_registered();
    auto route_hint = [&](int session) {
        return endpoint_text(*gateway.channel(session)->addr[MG_REMOTE_RTCP]);
    };

    // The whole address matches, and the hint has no host, just the port of the far end. In the
    // second call nothing but the beginning matches, and the hint is the far end's full address.
    ring({.body = audio_sdp(4000, "127.0.0.10")});
    EXPECT_EQ(route_hint(1), "0.0.0.0:" + std::to_string(far_end.port()));
    ring({.body = audio_sdp(4000, "127.0.0.1")});
    EXPECT_EQ(route_hint(2), far_end.address());
}

TEST_F(IncomingCall, RepeatsItsRingingEveryMinute) {
    start_registered();
    ring();
    // One second short of the 180 s at which an unanswered call ends, so two repetitions fit in,
    // at 60 s and 120 s.
    advance(179s);
    EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0, 60'000, 120'000));
}

TEST_F(IncomingCall, StopsRepeatingItsRingingWithAnyFinalAnswer) {
    start_registered();
    for (const auto& [key, status] : {std::pair{"hu", 486}, {"DND", 480}}) {
        auto caller = ring();
        forget_texts();
        handset.send(key);
        EXPECT_EQ(caller.expect(status).tag("To"), ringing.tag("To"));
        handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", MISSED);
        EXPECT_EQ(gateway.open_sessions(), 0);
        // Long enough for the repetitions at 60 s and 120 s, had the final answer not stopped
        // them.
        advance(3min);
        EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0));
    }
}

TEST_F(IncomingCall, RingsOnceHoweverOftenItsInviteIsRepeated) {
    start_registered();
    auto caller = ring();
    // The repeated INVITE gets the same 180 again at once, hence two arrivals at 0, and the
    // handset rings no second time.
    far_end.send(caller.dialog().sent_invite);
    EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0, 0));
    handset.expect_exactly("T_OB_DTMF 0", "ci(200,Bob)", "rg1");

    handset.lift();
    ok = caller.expect(200);
    forget_texts();
    far_end.send(caller.dialog().sent_invite);
    // The 200 is repeated after 500 ms and 1500 ms, and the ACK at 1600 ms stops it. The INVITE
    // repeated just before adds no 200 at 0 and sets up no second call.
    advance(1600ms);
    caller.ack();
    advance(3min);
    EXPECT_THAT(far_end.arrivals(ok), ElementsAre(0, 500, 1500));
    caller.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();
}

// A caller that heard nothing of us repeats its INVITE until its own timer B runs out, 64 T1 after it began
// (RFC 3261 section 17.1.1.2): each repetition belongs to the call that it set up.
TEST_F(IncomingCall, TakesTheLastRepetitionOfItsInviteForTheCallThatItSetUp) {
    auto caller = answered();
    // A caller that doubles its wait from T1 repeats its INVITE at this moment: 0.5 + 1 + 2 + 4 +
    // 8 s.
    advance(15500ms);
    far_end.send(caller.dialog().sent_invite);
    advance(100ms);
    caller.ack();
    advance(1s);
    caller.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();
    caller.hang_up();
    handset.expect("bz", "display CALL END");
}

// The answer is repeated from T1, doubled up to T2, for 64 T1; then the call is ended (RFC 3261 section
// 13.3.1.4) as if the caller had hung up.
TEST_F(IncomingCall, EndsWithByeWhenItsAnswerIsNeverAcknowledged) {
    auto caller = answered();
    // An ACK with the right number but another To tag belongs to some other dialog, so the 200
    // goes on being repeated and the call still runs out.
    caller.request("ACK", {{"CSeq: 1 ACK", "To: <sip:100@host>;tag=fork"}});
    advance(31999ms);
    caller.expect_nothing();
    handset.expect_nothing();

    advance(1ms);
    caller.accept("BYE");
    // The gaps are 500 ms, 1 s, 2 s and 4 s, and stay at 4 s from there. The last repetition is at
    // 31.5 s, and the BYE comes half a second later, at 32 s.
    EXPECT_THAT(far_end.arrivals(ok),
                ElementsAre(0, 500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500));
    EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0));
    // The call counts as answered from its 200, so it is recorded with the 32 s of waiting.
    handset.expect_exactly("bz", "display CALL END",
                           "CDR I 200 \"Bob\" " + std::to_string(clock.wall() - 32) + " 32");
    gateway.expect_exactly("1 close");
    advance(2min);
    caller.expect_nothing();
}

// A request that the daemon reads after the answer's last wait has run out, but before that wait's timer has
// had its turn, must not forget the answer and keep the call for ever.
TEST_F(IncomingCall, EndsAlsoWhenARequestArrivesAsItsAnswerRunsOut) {
    auto caller = answered();
    advance(31999ms);
    forget_texts();
    // The clock goes from 31,999 ms to 32,001 ms, past the end of the wait, and the request is
    // sent in the same step.
    at_once([&] {
        clock.advance(2);
        caller.request("OPTIONS");
    });
    caller.accept("BYE");
    // The call has ended by then, and its dialog with it.
    EXPECT_EQ(caller.expect(481).cseq_method(), "OPTIONS");
    handset.expect("bz", "display CALL END");
}

TEST_F(IncomingCall, StaysWhenItsAnswerIsAcknowledgedLate) {
    auto caller = answered();
    advance(31s);
    caller.ack();
    advance(2min);
    // The last repetition before the ACK at 31 s came at 27.5 s. The one due at 31.5 s is no
    // longer sent, and the call outlives the 32 s.
    EXPECT_EQ(far_end.arrivals(ok).back(), 27'500);
    caller.expect_nothing();
    handset.expect_nothing();

    caller.hang_up();
    handset.expect("bz", "display CALL END");
}

TEST_F(IncomingCall, IsGivenUpByCancelOrByBye) {
    start_registered();
    for (const bool by_cancel : {true, false}) {
        auto caller = ring();
        forget_texts();
        by_cancel ? caller.cancel() : caller.bye();
        EXPECT_EQ(caller.expect(200).cseq_method(), by_cancel ? "CANCEL" : "BYE");
        // Whichever way the caller gives up, its INVITE gets a final answer of its own, with the
        // tag of the 180.
        EXPECT_EQ(caller.expect(487).tag("To"), ringing.tag("To"));
        handset.expect_exactly("ss", "idle", "SCRI", "LED:OFF", MISSED);
        EXPECT_EQ(gateway.open_sessions(), 0);
        advance(3min);
        EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0));
        handset.expect_nothing();
    }
}

// Only the INVITE's own top Via, its branch and sent-by, names it to a CANCEL (RFC 3261 section 9.2).
TEST_F(IncomingCall, RingsOnThroughACancelOfAnotherInvite) {
    sip_peer& stranger = add_peer();
    start_registered();
    auto caller = ring();
    forget_texts();
    const sip_text& invite = caller.dialog().sent_invite;
    const std::string via = invite.header("Via");
    const std::string branch = via.substr(via.find(";branch="));
    // One part of the Via is wrong each time: first its end, then the address with the branch
    // kept, then the address of another peer that has learnt the branch.
    const struct {
        sip_peer* sender;
        std::string via;
    } cases[] = {
        {&far_end, via + "x"},
        {&far_end, "SIP/2.0/UDP 127.0.0.1:9" + branch + ";rport"},
        {&stranger, "SIP/2.0/UDP " + stranger.address() + branch},
    };
    for (const auto& c : cases) {
        // From, To, Call-ID and the number in CSeq are those of the ringing call, so the Via alone
        // can tell that the CANCEL is not for it.
        sip_text cancel{"CANCEL " + invite.uri() + " SIP/2.0", {"Via: " + c.via}};
        for (const char* name : {"From", "To", "Call-ID"})
            cancel.lines.push_back(name + (": " + invite.header(name)));
        cancel.lines.push_back("CSeq: 1 CANCEL");
        c.sender->send(cancel);
        const std::deque<sip_text> answers = c.sender->take_inbox();
        ASSERT_EQ(answers.size(), 1u) << c.via;
        EXPECT_EQ(answers[0].status(), 481) << c.via;
    }
    advance(60s);
    // The repetition at 60 s shows that the call still rings after the three attempts.
    EXPECT_THAT(far_end.arrivals(ringing), ElementsAre(0, 60'000));
    handset.expect_nothing();

    caller.cancel();
    EXPECT_EQ(caller.expect(200).cseq_method(), "CANCEL");
    caller.expect(487);
    handset.expect("idle", MISSED);
}

// Once answered, the INVITE is past cancelling for as long as its caller may repeat it (RFC 3261
// section 9.2).
TEST_F(IncomingCall, GoesOnWhenItsCancelCrossesTheAnswer) {
    auto caller = answered();
    caller.cancel();
    EXPECT_EQ(caller.expect(200).cseq_method(), "CANCEL");
    advance(1s);
    EXPECT_THAT(far_end.arrivals(ok), ElementsAre(0, 500));
    caller.ack();
    // Altogether 41 s after the answer, beyond the 64 T1 of 32 s in which the caller may repeat
    // its INVITE. The CANCEL now finds nothing to match and gets 481, and the call goes on
    // regardless.
    advance(40s);
    EXPECT_THAT(far_end.arrivals(ok), ElementsAre(0, 500));
    caller.cancel();
    EXPECT_EQ(caller.expect(481).cseq_method(), "CANCEL");
    caller.expect_nothing();
    handset.expect_nothing();
    EXPECT_EQ(gateway.open_sessions(), 1);

    caller.hang_up();
    handset.expect("bz", "display CALL END");
}

// Its transaction is long gone by then, and the answered INVITE is still known.
TEST_F(IncomingCall, GoesOnWhenACancelComesLongAfterTheAnswer) {
    auto caller = answered();
    caller.ack();
    // Still within the 32 s after the answer, so the CANCEL gets 200 here, not the 481 of the test
    // above.
    advance(20s);
    caller.cancel();
    EXPECT_EQ(caller.expect(200).cseq_method(), "CANCEL");
    caller.expect_nothing();
    handset.expect_nothing();
    EXPECT_EQ(gateway.open_sessions(), 1);
}

// An INVITE that has its final answer is past cancelling, whether a re-INVITE or a refused call, and a
// CANCEL said twice is answered once (RFC 3261 sections 9.2 and 17.2.2).
TEST_F(IncomingCall, GoesOnThroughACancelOfWhatIsAnsweredAlready) {
    auto caller = answered();
    caller.ack();
    caller.reinvite(audio_sdp());
    caller.expect(200);
    caller.ack();
    forget_texts();
    caller.cancel();
    EXPECT_EQ(caller.expect(200).cseq_method(), "CANCEL");
    caller.cancel();
    advance(40s);
    caller.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();

    // Refused with 420 before it is cancelled: the CANCEL gets its 200, but no 487 follows,
    // because the INVITE has its final answer.
    auto refused = far_end.invite("100", {.from = "300", .headers = {"Require: timer"}});
    refused.expect(420);
    refused.cancel();
    EXPECT_EQ(refused.expect(200).cseq_method(), "CANCEL");
    refused.expect_nothing();
    handset.expect_nothing();

    caller.hang_up();
    handset.expect("bz", "display CALL END");
}

TEST_F(IncomingCall, CannotBeAnsweredOrSentOnByItsCallerWhileItRings) {
    start_registered();
    auto caller = ring();
    forget_texts();
    // Replacing would let a third party pick up a call that our handset has not answered yet, so
    // the ringing dialog does not count as a match.
    far_end.invite("100", {.from = "300", .headers = {"Replaces: " + caller.replaces()}}).expect(481);
    caller.request("REFER", {{"Refer-To: <sip:900@" + far_end.address() + ">"}});
    caller.expect(400);
    caller.reinvite(audio_sdp());
    caller.expect(403);
    far_end.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();

    handset.lift();
    // CSeq 1 is the first INVITE: lifting the handset answers that one and not the re-INVITE that
    // was refused.
    EXPECT_EQ(caller.expect(200).cseq(), 1);
}

TEST_F(IncomingCall, LeavesTheLineIdleByItselfWithAutoIdle) {
    start_registered({"--auto-idle", "5000"});
    connect_incoming().hang_up();
    forget_texts();
    // Counted from the moment the far end hangs up: nothing after 4,999 ms, and the line goes idle
    // with the last of the 5,000.
    advance(4999ms);
    handset.expect_nothing();
    advance(1ms);
    handset.expect_exactly("idle", "SCRI", "LED:OFF");
}

TEST_F(IncomingCall, InTheOldDialect) {
    start_registered({"--oldui"});
    ring().cancel();
    // This dialect says "hu" when the caller gives up and "ss" when the ringing runs out, and
    // gives no record of a missed call.
    handset.expect_exactly("T_OB_DTMF 0", "ci(200,Bob)", "hu");
    ring();
    advance(180s);
    handset.expect_exactly("T_OB_DTMF 0", "ci(200,Bob)", "ss");

    auto caller = ring();
    handset.lift();
    caller.expect(200);
    caller.ack();
    caller.renegotiate(hold_sdp());
    caller.renegotiate(audio_sdp());
    caller.hang_up();
    handset.hang_up();
    // Hold and retrieval by the far end leave no text here; all that follows the ring is the end
    // of the call.
    handset.expect_exactly("T_OB_DTMF 0", "ci(200,Bob)", "REASON CALLEND", "hu");
}

TEST_F(IncomingCall, InTheNewDialect) {
    auto state = [](const std::string& text) { return "STATE CCP/1.0\nphone-state: " + text + "\n\n"; };
    auto record = [](wall_time start, int seconds) {
        return "INFO CCP/1.0\ninfo-type: CDR\ndirection: IN\nnumber: 200\nname: Bob\nstart: " +
               std::to_string(start) + "\nduration: " + std::to_string(seconds) + "\n\n";
    };
    start_registered({"--newui"});
    ring().cancel();
    // A missed call is recorded here too, with start and duration 0, before the line is reported
    // idle.
    handset.expect_exactly("T_OB_DTMF 0", state("RINGING\nnunmber: 200\nname: Bob\n"), record(0, 0),
                           state("IDLE\npending: \n"));

    auto caller = ring();
    forget_texts();
    handset.lift();
    const wall_time answered = clock.wall();
    caller.expect(200);
    caller.ack();
    handset.expect_exactly(state("CONNECTED\nnumber: 200\nname: Bob\nduration: 0\npending: \n"));

    advance(7s);
    // With the line in a conversation the new call does not ring: the same state is sent again
    // with the caller under pending, and once more without it after the CANCEL.
    auto waiting = ring();
    handset.expect_exactly("T_OB_DTMF 0",
                           state("CONNECTED\nnumber: 200\nname: Bob\nduration: 7\npending: 200\n"));
    waiting.cancel();
    handset.expect_exactly(record(0, 0),
                           state("CONNECTED\nnumber: 200\nname: Bob\nduration: 7\npending: \n"));

    caller.renegotiate(hold_sdp());
    caller.renegotiate(audio_sdp());
    caller.hang_up();
    // The clock has not moved since the 7 s above, so the state after the hold and the record both
    // say 7.
    handset.expect_exactly(state("HELD\n"), state("CONNECTED\nnumber: 200\nname: Bob\nduration: 7\n"),
                           record(answered, 7), state("CALL-END\n"));
}

}  // namespace
}  // namespace qnz::test
