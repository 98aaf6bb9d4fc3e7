// A call that we placed, from the INVITE to its answer, refusal, redirect, time-out or cancellation.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

// The two final zeros mark a call without a conversation; a connected one carries a time there.
// The number is part of the text, so this fits calls to 200 alone.
constexpr const char* UNANSWERED = "CDR O 200 \"\" 0 0";

struct placed_call : scenario {
    // The match is exact, so a test has to expect or forget earlier texts before it calls this.
    // The default is the number that call_out() dials.
    void expect_connected(const located_text& number = "200") {
        handset.expect_exactly({"ss", number.file, number.line}, "callstate " + number.value + ",,0", "SCRI",
                               "LED:OFF", "CONNECTED");
    }

    std::string loose_route(const sip_peer& proxy) { return "<sip:" + proxy.address() + ";lr>"; }
};

struct CallProgress : placed_call {};

TEST_F(CallProgress, RingsOnceAndForAsLongAsTheCalleeLetsIt) {
    start_registered();
    auto callee = call_out();
    callee.reply(100);
    callee.reply(181);
    callee.reply(183);
    handset.expect_nothing();
    callee.reply(180);
    callee.reply(180);
    advance(10min);
    // The first provisional reply stops the repeats, so the INVITE arrives once although ten
    // minutes pass. No ringing limit is stored here, so nothing ends the call.
    EXPECT_THAT(far_end.arrivals(callee.invite()), ElementsAre(0));
    handset.expect("wt");
    // expect() has already taken one wt. What is left must hold no other, although 180 came twice.
    EXPECT_THAT(handset.take(), Not(::testing::Contains("wt")));
    gateway.expect_nothing();

    callee.answer();
    expect_connected();
}

TEST_F(CallProgress, EarlyMediaPlaysUntilTheAnswerMovesIt) {
    start_registered();
    auto callee = call_out();
    callee.reply(180);
    callee.reply(183, {.body = audio_sdp(4100)});
    handset.expect_exactly("wt", "ss");
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4100", "1 enable on", "1 set rfc2833/101");

    callee.answer(audio_sdp(4200));
    expect_connected();
    // The answer moves the media from port 4100 to 4200, so the running session is switched off
    // before its remote address changes and on again afterwards.
    gateway.expect_exactly("1 enable off", "1 set ulaw/0 remote 127.0.0.1:4200", "1 set rfc2833/101",
                           "1 enable on");
}

TEST_F(CallProgress, AnAnswerWithoutABodyKeepsTheEarlyMedia) {
    start_registered();
    auto callee = call_out();
    callee.reply(180, {.body = audio_sdp(4100)});
    handset.expect_exactly("ss");
    gateway.forget();

    callee.answer("");
    expect_connected();
    // The earlier set-up was forgotten above, so these lines show that an answer without a body
    // applies the description from the 180 once more, port 4100 included.
    gateway.expect("1 set ulaw/0 remote 127.0.0.1:4100", "1 enable on");
}

TEST_F(CallProgress, TheHandsetsOwnRingBackSilencesEarlyMediaButNotTheCall) {
    start_registered({"--vrb"});
    handset.dial("200");
    // With --vrb the handset hears wt before the callee has replied at all. The media of the 183
    // on port 4100 is then ignored, and the session is first set up by the answer, with port 4000.
    handset.expect("display CONNECTING 200", "wt");
    gateway.forget();
    auto callee = far_end.expect_invite("200");
    callee.reply(183, {.body = audio_sdp(4100)});
    handset.expect_nothing();
    gateway.expect_nothing();

    callee.answer();
    expect_connected();
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4000", "1 enable on", "1 set rfc2833/101");
}

TEST_F(CallProgress, AnAnswerOnHoldConnectsWhenTheCalleeRetrieves) {
    start_registered();
    for (const bool rings_first : {false, true}) {
        auto callee = call_out();
        if (rings_first) callee.reply(180);
        handset.forget();
        // An answer on hold leaves no media to connect, so handset and gateway hear nothing until
        // the retrieve. The ACK goes out now all the same, and the retrieve must not send it
        // again.
        callee.answer(hold_sdp());
        handset.expect_nothing();
        gateway.expect_nothing();

        callee.renegotiate(audio_sdp(4300));
        handset.expect("ss", "callstate 200,,0", "SCRI", "LED:OFF", "CONNECTED");
        const std::string session = rings_first ? "2" : "1";
        gateway.expect(session + " set ulaw/0 remote 127.0.0.1:4300", session + " enable on");
        callee.expect_nothing("no second ACK");
        handset.hang_up();
        callee.accept("BYE");
    }
}

TEST_F(CallProgress, AnAnswerOnHoldAfterEarlyMediaConnectsAtOnce) {
    start_registered();
    auto callee = call_out();
    callee.reply(183, {.body = audio_sdp()});
    handset.forget();
    callee.answer(hold_sdp());
    // Early media is already running here, so even an answer on hold connects the call straight
    // away, without waiting for a retrieve.
    expect_connected();

    callee.renegotiate(audio_sdp(4300));
    ASSERT_TRUE(gateway.channel(1));
    EXPECT_EQ(endpoint_text(*gateway.channel(1)->addr[MG_REMOTE_RTP]), "127.0.0.1:4300");
}

TEST_F(CallProgress, ACallEndedWhileAnsweredOnHoldHadNoConversation) {
    start_registered();
    auto callee = call_out();
    callee.answer(hold_sdp());
    advance(5s);
    handset.hang_up();
    callee.accept("BYE");
    handset.expect_exactly("idle", "SCRI", "LED:OFF", UNANSWERED);
}

TEST_F(CallProgress, AnAnswerWithoutUsableMediaIsAcknowledgedAndEnded) {
    start_registered();
    // No earlier reply brought a description in this test, so an empty body is as useless as an
    // unreadable one. The 200 still has to be acknowledged before the BYE can end the call.
    for (const char* body : {"", "no session description"}) {
        auto callee = call_out();
        callee.answer(body);
        callee.accept("BYE");
        handset.expect_exactly("display LINE BUSY", "bz", UNANSWERED);
        EXPECT_EQ(gateway.open_sessions(), 0);
        handset.hang_up();
    }
}

TEST_F(CallProgress, EachRepeatedAnswerGetsTheSameAck) {
    start_registered();
    auto callee = call_out();
    const sip_text ok = callee.reply(202, {.body = audio_sdp()});
    const sip_text ack = callee.expect("ACK");
    expect_connected();
    gateway.forget();

    // For as long as the peer may repeat it, 64 T1 (RFC 3261 section 13.2.2.4).
    for (const std::chrono::milliseconds at : {500ms, 1500ms, 20000ms, 31000ms, 32000ms}) {
        // The times count from the first ACK, so each step is what remains of it: for 1500 ms with
        // 500 ms gone, the clock moves 1000 ms.
        advance(at - std::chrono::milliseconds(clock.now() - ack.time));
        far_end.send(ok);
    }
    EXPECT_THAT(far_end.arrivals(ack), ElementsAre(0, 500, 1500, 20'000, 31'000, 32'000));
    // One millisecond past 32 seconds the repeated answer is ignored, and the stored ACK must be
    // gone too, or the list would grow with each call.
    advance(1ms);
    far_end.send(ok);
    EXPECT_THAT(far_end.arrivals(ack), ElementsAre(0, 500, 1500, 20'000, 31'000, 32'000));
    EXPECT_TRUE(daemon().phone.rerecv_msgs.empty());
    callee.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();
}

TEST_F(CallProgress, TheDialogFollowsTheBranchThatAnswers) {
    sip_peer& near_proxy = add_peer();
    start_registered();
    auto callee = call_out();
    // far_end replies here instead of the leg, so this 180 stands for another branch of the call.
    // Its route and Contact point to port 9, and the 200 must replace both.
    far_end.reply(callee.invite(), 180,
                  {{"Record-Route: <sip:127.0.0.1:9;lr>", "Contact: <sip:x@127.0.0.1:9>"}});
    callee.reply(200, {{"Record-Route: <sip:far.example;lr>, " + loose_route(near_proxy)}, audio_sdp()});
    handset.hang_up();

    for (const char* method : {"ACK", "BYE"}) {
        const sip_text request = near_proxy.expect(method);
        EXPECT_EQ(request.uri(), "sip:far@" + far_end.address());
        EXPECT_EQ(request.tag("To"), callee.dialog().local_tag);
        // The caller uses the Record-Route list in reverse: far.example then near_proxy becomes
        // near_proxy then far.example. The request goes to the first of them, while its URI stays
        // the callee's Contact because the routes carry lr.
        EXPECT_THAT(request.headers("Route"), ElementsAre(loose_route(near_proxy), "<sip:far.example;lr>"));
    }
}

TEST_F(CallProgress, EachLineGetsTheAnswerToItsOwnCall) {
    scripted_handset& other = add_line();
    start_registered();
    auto first = call_out();
    other.dial("300");
    auto second = far_end.expect_invite("300");
    forget_texts();

    second.answer();
    first.reply(486);
    other.expect_exactly("ss", "callstate 300,,0", "SCRI", "LED:OFF", "CONNECTED");
    handset.expect_exactly("display LINE BUSY", "bz", UNANSWERED);
    gateway.expect_exactly("2 set ulaw/0 remote 127.0.0.1:4000", "2 enable on", "2 set rfc2833/101",
                           "1 close");
}

TEST_F(CallProgress, AByeBeforeTheAnswerDoesNotLeaveTheLineRinging) {
    start_registered();
    auto callee = call_out();
    callee.reply(180);
    callee.bye();
    callee.reply_to_invite(487);
    handset.expect("wt", "bz", UNANSWERED);
    EXPECT_EQ(gateway.open_sessions(), 0);
}

TEST_F(CallProgress, AckAndByeCanIgnoreTheCalleesContact) {
    start_registered({"--ignore_contact"});
    auto callee = call_out();
    callee.reply(200, {{"Contact: <sip:inside@127.0.0.1:9>"}, audio_sdp()});
    // The option keeps the user from the Contact but replaces the host and port with the address
    // of the peer. Otherwise ACK and BYE would go to port 9.
    EXPECT_EQ(callee.expect("ACK").uri(), "sip:inside@" + far_end.address());
    handset.hang_up();
    EXPECT_EQ(callee.accept("BYE").uri(), "sip:inside@" + far_end.address());
}

struct RefusedCall : placed_call {
    RefusedCall() { start_registered(); }
};

TEST_F(RefusedCall, ShowsItsOwnReason) {
    const std::pair<int, std::string> cases[] = {
        {404, "VACANT NUMBER"}, {503, "LINE BUSY"}, {408, "NO ANSWER"}, {603, "LINE BUSY"},
        {484, "PARTIAL DIAL"},  {301, "LINE BUSY"}, {486, "LINE BUSY"},
    };
    for (const auto& [status, reason] : cases) {
        SCOPED_TRACE(status);
        auto callee = call_out();
        callee.reply(status);
        // The ACK to a refusal belongs to the transaction of the INVITE, so it repeats its Via
        // with the same branch; with another branch the peer could not match it and would repeat
        // the refusal.
        EXPECT_EQ(callee.expect("ACK").header("Via"), callee.invite().header("Via"));
        handset.expect_exactly("display " + reason, "bz", UNANSWERED);
        EXPECT_EQ(gateway.open_sessions(), 0);
        handset.hang_up();
        handset.expect_exactly("idle", "SCRI", "LED:OFF");
        far_end.expect_nothing();
    }
}

TEST_F(RefusedCall, EndsEarlyMediaAndFreesTheLineAfterHalfAMinute) {
    auto callee = call_out();
    callee.reply(183, {.body = audio_sdp()});
    forget_texts();
    callee.reply(404);
    handset.expect_exactly("bz", "display VACANT NUMBER", UNANSWERED);
    gateway.expect_exactly("1 close");

    // The line frees itself exactly 30 seconds after the refusal, even if the handset stays off
    // hook.
    advance(29'999ms);
    EXPECT_THAT(handset.take(), Not(::testing::Contains("idle")));
    advance(1ms);
    handset.expect("idle", "SCRI", "LED:OFF");
}

TEST_F(RefusedCall, AFlashGivesDialToneAndItsTimerSparesTheNextCall) {
    auto callee = call_out();
    callee.reply(486);
    callee.expect("ACK");
    handset.forget();
    handset.flash();
    handset.expect_exactly("idle", "SCRI", "LED:OFF", "dial", "dl");

    handset.send("200");
    far_end.expect_invite("200").answer();
    handset.forget();
    // Forty seconds outlast the 30 after which the refused call would have freed the line. A timer
    // left over from it would strike in the middle of this connected call.
    advance(40s);
    EXPECT_THAT(handset.take(), Not(::testing::Contains("tonef5")));
}

struct UnansweredCall : placed_call {};

TEST_F(UnansweredCall, TimesOutAndRenewsTheRegistration) {
    store["SIP_CONTACT0_EXPIRED"] = "3600";
    start_registered();
    // The automatic replies go after start_registered(), which depends on them. From here on
    // far_end is silent, and the test has to answer the REGISTER itself.
    far_end.answers.clear();
    auto callee = call_out();
    advance(32s);

    // The gaps double from 500 ms: 500, 1000, 2000, 4000, 8000 and 16000, which add up to the
    // times listed. The call is given up at 32 seconds, before another repeat.
    EXPECT_THAT(far_end.arrivals(callee.invite()), ElementsAre(0, 500, 1500, 3500, 7500, 15500, 31500));
    handset.expect_exactly("display CALL END", "bz", UNANSWERED);
    gateway.expect_exactly("1 close");
    callee.accept("CANCEL");
    // An INVITE without any reply casts doubt on the server, so the registration is renewed at
    // once, long before its 3600 seconds are over.
    const sip_text renewal = far_end.expect("REGISTER");
    EXPECT_EQ(renewal.header("Expires"), "3600");
    far_end.reply(renewal, 200);

    advance(30s);
    handset.expect("idle", "SCRI", "LED:OFF");
}

TEST_F(UnansweredCall, StartsTheBackupAccountToo) {
    sip_peer& backup = add_peer();
    add_account(1, "101", backup);
    store["SIP_CONTACT0_EXPIRED"] = store["SIP_CONTACT1_EXPIRED"] = "3600";
    start_registered({"--backup_svr"});
    far_end.answers.clear();
    backup.answers.clear();
    call_out();
    advance(32s);
    far_end.expect("REGISTER");
    EXPECT_EQ(backup.expect("REGISTER").header("Expires"), "3600");
}

TEST_F(UnansweredCall, LeavesAnAccountThatNeverRegistersUsable) {
    add_account(2, "102", far_end);
    store["SIP_CONTACT0_DISABLE"] = "1";
    // With an expiry of 0 the unanswered call leads to no REGISTER. The account must not be
    // blocked until one succeeds, for that would last for good.
    store["SIP_CONTACT2_EXPIRED"] = "0";
    start_registered({"--mul-svr"});
    far_end.answers.clear();
    auto callee = call_out();
    advance(32s);
    callee.accept("CANCEL");
    handset.hang_up();
    advance(1min);
    far_end.expect_nothing();
    call_out().answer();
    handset.expect("CONNECTED");
}

TEST_F(UnansweredCall, CastsDoubtOnItsOwnServerOnly) {
    sip_peer& second = add_peer();
    add_account(2, "102", far_end);
    add_account(3, "103", second);
    store["SIP_CONTACT0_DISABLE"] = "1";
    start_registered({"--mul-svr"});
    far_end.answers.clear();
    second.answers.clear();
    // The prefix #2 picks the second usable account and 200 is the number. Account 0 is disabled,
    // so accounts 2 and 3 are first and second, and the call goes to the server of account 3.
    handset.dial("#2200");
    advance(32s);
    second.expect("REGISTER");
    far_end.expect_nothing();
}

TEST_F(UnansweredCall, IsDroppedAtTheRingingLimit) {
    store["CALLEE_UNANSWER_EXP"] = "20";
    store["SIP_CONTACT0_EXPIRED"] = "3600";
    start_registered();
    auto callee = call_out();
    callee.reply(180);
    advance(20s);
    handset.expect_exactly("wt", "display CALL END", "bz", UNANSWERED);
    callee.accept("CANCEL");
    callee.reply_to_invite(487);
    callee.expect("ACK");
    handset.hang_up();

    callee = call_out();
    callee.reply(180);
    advance(15s);
    callee.reply(183, {.body = audio_sdp()});
    // The 183 with media starts the limit afresh: the call is dropped 20 seconds after it, which
    // is 35 seconds after the 180.
    advance(19s);
    handset.expect_exactly("wt", "ss");
    advance(1s);
    handset.expect_exactly("bz", "display CALL END", UNANSWERED);
    callee.accept("CANCEL");
}

TEST_F(UnansweredCall, LeavesNoRingingLimitToTheNextCall) {
    store["CALLEE_UNANSWER_EXP"] = "20";
    start_registered();
    auto first = call_out();
    first.reply(180);
    advance(15s);
    handset.hang_up();
    first.accept("CANCEL");

    auto second = call_out();
    second.reply(180);
    // A limit left over from the first call would strike 5 seconds into this ringing, and the
    // second call's own 5 seconds after its answer. The minute that follows covers both.
    advance(15s);
    second.answer();
    advance(1min);
    second.expect_nothing();
}

struct RedirectedCall : placed_call {
    sip_peer& elsewhere = add_peer();

    void redirect(call_leg& callee, const std::string& user, const sip_peer& to) {
        // The display name and the q parameter are there to be skipped; the user and address
        // between the angle brackets are what counts.
        callee.reply(302, {{"Contact: \"New\" <sip:" + user + "@" + to.address() + ">;q=0.5"}});
        callee.expect("ACK");
    }
};

TEST_F(RedirectedCall, StartsAfreshTowardsTheContact) {
    start_registered();
    auto first = call_out();
    first.reply(183, {.body = audio_sdp(4100)});
    forget_texts();
    redirect(first, "300", elsewhere);
    handset.expect_exactly("T_OB_DTMF 0");
    // The redirected call shares nothing with the first: it gets a new session, a new Call-ID and
    // the next port, 20002 in the offer below.
    gateway.expect_exactly("1 close", "2 open");

    auto second = elsewhere.expect_invite("300");
    EXPECT_NE(second.invite().call_id(), first.invite().call_id());
    EXPECT_THAT(second.invite().body, HasSubstr("m=audio 20002 "));
    second.answer();
    expect_connected("300");
    gateway.expect_exactly("2 set ulaw/0 remote 127.0.0.1:4000", "2 enable on", "2 set rfc2833/101");
    far_end.expect_nothing();
}

TEST_F(RedirectedCall, KeepsItsAnonymityAndItsNumber) {
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "101";
    start_registered({"--mul-num"});
    // The underscore asks for anonymity and #2 for the second number of the account, which is 101.
    // The new INVITE after the redirect has to keep both choices.
    auto first = call_out("_#2200");
    redirect(first, "300", elsewhere);
    const sip_text invite = elsewhere.expect_invite("300").invite();
    EXPECT_THAT(invite.header("From"), StartsWith("Anonymous <sip:anonymous@"));
    EXPECT_EQ(invite.uri_in("Contact"), "sip:101@" + daemon_address());
}

TEST_F(RedirectedCall, FailsAtTheSixthRedirect) {
    start_registered();
    auto callee = call_out();
    // Each redirect leads back to the same address, so without the limit this would go on for
    // ever. Five are followed, and the sixth counts as a refusal.
    for (int followed = 0; followed < 5; ++followed) {
        redirect(callee, "200", far_end);
        callee = far_end.expect_invite("200");
    }
    handset.forget();
    redirect(callee, "200", far_end);
    handset.expect_exactly("display LINE BUSY", "bz", UNANSWERED);
    far_end.expect_nothing();
}

TEST_F(RedirectedCall, FailsWithoutAUsableContact) {
    start_registered();
    // An empty Contact, a bare star and a tel address all lack a SIP address to call, so the
    // redirect is treated as a refusal.
    for (const char* contact : {"Contact:", "Contact: *", "Contact: <tel:300>"}) {
        SCOPED_TRACE(contact);
        auto callee = call_out();
        callee.reply(302, {{contact}});
        callee.expect("ACK");
        handset.expect_exactly("display LINE BUSY", "bz", UNANSWERED);
        far_end.expect_nothing();
        handset.hang_up();
    }
}

struct CancelledCall : placed_call {
    CancelledCall() {
        store["SIP_CONTACT0_EXPIRED"] = "3600";
        start_registered();
    }

    // Hung up while it rang; the CANCEL is still to be answered.
    call_leg abandoned() {
        auto callee = call_out();
        callee.reply(180);
        handset.hang_up();
        callee.expect("CANCEL");
        return callee;
    }
};

TEST_F(CancelledCall, NamesItsInviteAndAcknowledgesTheRefusal) {
    auto callee = abandoned();
    handset.expect_exactly("wt", "idle", "SCRI", "LED:OFF", UNANSWERED);
    gateway.expect_exactly("1 close");

    const sip_text cancel = callee.dialog().received;
    EXPECT_EQ(cancel.uri(), callee.invite().uri());
    // The peer finds the INVITE to cancel by these headers, so they are copied unchanged. The To
    // header therefore has no tag, even if the 180 brought one, and the CSeq keeps the number of
    // the INVITE.
    for (const char* name : {"Via", "From", "To", "Call-ID"})
        EXPECT_EQ(cancel.headers(name), callee.invite().headers(name));
    EXPECT_EQ(cancel.header("CSeq"), "2 CANCEL");
    EXPECT_THAT(cancel.headers("Contact"), IsEmpty());

    callee.reply(200);
    callee.reply_to_invite(487);
    callee.expect("ACK");
    advance(1min);
    handset.expect_nothing();
    far_end.expect_nothing();
}

TEST_F(CancelledCall, AnAnswerThatCrossesIsEndedWithoutTouchingTheNextCall) {
    auto first = abandoned();
    first.reply(200);
    // The RPID is meant for the next call and arrives before the old one is quite over. Clearing
    // up the old call must leave it in place for the INVITE to 300.
    handset.send("RPID 777\n");
    handset.lift();
    forget_texts();

    const sip_text ok = first.reply_to_invite(200, {.body = audio_sdp()});
    const sip_text ack = first.expect("ACK");
    EXPECT_EQ(ack.cseq(), first.invite().cseq());
    EXPECT_EQ(first.accept("BYE").tag("To"), ok.tag("To"));
    far_end.send(ok);
    EXPECT_EQ(far_end.arrivals(ack).size(), 2u);
    first.expect_nothing();
    handset.expect_nothing();
    gateway.expect_nothing();

    handset.send("300");
    EXPECT_THAT(far_end.expect_invite("300").invite().header("Remote-Party-ID"), HasSubstr("777"));
}

TEST_F(CancelledCall, IsNotRevivedByAChallengeOrARedirect) {
    for (const int status : {407, 302}) {
        auto callee = abandoned();
        callee.reply(200);
        handset.forget();
        // The caller has gone, so both replies get their ACK and nothing more: no INVITE with
        // credentials and none to another address.
        callee.reply_to_invite(status, {{"Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\""}});
        callee.expect("ACK");
        far_end.expect_nothing();
        handset.expect_nothing();
    }
}

TEST_F(CancelledCall, BeforeAnyAnswerStopsRepeatingAndBlamesNoRegistration) {
    far_end.answers.clear();
    auto callee = call_out();
    handset.flash();
    handset.expect_exactly("idle", "SCRI", "LED:OFF", UNANSWERED, "dial", "dl");
    callee.accept("CANCEL");
    advance(1min);
    // An unanswered INVITE would be repeated after 500 ms, but the flash stops that. No REGISTER
    // follows either, since the caller gave up before the server's silence could count against it.
    EXPECT_THAT(far_end.arrivals(callee.invite()), ElementsAre(0));
    far_end.expect_nothing();
    handset.expect_nothing();
}

TEST_F(CancelledCall, ThatOvertookItsInviteIsCancelledAgain) {
    auto callee = call_out();
    handset.hang_up();
    const sip_text cancel = callee.expect("CANCEL");
    callee.reply(481);
    handset.forget();

    // The 481 says that the peer did not know the INVITE when the CANCEL came. The 180 shows that
    // it has arrived since, so the same CANCEL goes out a second time, along with a BYE.
    callee.reply_to_invite(180);
    EXPECT_EQ(far_end.arrivals(cancel).size(), 2u);
    callee.accept("BYE");
    callee.reply_to_invite(487);
    callee.expect("ACK");
    handset.expect_nothing();
}

}  // namespace
}  // namespace qnz::test
