// Challenges to the requests of a call.
#include <set>

#include "scenarios/credentials.h"

namespace qnz::test {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string PROXY = "Proxy-Authorization";

content proxy_challenge(const std::string& nonce) {
    return {{"Proxy-Authenticate: Digest realm=\"realm\", nonce=\"" + nonce + "\""}};
}

void expect_credentials(const sip_text& request, const std::string& header, const std::string& nonce,
                        const std::string& login = "100", const std::string& password = "secret") {
    expect_answer(request, header, nonce, login, password);
}

struct CallChallenge : scenario {
    // Challenges the INVITE last expected, and gives the one that takes its place.
    sip_text challenge_invite(call_leg& callee, const std::string& nonce) {
        callee.reply_to_invite(407, proxy_challenge(nonce));
        EXPECT_EQ(callee.expect("ACK").cseq(), callee.invite().cseq());
        return callee.expect("INVITE");
    }
};

TEST_F(CallChallenge, RepeatsTheInviteWithCredentialsForIt) {
    start_registered();
    auto callee = call_out();
    const sip_text first = callee.invite();
    const sip_text second = challenge_invite(callee, "one");

    expect_credentials(second, PROXY, "one");
    for (const char* name : {"From", "To", "Call-ID", "Contact"})
        EXPECT_EQ(second.header(name), first.header(name));
    EXPECT_EQ(second.uri(), first.uri());
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(second.cseq(), first.cseq() + 1);
    EXPECT_NE(second.header("Via"), first.header("Via"));
    handset.expect_nothing();
    gateway.expect_nothing();

    const sip_text ack = callee.answer();
    EXPECT_EQ(ack.cseq(), second.cseq());
    EXPECT_EQ(ack.header(PROXY), second.header(PROXY));
}

// A server that counts nonces refuses a count that it has seen, and a credential made for another request.
TEST_F(CallChallenge, EachLaterRequestAnswersTheChallengeForItselfWithTheNextCount) {
    start_registered();
    auto callee = call_out();
    callee.reply_to_invite(407,
                           {{R"(Proxy-Authenticate: Digest realm="realm", nonce="one", qop="auth-int")"}});
    callee.expect("ACK");
    const sip_text invite = callee.expect("INVITE");
    EXPECT_EQ(invite.uri(), "sip:200@" + far_end.address() + ";transport=udp");
    std::set<std::string> cnonces;
    const auto expect_count = [&](const sip_text& request, const char* count) {
        const digest_params credentials = expect_answer(request, PROXY, "one");
        EXPECT_EQ(credentials.at("nc"), count) << request.method();
        EXPECT_TRUE(cnonces.insert(credentials.at("cnonce")).second) << request.method();
    };
    expect_count(invite, "00000001");
    EXPECT_EQ(callee.answer().header(PROXY), invite.header(PROXY));

    handset.send(":hold");
    const sip_text hold = callee.expect("INVITE");
    expect_count(hold, "00000002");
    EXPECT_THAT(hold.body, HasSubstr("a=sendonly"));
    EXPECT_EQ(callee.answer().header(PROXY), hold.header(PROXY));
    handset.send(":hold");
    expect_count(callee.accept("INVITE"), "00000003");
    handset.hang_up();
    const sip_text bye = callee.expect("BYE");
    expect_count(bye, "00000004");

    // A new nonce starts its own count.
    callee.reply(407, {{R"(Proxy-Authenticate: Digest realm="realm", nonce="two", qop="auth")"}});
    const digest_params again = expect_answer(callee.accept("BYE"), PROXY, "two");
    EXPECT_EQ(again.at("nc"), "00000001");
}

// A server that gives out one nonce for a while counts it over all that answers it, calls and registrations.
TEST_F(CallChallenge, CountsTheRegistrarsNonceOnInTheCallsAndBack) {
    const header_lines challenge = {R"(WWW-Authenticate: Digest realm="realm", nonce="one", qop="auth")"};
    start();
    far_end.reply(far_end.expect("REGISTER"), 401, {challenge});
    const sip_text registration = far_end.expect("REGISTER");
    EXPECT_EQ(expect_answer(registration, "Authorization", "one").at("nc"), "00000001");
    far_end.reply(registration, 200, {{"Expires: 60"}});
    advance(1s);
    forget_texts();

    auto callee = call_out();
    callee.reply_to_invite(401, {challenge});
    callee.expect("ACK");
    EXPECT_EQ(expect_answer(callee.expect("INVITE"), "Authorization", "one").at("nc"), "00000002");
    callee.answer();
    handset.hang_up();
    EXPECT_EQ(expect_answer(callee.accept("BYE"), "Authorization", "one").at("nc"), "00000003");
    advance(29s);
    EXPECT_EQ(expect_answer(far_end.expect("REGISTER"), "Authorization", "one").at("nc"), "00000004");
}

// RFC 3261 section 22.3: a proxy that asks and a party called that asks too each get their answer in the
// INVITE that goes out after both have asked, and so does the ACK.
TEST_F(CallChallenge, AnswersAProxyAndThePartyCalledTogether) {
    start_registered();
    auto callee = call_out();
    callee.reply_to_invite(407, proxy_challenge("proxy"));
    callee.expect("ACK");
    expect_credentials(callee.expect("INVITE"), PROXY, "proxy");
    callee.reply(401, {{R"(WWW-Authenticate: Digest realm="callee", nonce="callee")"}});
    callee.expect("ACK");
    const sip_text invite = callee.expect("INVITE");
    expect_credentials(invite, PROXY, "proxy");
    expect_credentials(invite, "Authorization", "callee");
    const sip_text ack = callee.answer();
    EXPECT_EQ(ack.headers(PROXY), invite.headers(PROXY));
    EXPECT_EQ(ack.headers("Authorization"), invite.headers("Authorization"));
}

// RFC 3261 section 13.2.2.4: whichever kind the INVITE carried.
TEST_F(CallChallenge, TheAckOfTheAnswerCarriesTheCredentialsOfItsInvite) {
    start_registered();
    const struct {
        int status;
        const char *challenge, *credentials;
    } cases[] = {
        {401, R"(WWW-Authenticate: Digest realm="realm", nonce="one")", "Authorization"},
        {407, R"(Proxy-Authenticate: Digest realm="realm", nonce="one")", "Proxy-Authorization"},
    };
    for (const auto& [status, challenge, credentials] : cases) {
        auto callee = call_out();
        callee.reply(status, {{challenge}});
        callee.expect("ACK");
        const sip_text invite = callee.expect("INVITE");
        expect_credentials(invite, credentials, "one");
        EXPECT_EQ(callee.answer().headers(credentials), invite.headers(credentials));
        handset.hang_up();
        callee.accept("BYE");
        forget_texts();
    }
}

TEST_F(CallChallenge, CredentialsAreNotReusedWhenTheOptionForbidsIt) {
    start_registered({"--auth-mode", "0"});
    auto callee = call_out();
    callee.reply(401, {{"WWW-Authenticate: Digest realm=\"realm\", nonce=\"one\""}});
    callee.expect("ACK");
    expect_credentials(callee.expect("INVITE"), "Authorization", "one");
    callee.answer();
    handset.hang_up();
    EXPECT_THAT(callee.accept("BYE").headers("Authorization"), IsEmpty());
}

TEST_F(CallChallenge, IsAnsweredForTheCallsOwnNumberWhateverTheFromSays) {
    store["SIP_CONTACT0_DIAL_DIGITS_2"] = "101";
    store["SIP_CONTACT0_LOGIN_2"] = "second";
    store["SIP_CONTACT0_PASSWD_2"] = "other";
    start_registered({"--mul-num"});

    for (const bool anonymous : {true, false}) {
        if (!anonymous) handset.send("PNUM 555\n");
        auto callee = call_out(anonymous ? "_#2200" : "#2200");
        const sip_text first = callee.invite();
        const sip_text second = challenge_invite(callee, "one");
        EXPECT_THAT(second.uri_in("From"), StartsWith(anonymous ? "sip:anonymous@" : "sip:555@"));
        EXPECT_EQ(second.header("Contact"), first.header("Contact"));
        expect_credentials(second, PROXY, "one", "second", "other");

        callee.answer();
        handset.hang_up();
        callee.expect("BYE");
        callee.reply(407, proxy_challenge("two"));
        expect_credentials(callee.accept("BYE"), PROXY, "two", "second", "other");
    }
}

TEST_F(CallChallenge, IsAnsweredWhereARedirectLed) {
    sip_peer& elsewhere = add_peer();
    start_registered();
    auto first = call_out();
    challenge_invite(first, "one");
    first.reply(302, {{"Contact: <sip:300@" + elsewhere.address() + ">"}});
    first.expect("ACK");

    auto second = elsewhere.expect_invite("300");
    EXPECT_THAT(second.invite().headers(PROXY), IsEmpty());
    const sip_text repeated = challenge_invite(second, "two");
    EXPECT_EQ(repeated.uri(), "sip:300@" + elsewhere.address() + ";transport=udp");
    expect_credentials(repeated, PROXY, "two");
    far_end.expect_nothing("300 at our own server is somebody else");
}

TEST_F(CallChallenge, TheSixthInARowFailsTheCall) {
    start_registered();
    auto callee = call_out();
    for (const char* nonce : {"1", "2", "3", "4", "5"})
        expect_credentials(challenge_invite(callee, nonce), PROXY, nonce);
    callee.reply(407, proxy_challenge("6"));
    callee.expect("ACK");
    callee.expect_nothing();
    handset.expect_exactly("display LINE BUSY", "bz", "CDR O 200 \"\" 0 0");
    gateway.expect_exactly("1 close");
}

// RFC 2617 section 3.2.1: a challenge of an algorithm that we cannot compute is passed over for the next, and
// with none left the answer is a refusal.
TEST_F(CallChallenge, PassesOverAChallengeOfAnAlgorithmThatItCannotCompute) {
    const std::string unknown =
        R"(Proxy-Authenticate: Digest realm="realm", nonce="strong", algorithm=SHA-256)";
    start_registered();
    auto callee = call_out();
    callee.reply_to_invite(407, {{unknown, R"(Proxy-Authenticate: Digest realm="realm", nonce="one")"}});
    callee.expect("ACK");
    expect_credentials(callee.expect("INVITE"), PROXY, "one");
    callee.answer();
    handset.hang_up();
    callee.accept("BYE");
    forget_texts();

    auto refused = call_out();
    refused.reply(407, {{unknown}});
    refused.expect("ACK");
    refused.expect_nothing();
    handset.expect_exactly("display LINE BUSY", "bz", "CDR O 200 \"\" 0 0");
}

// Without a challenge there is nothing to answer, and the request has simply been refused.
TEST_F(CallChallenge, ABare401Or407IsARefusal) {
    start_registered();
    int session = 0;
    for (const int status : {401, 407}) {
        SCOPED_TRACE(status);
        auto callee = call_out();
        callee.reply(status);
        callee.expect("ACK");
        callee.expect_nothing();
        handset.expect_exactly("display LINE BUSY", "bz", "CDR O 200 \"\" 0 0");
        gateway.expect_exactly(std::to_string(++session) + " close");
        handset.hang_up();
        forget_texts();
    }

    // A retrieve that fails so ends the call, as other refusals do.
    auto callee = connect_outgoing();
    handset.send(":hold");
    callee.accept("INVITE");
    handset.send(":hold");
    callee.expect("INVITE");
    callee.reply(407);
    callee.expect("ACK");
    callee.accept("BYE");
    handset.expect("display CALL END", "bz");
    handset.hang_up();
    forget_texts();

    auto caller = connect_incoming();
    handset.hang_up();
    caller.expect("BYE");
    caller.reply(401);
    caller.expect_nothing();
}

TEST_F(CallChallenge, ACancelNamesTheRepeatedInvite) {
    start_registered();
    auto callee = call_out();
    const sip_text repeated = challenge_invite(callee, "one");
    callee.reply(180);
    handset.hang_up();
    const sip_text cancel = callee.accept("CANCEL");
    EXPECT_EQ(cancel.header("Via"), repeated.header("Via"));
    EXPECT_EQ(cancel.cseq(), repeated.cseq());
    EXPECT_EQ(callee.answer().header(PROXY), repeated.header(PROXY));

    expect_credentials(callee.expect("BYE"), PROXY, "one");
    callee.reply(407, proxy_challenge("two"));
    expect_credentials(callee.accept("BYE"), PROXY, "two");
}

TEST_F(CallChallenge, AReinviteStaysOneThroughFiveChallengesAndKeepsItsRoutes) {
    start_registered({"--t38"});
    const std::string route = "<sip:" + far_end.address() + ";lr>";
    auto callee = call_out();
    challenge_invite(callee, "0");
    callee.reply(200, {{"Record-Route: " + route}, audio_sdp()});
    callee.expect("ACK");

    handset.send("ced");
    const sip_text first = callee.expect("INVITE");
    for (int count = 1; count <= 5; ++count) {
        const sip_text repeated = challenge_invite(callee, std::to_string(count));
        expect_credentials(repeated, PROXY, std::to_string(count));
        EXPECT_EQ(repeated.uri(), first.uri());
        EXPECT_EQ(repeated.tag("To"), callee.dialog().local_tag);
        EXPECT_THAT(repeated.headers("Route"), ElementsAre(route));
        EXPECT_EQ(repeated.cseq(), first.cseq() + count);
        EXPECT_EQ(repeated.body, first.body);
    }
    callee.reply(407, proxy_challenge("6"));
    callee.expect("ACK");
    callee.accept("BYE");
    handset.expect("display CALL END", "bz");
}

TEST_F(CallChallenge, AHeldCallKeepsItsAccountWhileTheLineUsesAnother) {
    sip_peer& second = add_peer();
    store["SIP_CONTACT0_DISABLE"] = "1";
    add_account(2, "102", far_end);
    add_account(3, "103", second);
    start_registered({"--mul-svr"});
    auto held = connect_outgoing();
    handset.flash();
    held.expect("INVITE");
    handset.send("#2300");
    second.expect_invite("300");

    const sip_text repeated = challenge_invite(held, "one");
    expect_credentials(repeated, PROXY, "one", "102");
    EXPECT_EQ(repeated.uri_in("Contact"), "sip:102@" + daemon_address() + ";transport=udp");
    EXPECT_THAT(repeated.body, HasSubstr("c=IN IP4 0.0.0.0\r\n"));
    held.answer();
}

TEST_F(CallChallenge, OverlappingByesAreEachRepeatedAlongTheirRoutes) {
    store["SIP_CONTACT0_OUTBOUND_PROXY"] = far_end.address();
    start_registered();
    const std::string outbound = "<sip:" + far_end.address() + ";lr>";
    const std::string recorded = "<sip:" + far_end.address() + ";lr;recorded>";
    std::vector<call_leg> callees;
    for (int count = 0; count < 2; ++count) {
        call_leg& callee = callees.emplace_back(call_out());
        callee.reply(200, {{"Record-Route: " + recorded}, audio_sdp()});
        callee.expect("ACK");
        handset.hang_up();
    }

    for (call_leg& callee : callees) {
        const sip_text first = callee.expect("BYE");
        callee.reply(407, proxy_challenge("one"));
        const sip_text second = callee.accept("BYE");
        expect_credentials(second, PROXY, "one");
        EXPECT_EQ(second.uri(), first.uri());
        EXPECT_EQ(second.header("To"), first.header("To"));
        EXPECT_EQ(second.cseq(), first.cseq() + 1);
        EXPECT_THAT(second.headers("Route"), ElementsAre(outbound, recorded));
    }
}

TEST_F(CallChallenge, AByeIsRepeatedFiveTimesAtMost) {
    start_registered();
    auto caller = connect_incoming();
    handset.hang_up();
    for (int sent = 0; sent < 6; ++sent) {
        caller.expect("BYE");
        caller.reply(401, {{"WWW-Authenticate: Digest realm=\"realm\", nonce=\"n\""}});
    }
    caller.expect_nothing();
}

}  // namespace
}  // namespace qnz::test
