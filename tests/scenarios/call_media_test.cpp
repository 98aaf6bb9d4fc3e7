// What the handset does to a call's media, and what becomes of calls when the gateway fails them.
#include "core/settings.h"
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using namespace std::string_literals;

// The value of --obddtmf picks the way a key travels: without the option it stays in the audio, 1
// makes it a gateway event, 2 an INFO with readable text and 3 an INFO with four raw bytes.
struct SentKeys : scenario {};

TEST_F(SentKeys, TravelInTheAudioByDefault) {
    start_registered();
    auto callee = connect_outgoing();
    handset.send("5");
    callee.expect_nothing();
    gateway.expect_nothing();
}

TEST_F(SentKeys, GoToTheGatewayAsTelephoneEvents) {
    start_registered({"--obddtmf", "1"});
    auto callee = connect_outgoing();
    // Five texts give three events: a trailing newline is tolerated, "*12" counts as its first
    // key, and "A" and "1x" are dropped whole.
    for (const char* keys : {"5", "#\n", "*12", "A", "1x"}) handset.send(keys);
    gateway.expect_exactly("1 dtmf 5/101", "1 dtmf #/101", "1 dtmf */101");
    callee.expect_nothing();
    handset.expect_nothing();
}

TEST_F(SentKeys, GoAsInfoTextAlsoDuringEarlyMedia) {
    start_registered({"--obddtmf", "2"});
    handset.dial("200");
    auto callee = far_end.expect_invite("200");
    callee.reply(183, {.body = audio_sdp()});
    handset.send("#");
    const sip_text info = callee.accept("INFO");
    EXPECT_EQ(info.header("Content-Type"), "application/dtmf-relay");
    EXPECT_EQ(info.body, "Signal=#\r\nDuration=160\r\n");
    EXPECT_EQ(info.tag("To"), callee.dialog().local_tag);
    // The INFO uses up a CSeq number before the INVITE is answered. With the INVITE at n the INFO
    // has n+1, the ACK goes back to n because it belongs to the INVITE, and the BYE takes n+2.
    EXPECT_EQ(info.cseq(), callee.invite().cseq() + 1);

    EXPECT_EQ(callee.answer().cseq(), callee.invite().cseq());
    handset.hang_up();
    EXPECT_EQ(callee.accept("BYE").cseq(), info.cseq() + 1);
}

TEST_F(SentKeys, GoAsInfoEventsWhoseZeroBytesSurvive) {
    start_registered({"--obddtmf", "3"});
    auto caller = connect_incoming();
    for (const auto& [key, event] : {std::pair{"0", '\0'}, {"5", '\5'}, {"*", '\12'}, {"#", '\13'}}) {
        handset.send(key);
        const sip_text info = caller.accept("INFO");
        EXPECT_EQ(info.header("Content-Type"), "audio/telephone-event");
        // The s suffix keeps the zero byte inside the literal. Key 0 gives the bytes 00 07 00 A0,
        // which code that stops at a zero would send as an empty body.
        EXPECT_EQ(info.body, event + "\x07\x00\xA0"s);
    }
}

TEST_F(SentKeys, FollowTheCalleesWishForOneCallAndNoRefusalEndsIt) {
    start_registered({"--obddtmf", "1"});
    handset.dial("200");
    auto callee = far_end.expect_invite("200");
    // The Accept header of the answer overrides --obddtmf 1 for this call, so the 7 leaves as an
    // INFO. The next call, session 2, is back to gateway events.
    callee.reply(200, {{"Accept: application/sdp, application/dtmf-relay"}, audio_sdp()});
    callee.expect("ACK");
    handset.expect("T_OB_DTMF 1", "CONNECTED");
    gateway.forget();

    handset.send("7");
    callee.expect("INFO");
    callee.reply(407, {{"Proxy-Authenticate: Digest realm=\"r\", nonce=\"n\""}});
    callee.expect_nothing();
    gateway.expect_nothing();
    handset.expect_nothing();

    callee.hang_up();
    handset.hang_up();
    connect_outgoing();
    handset.send("7");
    gateway.expect_exactly("2 dtmf 7/101");
}

struct FaxTone : scenario {
    // A call whose switch to T.38 waits for the callee's answer.
    call_leg offer_fax() {
        auto callee = connect_outgoing();
        handset.send("ced");
        callee.expect("INVITE");
        // The audio is off while the offer is open. The counter equals the session number only as
        // long as this helper places each call of a test and no call opens a second session.
        gateway.expect_exactly(std::to_string(++calls) + " enable off");
        return callee;
    }

    int calls = 0;
};

TEST_F(FaxTone, IsIgnoredOnALineWithoutFax) {
    start_registered();
    auto callee = connect_outgoing();
    handset.send("ced");
    callee.expect_nothing();
    gateway.expect_nothing();
}

TEST_F(FaxTone, SwitchesTheCallToANewFaxSession) {
    start_registered({"--t38"});
    auto callee = offer_fax();
    const sip_text offer = callee.invite();
    EXPECT_EQ(offer.uri(), "sip:far@" + far_end.address() + ";transport=udp");
    EXPECT_EQ(offer.header("Contact"), "<sip:100@" + daemon_address() + ";transport=udp>");
    EXPECT_THAT(offer.body, ::testing::EndsWith("t=0 0\r\nm=image 20000 udptl t38\r\n"));

    handset.send("ced");
    gateway.forget();
    EXPECT_EQ(callee.answer(fax_sdp()).cseq(), offer.cseq());
    callee.expect_nothing("a tone heard twice makes one offer");
    // The offer named port 20000 before session 2 existed, so the new session has to get that very
    // port, or the peer would send its fax to the wrong place.
    gateway.expect_exactly("1 close", "2 open", "2 set t38fax/0 remote 127.0.0.1:4002", "2 enable on");
    ASSERT_TRUE(gateway.channel(2));
    EXPECT_EQ(port_of(*gateway.channel(2)->addr[MG_LOCAL_RTP]), 20000) << "the port that was offered";
    handset.expect_nothing();
}

TEST_F(FaxTone, ThatIsDeclinedBringsTheAudioBack) {
    start_registered({"--t38"});
    // An error status, a 200 whose fax port is 0 and a 200 that answers with audio all count as
    // declining. The call goes on in its old session, which is enabled again.
    const std::pair<int, std::string> refusals[] = {{488, ""}, {200, fax_sdp(0)}, {200, audio_sdp()}};
    for (const auto& [status, body] : refusals) {
        auto callee = offer_fax();
        callee.reply(status, {.body = body});
        callee.expect("ACK");
        gateway.expect_exactly(std::to_string(calls) + " enable on");
        handset.expect_nothing();

        handset.send(":hold");
        EXPECT_THAT(callee.accept("INVITE").body, HasSubstr("m=audio "));
        callee.hang_up();
        handset.hang_up();
    }
}

TEST_F(FaxTone, ThatFailsOtherwiseEndsTheCall) {
    start_registered({"--t38"});
    auto callee = offer_fax();
    callee.reply(500);
    callee.expect("ACK");
    callee.accept("BYE");
    handset.expect_exactly("display CALL END", "CDR O 200 \"\" " + std::to_string(clock.wall()) + " 0", "bz");
    gateway.expect_exactly("1 close");
}

TEST_F(FaxTone, ThatFailsAfterThePeerHeldTheCallEndsItToo) {
    start_registered({"--t38"});
    auto callee = offer_fax();
    // The peer's re-INVITE arrives while ours is still open. Going on hold must not make the phone
    // forget its own offer, or the 500 would go unhandled.
    callee.renegotiate(hold_sdp());
    callee.reply_to_invite(500);
    callee.expect("ACK");
    callee.accept("BYE");
    handset.expect("music", "bz", "display CALL END");
}

TEST_F(FaxTone, ThatGetsNoFinalAnswerEndsTheCall) {
    start_registered({"--t38"});
    for (const bool trying : {false, true}) {
        auto callee = offer_fax();
        if (trying) callee.reply(100);
        // The limit lies between 31 and 33 seconds, which fits SIP's transaction timeout of 64
        // times T1, or 32 seconds. A 100 does not extend it.
        advance(31s);
        callee.expect_nothing();
        advance(2s);
        callee.accept("BYE");
        handset.expect("display CALL END", "bz");
        handset.hang_up();
    }
}

TEST_F(FaxTone, ThatTheGatewayCannotCarryEndsTheCall) {
    start_registered({"--t38"});
    auto callee = offer_fax();
    // The refusal is set up after offer_fax(), so the audio started normally and the failure hits
    // the fax session. The peer has accepted by then, so a BYE is needed.
    gateway.refuse(MG_SET_CHANNEL_INFO);
    callee.answer(fax_sdp());
    callee.accept("BYE");
    handset.expect("display CALL END", "bz");
    EXPECT_EQ(gateway.open_sessions(), 0);
}

TEST_F(FaxTone, AnsweredAfterTheHangUpIsStillAcknowledged) {
    start_registered({"--t38"});
    auto callee = offer_fax();
    handset.hang_up();
    callee.accept("BYE");
    forget_texts();
    // A peer repeats its 200 until it sees an ACK, so even a call that was hung up has to send
    // one, with the CSeq of the re-INVITE and not of the later BYE.
    EXPECT_EQ(callee.answer(fax_sdp()).cseq(), callee.invite().cseq());
    callee.expect_nothing();
    gateway.expect_nothing();
}

struct AccountCodecs : scenario {};

TEST_F(AccountCodecs, DecideWhatIsOfferedAndWhatIsAccepted) {
    add_account(1, "101", far_end);
    // Preferences are kept per account, P0_ for account 0 and P1_ for account 1. An offer that
    // account 1 cannot take gets 606, while calls out offer alaw and ulaw in the stored order, as
    // payload types 8 and 0.
    store["P0_AUDIO_CODEC_PREFERENCE"] = "alaw,ulaw";
    store["P1_AUDIO_CODEC_PREFERENCE"] = "g729";
    start_registered({"--alias-codec"});
    far_end.invite("101").expect(606);

    auto callee = call_out();
    EXPECT_THAT(callee.invite().body, HasSubstr(" RTP/AVP 8 0\r\n"));
    callee.answer();
    gateway.expect("2 set ulaw/0 remote 127.0.0.1:4000", "2 enable on");
}

struct FailingGateway : scenario {
    FailingGateway() { start_registered({"--obddtmf", "1", "--t38"}); }

    // The handset stays off hook, ready for another try.
    void expect_line_error(const located_text& where = "ss") {
        handset.lift();
        handset.forget();
        handset.send("200");
        handset.expect_exactly({"T_OB_DTMF 0", where.file, where.line}, "ss", "display LINE ERROR", "bz");
        // The line error has to come before any INVITE leaves, or the callee would ring for a call
        // without media.
        far_end.expect_nothing(where);
    }
};

TEST_F(FailingGateway, IsStillWatchedWhenTheWatchSocketCannotTakeItsName) {
    // A directory stands at this path, so no socket can be bound there. Each lost connection must
    // still lead to one new info request, and the log line below proves that the bind really
    // failed.
    gs_mg_watch_path = dir.path();
    for (int restart = 0; restart < 2; ++restart) {
        gateway.drop_connections();
        advance(2s);
        gateway.expect_exactly("info");
    }
    EXPECT_TRUE(log.contains("socket bind error:"));
    connect_outgoing();
}

TEST_F(FailingGateway, ThatRefusesTheChannelCostsOneTry) {
    gateway.refuse(MG_OPEN_CHANNEL);
    expect_line_error();
    gateway.expect_exactly("1 open refused", "1 close");
    gateway.come_back();
    connect_outgoing();
}

TEST_F(FailingGateway, ThatStallsHoldsUpDiallingOnlyBriefly) {
    gateway.stall();
    const msec before = clock.now();
    expect_line_error();
    // The wait for a silent gateway also holds up the handset, so it is capped at two seconds.
    EXPECT_LE(clock.now() - before, 2'000);
    gateway.come_back();
    connect_outgoing();
}

TEST_F(FailingGateway, ThatStallsInACallDoesNotKeepItUp) {
    auto callee = connect_outgoing();
    gateway.stall();
    handset.send("ced");
    callee.expect_nothing();
    handset.hang_up();
    callee.accept("BYE");
    handset.expect("idle");
    gateway.come_back();
}

TEST_F(FailingGateway, ThatIsGoneIsFoundAgainWithItsNewCodecs) {
    gateway.go_away();
    advance(5s);
    expect_line_error();

    gateway.info.devices.front().formats = {{"g729"}};
    gateway.come_back();
    advance(1s);
    gateway.expect_exactly("info");
    // expect_line_error() left the handset off hook, so the digits need no new lift. The offer
    // follows the codecs of the latest info reply, where g729 is payload type 18.
    handset.send("200");
    EXPECT_THAT(far_end.expect_invite("200").invite().body, HasSubstr(" RTP/AVP 18 101\r\n"));
}

TEST_F(FailingGateway, ThatIsLostWhileTheCalleeRingsStillLetsTheCallEnd) {
    handset.dial("200");
    auto callee = far_end.expect_invite("200");
    gateway.go_away();
    callee.reply(183, {.body = audio_sdp()});
    callee.answer();
    handset.hang_up();
    callee.accept("BYE");
}

TEST_F(FailingGateway, ThatRestartsLeavesOldCallsNoSessionToMisuse) {
    auto old_callee = connect_outgoing();
    gateway.drop_connections();
    advance(1s);
    gateway.expect_exactly("info");

    // The old call held session 1, which went with the lost connection. Neither the key nor the
    // hang-up may name that number again, since it could by then mean another session.
    handset.send("5");
    handset.hang_up();
    old_callee.accept("BYE");
    gateway.expect_nothing();

    connect_outgoing("300");
    handset.send("5");
    gateway.expect_exactly("2 dtmf 5/101");
}

}  // namespace
}  // namespace qnz::test
