// Behind a NAT, with a STUN server that reports another address than the daemon's own.
#include "support/hex.h"
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using ::testing::SizeIs;
using ::testing::StartsWith;

// 192.0.2.7:40000 and 192.0.2.66:5060. They are only ever written into headers.
constexpr std::string_view PUBLIC = "0001 9c40 c0000207";
constexpr std::string_view OTHER = "0001 13c4 c0000242";

std::string binding_response(std::string_view request, std::string_view mapped) {
    return from_hex("0101 000c") + std::string(request.substr(4, 16)) + from_hex("0001 0008") +
           from_hex(mapped);
}

struct Stun : scenario {
    Stun() { store["SIP_STUN_SERVER"] = server.address(); }

    void answer(std::string_view mapped) {
        ASSERT_FALSE(requests.empty());
        server.send_raw(binding_response(requests.back(), mapped));
    }

    void come_up(const command_line& options = {}) {
        start_registered(options);
        advance(2s);
        answer(PUBLIC);
        advance(1s);
        forget_texts();
    }

    // The call is answered, but the answer is not acknowledged yet.
    call_leg answer_call(const call_options& options = {}) {
        auto caller = far_end.invite("100", options);
        caller.expect(180);
        gateway.forget();
        handset.lift();
        caller.expect(200);
        return caller;
    }

    std::string advertised_in_a_call() {
        auto callee = connect_outgoing();
        handset.hang_up();
        callee.accept("BYE");
        return callee.invite().uri_in("Contact");
    }

    sip_peer& server = add_peer();
    std::vector<std::string>& requests = server.other_datagrams;
};

TEST_F(Stun, NothingRegistersBeforeTheAnswerAndThenItsAddressIsAdvertised) {
    store["SIP_MWI"] = "1";
    start();
    advance(9s);
    EXPECT_THAT(requests, SizeIs(3));
    far_end.expect_nothing();
    gateway.expect_nothing();

    answer(PUBLIC);
    const sip_text registration = far_end.expect("REGISTER");
    EXPECT_THAT(registration.header("Via"), StartsWith("SIP/2.0/UDP 192.0.2.7:40000;"));
    EXPECT_EQ(registration.uri_in("Contact"), "sip:100@192.0.2.7:40000");
    far_end.reply(registration, 200);
    handset.expect("SVRD0");
    advance(2s);
    far_end.reply(far_end.expect("SUBSCRIBE"), 200);
    EXPECT_EQ(advertised_in_a_call(), "sip:100@192.0.2.7:40000");
}

TEST_F(Stun, TheAddressIsRefreshedEveryHalfMinute) {
    come_up();
    far_end.answers.clear();
    requests.clear();
    advance(28s);
    EXPECT_THAT(requests, SizeIs(0));
    advance(1s);
    EXPECT_THAT(requests, SizeIs(1));

    answer(OTHER);
    far_end.expect_nothing();
    EXPECT_EQ(advertised_in_a_call(), "sip:100@192.0.2.66");
}

TEST_F(Stun, TheServerMayBeGivenByName) {
    hosts = "127.0.0.1 stun.test\n";
    store["SIP_STUN_SERVER"] = format("stun.test:%d", server.port());
    start();
    advance(3s);
    answer(PUBLIC);
    far_end.expect("REGISTER");
}

TEST_F(Stun, ForgedAndReplayedAnswersChangeNothing) {
    start();
    advance(3s);
    ASSERT_THAT(requests, SizeIs(1));
    const std::string request = requests.back();
    server.send_raw(binding_response(std::string(20, 'x'), OTHER));
    server.send_raw(binding_response(request, "0002 13c4 c0000242"));
    server.send_raw(from_hex("0101 0000") + request.substr(4, 16));
    far_end.expect_nothing();

    answer(PUBLIC);
    far_end.reply(far_end.expect("REGISTER"), 200);
    answer(OTHER);
    advance(1s);
    EXPECT_EQ(advertised_in_a_call(), "sip:100@192.0.2.7:40000");
}

TEST_F(Stun, AnAnswerIsIgnoredWhenStunIsOff) {
    store["SIP_NAT_TRAVERSAL"] = "NONE";
    start_registered();
    advance(10s);
    EXPECT_THAT(requests, SizeIs(0));
    server.send_raw(binding_response(std::string(20, '\0'), OTHER));
    EXPECT_EQ(advertised_in_a_call(), "sip:100@" + daemon_address());
}

TEST_F(Stun, TheMediaOfAnAnsweredCallStartAtTheAck) {
    come_up();
    auto caller = answer_call();
    gateway.expect_nothing();
    caller.ack();
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4000", "1 enable on", "1 set rfc2833/101");
}

TEST_F(Stun, TheAckOfAFaxCallStartsFax) {
    come_up({"--t38"});
    auto caller = answer_call({.body = fax_sdp()});
    gateway.expect_nothing();
    caller.ack();
    EXPECT_THAT(gateway.take(), ElementsAre(StartsWith("1 set t38fax"), "1 enable on"));
}

TEST_F(Stun, TheAckOfASwitchToFaxDoesNotBringTheAudioBack) {
    come_up({"--t38"});
    auto caller = connect_incoming();
    caller.reinvite(fax_sdp());
    caller.expect(200);
    gateway.expect("2 enable on");
    caller.ack();
    gateway.expect_nothing();
}

TEST_F(Stun, TheAckOfAHoldLeavesTheCallSilent) {
    come_up();
    auto caller = connect_incoming();
    caller.renegotiate(hold_sdp());
    EXPECT_THAT(gateway.take(), Not(::testing::Contains("1 enable on")));
}

TEST_F(Stun, ACallPutOnHoldBeforeItsAckStaysSilentAndHasItsMediaWhenRetrieved) {
    come_up();
    auto caller = answer_call();
    handset.flash();
    caller.accept("INVITE");
    gateway.forget();
    caller.ack();
    gateway.expect_exactly("1 set ulaw/0 remote 127.0.0.1:4000", "1 set rfc2833/101");

    handset.flash();
    caller.accept("INVITE");
    gateway.expect("1 enable on");
}

TEST_F(Stun, AFaxCallPutOnHoldBeforeItsAckStaysSilentToo) {
    come_up({"--t38"});
    auto caller = answer_call({.body = fax_sdp()});
    handset.flash();
    caller.accept("INVITE");
    gateway.forget();
    caller.ack();
    EXPECT_THAT(gateway.take(), ElementsAre(StartsWith("1 set t38fax")));
}

TEST_F(Stun, ACallThatIsAnsweredWhileItStaysQueuedGetsItsMediaToo) {
    come_up({"--dispatch"});
    connect_outgoing();
    auto waiting = far_end.invite("100", {.from = "300", .body = audio_sdp(4010)});
    waiting.expect(180);
    handset.send("DISPATCH 1");
    waiting.expect(200);
    gateway.forget();
    waiting.ack();
    gateway.expect_exactly("2 set ulaw/0 remote 127.0.0.1:4010", "2 enable on", "2 set rfc2833/101");
}

TEST_F(Stun, TheAckOfASessionRefreshDoesNotBreakUpAConference) {
    come_up();
    auto first = connect_outgoing();
    auto second = far_end.invite("100", {.from = "300"});
    second.expect(180);
    handset.flash();
    first.accept("INVITE");
    second.expect(200);
    second.ack();
    handset.send(":conf");
    first.accept("INVITE");
    gateway.expect("2 enable conference");
    gateway.forget();

    second.renegotiate(audio_sdp());
    gateway.expect_nothing();
}

}  // namespace
}  // namespace qnz::test
