// From the dialled digits to the INVITE: whom it is for, who it says is calling, and which way it goes.
#include "support/rig/rig.h"

namespace qnz::test {
namespace {

using ::testing::EndsWith;
using ::testing::IsEmpty;
using ::testing::StartsWith;

struct Dialling : scenario {
    Dialling() { store["SIP_CONTACT0_HOME_DOMAIN"] = "home.example"; }

    // The INVITE of a call that is refused and hung up.
    sip_text invite_for(const located_text& digits) {
        handset.dial(digits.value);
        const sip_text invite = far_end.expect({"INVITE", digits.file, digits.line});
        far_end.reply(invite, 486);
        far_end.expect("ACK");
        handset.hang_up();
        return invite;
    }

    void expect_refusal(const located_text& digits, const std::string& reason) {
        handset.lift();
        handset.forget();
        handset.send(digits.value);
        handset.expect_exactly({"ss", digits.file, digits.line}, "display " + reason, "bz");
        handset.hang_up();
    }

    // The From names the home domain, but with the port that the call goes to.
    std::string at_home(const std::string& user) {
        return "sip:" + user + "@home.example:" + std::to_string(far_end.port());
    }
};

TEST_F(Dialling, SendsAnInviteWithTheOffer) {
    start_registered({"--obddtmf", "1", "--ptime", "30"});
    const sip_text invite = invite_for("200#");

    EXPECT_EQ(invite.uri(), "sip:200@" + far_end.address() + ";transport=udp");
    EXPECT_EQ(invite.header("To"), "<sip:200@" + far_end.address() + ">");
    EXPECT_THAT(invite.header("From"), StartsWith("\"Alice\" <" + at_home("100") + ";user=phone>;tag="));
    EXPECT_THAT(invite.header("Via"),
                StartsWith("SIP/2.0/UDP " + daemon_address() + ";rport;branch=z9hG4bK"));
    EXPECT_THAT(invite.call_id(), EndsWith("@127.0.0.1"));
    EXPECT_EQ(invite.header("CSeq"), "2 INVITE");
    EXPECT_EQ(invite.header("Contact"), "<sip:100@" + daemon_address() + ">");
    EXPECT_EQ(invite.header("Max-Forwards"), "30");
    EXPECT_EQ(invite.header("User-Agent"), "QNZ SIP");
    EXPECT_EQ(invite.header("Content-Type"), "application/sdp");
    EXPECT_THAT(invite.headers("Remote-Party-ID"), IsEmpty());

    const std::string now = std::to_string(clock.wall());
    EXPECT_EQ(invite.body, "v=0\r\no=QNZ " + now + " " + now +
                               " IN IP4 127.0.0.1\r\ns=QNZ Session\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                               "m=audio 20000 RTP/AVP 0 8 4 18 3 101\r\n"
                               "a=rtpmap:0 PCMU/8000\r\na=rtpmap:8 PCMA/8000\r\na=rtpmap:4 G723/8000\r\n"
                               "a=rtpmap:18 G729/8000\r\na=rtpmap:3 GSM/8000\r\n"
                               "a=rtpmap:101 telephone-event/8000\r\na=fmtp:101 0-15\r\na=ptime:30\r\n");

    const sip_text next = invite_for("200");
    EXPECT_EQ(next.cseq(), 3);
    EXPECT_NE(next.call_id(), invite.call_id());
    EXPECT_NE(next.tag("From"), invite.tag("From"));
}

TEST_F(Dialling, CutsTheNumberAtItsLastPoundKey) {
    start_registered();
    const std::pair<const char*, const char*> cases[] = {
        {"1234#", "sip:1234@"}, {"12#34#", "sip:12%2334@"}, {"#", "sip:%23@"}, {"*21*5", "sip:*21*5@"}};
    for (const auto& [digits, uri] : cases) EXPECT_THAT(invite_for(digits).uri(), StartsWith(uri));

    expect_refusal("#5", "LINE ERROR");
    far_end.expect_nothing();
}

TEST_F(Dialling, KeepsThePoundKeyWhenItIsADigit) {
    store["SIP_MSG_POUND_AS_POUND"] = "1";
    start_registered({"--pkey"});
    EXPECT_THAT(invite_for("*21#").uri(), StartsWith("sip:*21#@"));
}

TEST_F(Dialling, GoesToTheHostOfADialledAddress) {
    sip_peer& elsewhere = add_peer();
    start_registered();
    handset.dial("carol@" + elsewhere.address());
    elsewhere.expect_invite("carol").answer();
    handset.expect("callstate carol,,0", "CONNECTED");
    far_end.expect_nothing();
}

TEST_F(Dialling, GoesThroughTheOutboundProxy) {
    sip_peer& proxy = add_peer();
    store["SIP_CONTACT0_OUTBOUND_PROXY"] = proxy.address();
    start_registered();
    const std::string route = "<sip:" + proxy.address() + ";lr>";

    handset.dial("200");
    auto callee = proxy.expect_invite("200");
    EXPECT_EQ(callee.invite().uri(), "sip:200@" + far_end.address() + ";transport=udp");
    EXPECT_THAT(callee.invite().headers("Route"), ElementsAre(route));
    callee.reply(180);
    handset.hang_up();
    EXPECT_THAT(callee.accept("CANCEL").headers("Route"), ElementsAre(route));
    callee.reply_to_invite(487);
    EXPECT_THAT(callee.expect("ACK").headers("Route"), ElementsAre(route));
    far_end.expect_nothing();
}

TEST_F(Dialling, AnUnderscoreHidesTheCallerForOneCall) {
    start_registered();
    const sip_text invite = invite_for("_200");
    EXPECT_THAT(invite.uri(), StartsWith("sip:200@"));
    EXPECT_THAT(invite.header("From"), StartsWith("Anonymous <sip:anonymous@home.example>;tag="));
    EXPECT_THAT(invite_for("200").header("From"), StartsWith("\"Alice\" "));
}

TEST_F(Dialling, ProviderModeOneHidesOnlyTheName) {
    start_registered({"--pmode", "1"});
    EXPECT_THAT(invite_for("_200").header("From"), StartsWith("Anonymous <sip:100@home.example>;tag="));
}

TEST_F(Dialling, TheHandsetLendsACallerNumberToOneCall) {
    store.erase("SIP_CONTACT0_DISPLAY_NAME");
    start_registered();
    handset.send("PNUM 555\n");
    const sip_text invite = invite_for("200");
    EXPECT_THAT(invite.header("From"), StartsWith("<" + at_home("555") + ">;user=phone;tag="));
    EXPECT_EQ(invite.header("Contact"), "<sip:555@" + daemon_address() + ">");
    EXPECT_EQ(invite_for("200").uri_in("From"), at_home("100"));
}

TEST_F(Dialling, TheHandsetNamesTheRemotePartyOfOneCall) {
    start_registered({"--t38"});
    handset.send("RPID 777\n");
    auto callee = connect_outgoing();
    EXPECT_EQ(callee.invite().header("Remote-Party-ID"),
              "\"777\" <sip:777@home.example>;party=calling;screen=no;privacy=off");
    EXPECT_THAT(callee.invite().header("From"), StartsWith("\"Alice\" <sip:100@"));

    handset.send("ced");
    EXPECT_EQ(callee.accept("INVITE").header("Remote-Party-ID"),
              "\"777\"<sip:100@home.example>;party=calling;screen=no;privacy=off");
    handset.hang_up();
    callee.accept("BYE");
    EXPECT_THAT(invite_for("200").headers("Remote-Party-ID"), IsEmpty());
}

TEST_F(Dialling, AForwardedIdentityAlsoReplacesFromAndContact) {
    start_registered({"--cid-fw-mode", "1"});
    handset.send("RPID 777\n");
    const sip_text invite = invite_for("_200");
    EXPECT_THAT(invite.header("From"), StartsWith("\"777\" <" + at_home("777") + ">;tag="));
    EXPECT_EQ(invite.header("Contact"), "<sip:777@" + daemon_address() + ">");
}

TEST_F(Dialling, APrefixChoosesTheServer) {
    sip_peer& second = add_peer();
    sip_peer& silent = add_peer();
    store["SIP_CONTACT0_DISABLE"] = "1";
    add_account(2, "102", far_end);
    add_account(3, "103", second);
    add_account(4, "104", silent);
    far_end.answers["REGISTER"] = second.answers["REGISTER"] = 200;
    start({"--mul-svr"});
    advance(1s);

    EXPECT_THAT(invite_for("200").uri_in("From"), StartsWith("sip:102@"));
    handset.expect("CDR O #1200 \"\" 0 0");
    expect_refusal("#3200", "NOT REGISTERED");
    expect_refusal("#9200", "NOT REGISTERED");

    handset.dial("#2200");
    auto callee = second.expect_invite("200");
    EXPECT_THAT(callee.invite().uri_in("From"), StartsWith("sip:103@"));
    handset.expect("display CONNECTING 200");
    callee.answer();
    handset.expect_exactly("ss", "callstate 200,,0", "SCRI", "LED:OFF", "LINEX NOPEND", "CONNECTED",
                           "LINE2 USED 200");
    far_end.expect_nothing();
}

TEST_F(Dialling, APrefixChoosesTheNumber) {
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "101";
    start_registered({"--mul-num"});

    EXPECT_EQ(invite_for("200").uri_in("Contact"), "sip:100@" + daemon_address());
    const sip_text invite = invite_for("#2200");
    EXPECT_THAT(invite.uri(), StartsWith("sip:200@"));
    EXPECT_EQ(invite.uri_in("From"), at_home("101"));
    EXPECT_EQ(invite.cseq(), 2) << "each number counts for itself";
    handset.expect("CDR O #1200 \"\" 0 0", "CDR O #2200 \"\" 0 0");

    expect_refusal("#3200", "NOT REGISTERED");
    far_end.expect_nothing();
}

TEST_F(Dialling, IsRefusedWhileNotRegistered) {
    start();
    advance(1s);
    forget_texts();
    handset.dial("200");
    handset.expect_exactly("idle", "bz", "ss", "display NOT REGISTERED", "bz");
    gateway.expect_nothing();
}

struct PointToPoint : scenario {
    PointToPoint() {
        store["SIP_CONTACT0_DISABLE"] = store["SIP_P2P_ENABLE"] = "1";
        start();
        advance(1s);
        forget_texts();
    }
};

TEST_F(PointToPoint, CallsAnAddressWithoutAnyServer) {
    handset.dial("127.0.0.1@" + far_end.address());
    handset.expect("dial", "dl", "ss");
    auto callee = far_end.expect_invite("127.0.0.1");
    EXPECT_THAT(callee.invite().header("From"), StartsWith("\"P2P\" <sip:127.0.0.1@127.0.0.1:"));
    callee.answer();
    handset.expect("callstate 127.0.0.1,,0", "CONNECTED");
    handset.hang_up();
    callee.accept("BYE");
}

TEST_F(PointToPoint, TheDialledAddressOutranksTheHostAndMayBeTypedWithStars) {
    handset.dial("127*0*0*1@127.0.0.2:" + std::to_string(far_end.port()));
    far_end.expect_invite("127*0*0*1");
}

TEST_F(PointToPoint, AnUnansweredCallStartsNoRegistration) {
    handset.dial("200@" + far_end.address());
    auto callee = far_end.expect_invite("200");
    handset.forget();
    advance(32s);
    callee.accept("CANCEL");
    handset.expect_exactly("display CALL END", "bz", "CDR O 200@" + far_end.address() + " \"\" 0 0");
    advance(10s);
    handset.expect_nothing();
    EXPECT_THAT(log.text(), Not(HasSubstr("REGISTER sip:")));
}

}  // namespace
}  // namespace qnz::test
