// One account with one number: its REGISTER, the challenges and the refresh.
#include <set>

#include "scenarios/account_scenario.h"

namespace qnz::test {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::StartsWith;

struct Registration : account_scenario {};

TEST_F(Registration, IsAskedForAndReportedToEveryLine) {
    scripted_handset& second = add_line();
    store["SIP_CONTACT0_HOME_DOMAIN"] = "home.test";
    const sip_text request = first_register();
    EXPECT_THAT(
        form_of(request),
        ElementsAre("REGISTER sip:SERVER SIP/2.0", "Via: SIP/2.0/UDP DAEMON;branch=z9hG4bKN",
                    R"(From: "Alice" <sip:100@home.test>;tag=N)", R"(To: "Alice" <sip:100@home.test>)",
                    "Call-ID: N@127.0.0.1", "CSeq: 2 REGISTER", "Contact: <sip:100@DAEMON>;expires=300",
                    "Max-Forwards: 30", "User-Agent: QNZ SIP", "Expires: 300", "Content-Length: 0"));

    far_end.reply(request, 200);
    // Once for the line's change of state, and once for the answer.
    handset.expect_exactly("SVRD0", "SVRD0");
    second.expect_exactly("SVRD0", "SVRD0");
    handset.lift();
    handset.expect_exactly("dial", "dl");
}

TEST_F(Registration, TakesItsFormFromTheOptions) {
    hosts = "127.0.0.9 home.test\n";
    store["SIP_CONTACT0_HOME_DOMAIN"] = "home.test";
    store["SIP_CONTACT0_DISPLAY_NAME"] = "";
    store["VENID"] = "box 1";
    const sip_text request = first_register({"--reg-mode=1", "--exp-mode=1", "--agent=x"});
    EXPECT_EQ(request.header("To"), "<sip:100@127.0.0.9>");
    EXPECT_EQ(request.header("User-Agent"), "BOX 1");
    EXPECT_THAT(request.header("Contact"), EndsWith(";expires=300"));
    EXPECT_EQ(request.header("Expires"), "");
}

TEST_F(Registration, LeavesTheExpiryToTheRegistrarWhenNoneIsConfigured) {
    store["SIP_CONTACT0_EXPIRED"] = "0";
    const sip_text request = first_register();
    EXPECT_THAT(request.text(), AllOf(Not(HasSubstr("expires")), Not(HasSubstr("Expires"))));
    grant(request, 80);
    EXPECT_EQ(expect_after(40s, "REGISTER").header("Expires"), "80");
}

TEST_F(Registration, IsRefreshedAtHalfOfWhatWasGranted) {
    sip_text request = first_register();
    const std::string ours = "Contact: <sip:100@192.0.2.1:" + store["SIP_LOCAL_PORT"] + ">";
    const std::string other = "Contact: <sip:100@127.0.0.1>;expires=999";
    const struct {
        header_lines grant;
        duration refresh;
        const char* asks;
    } cases[] = {
        {{}, 150s, "300"},
        {{"Expires: 60", ours + ";expires=500"}, 30s, "60"},
        {{other, ours + ";expires=120"}, 60s, "120"},
        {{other, ours, ours + ";expires=40"}, 60s, "120"},
        {{"Expires: -8"}, 60s, "120"},
        {{"Expires: 0"}, 5s, "120"},
        {{"Expires: 1"}, 1s, "1"},
    };
    for (const auto& [headers, refresh, asks] : cases) {
        SCOPED_TRACE(testing::PrintToString(headers));
        far_end.reply(request, 200, {headers});
        const sip_text earlier = std::exchange(request, expect_after(refresh, "REGISTER"));
        EXPECT_EQ(request.header("Expires"), asks);
        EXPECT_EQ(request.call_id(), earlier.call_id());
        EXPECT_EQ(request.cseq(), earlier.cseq() + 1);
    }
}

TEST_F(Registration, SurvivesAnAbsurdlyLongGrant) {
    far_end.reply(first_register(), 200, {{"Expires: 99999999999999999999"}});
    advance(1h);
    far_end.expect_nothing();
}

TEST_F(Registration, InExpiryModeTakesNoMoreThanItAskedAndRefreshesALongGrantEarly) {
    store["SIP_CONTACT0_EXPIRED"] = "3600";
    grant(first_register({"--exp-mode=1"}), 7200);
    grant(expect_after(1080s, "REGISTER"), 300);
    grant(expect_after(90s, "REGISTER"), 298);
    expect_after(149s, "REGISTER");
}

TEST_F(Registration, SetsTheClockOnlyFromADateThatParses) {
    sip_text request = first_register({"--update-systime"});
    const wall_time before = clock.wall();
    far_end.reply(request, 200, {{"Date: Sat, 13 Nov 2010"}});
    EXPECT_EQ(clock.wall(), before);

    far_end.reply(expect_after(150s, "REGISTER"), 200, {{"Date: Sat, 13 Nov 2010 23:29:00 GMT"}});
    EXPECT_EQ(clock.wall(), 1289690940);
    expect_after(150s, "REGISTER");
}

TEST_F(Registration, LeavesTheClockAloneUnlessToldOtherwise) {
    const sip_text request = first_register();
    const wall_time before = clock.wall();
    far_end.reply(request, 200, {{"Date: Sat, 13 Nov 2010 23:29:00 GMT"}});
    EXPECT_EQ(clock.wall(), before);
}

struct ChallengedRegistration : account_scenario {
    std::string register_line() const { return "REGISTER:sip:" + far_end.address(); }
};

// A challenge is answered only for the request that it answers: one that names another branch or another
// method gets nothing, from the registrar or from anyone else, and leaves the REGISTER waiting for its own.
TEST_F(ChallengedRegistration, AnswersNoChallengeToARequestThatItDidNotSend) {
    sip_peer& stranger = add_peer();
    const sip_text request = first_register();
    const std::string forged = R"(WWW-Authenticate: Digest realm="home", nonce="forged")";
    const header_lines elsewhere[] = {
        {"Via: SIP/2.0/UDP " + daemon_address() + ";branch=z9hG4bK1", forged},
        {"CSeq: " + std::to_string(request.cseq()) + " INVITE", forged},
    };
    for (const header_lines& headers : elsewhere) {
        stranger.reply(request, 401, {headers});
        far_end.reply(request, 407, {headers});
    }
    advance(1s);
    stranger.expect_nothing();
    far_end.expect_nothing();

    challenge(request);
    expect_answer(far_end.expect("REGISTER"), "Authorization", "n1");
}

// The transaction repeats the request as it was sent: a repetition is the same request, and counts nothing.
TEST_F(ChallengedRegistration, IsRepeatedUnansweredWithTheSameCredentials) {
    far_end.reply(first_register(), 401,
                  {{R"(WWW-Authenticate: Digest realm="home", nonce="n1", qop="auth")"}});
    const sip_text request = far_end.expect("REGISTER");
    advance(2s);
    EXPECT_THAT(far_end.arrivals(request), ElementsAre(0, 500, 1500));
    grant(request, 60);
    EXPECT_EQ(expect_answer(expect_after(30s, "REGISTER"), "Authorization", "n1").at("nc"), "00000002");
}

// RFC 2617 section 3.2.1: a challenge of an algorithm that we cannot compute is passed over for the next.
TEST_F(ChallengedRegistration, AnswersTheFirstChallengeOfAnAlgorithmThatItKnows) {
    far_end.reply(first_register(), 401,
                  {{R"(WWW-Authenticate: Digest realm="home", nonce="strong", algorithm=SHA-256)",
                    R"(WWW-Authenticate: Digest realm="home", nonce="n1", algorithm=MD5)"}});
    EXPECT_EQ(expect_answer(far_end.expect("REGISTER"), "Authorization", "n1").at("algorithm"), "MD5");
}

TEST_F(ChallengedRegistration, IsRepeatedWithADigestThatTheRefreshKeeps) {
    const sip_text first = first_register();
    challenge(first);
    const sip_text second = far_end.expect("REGISTER");
    EXPECT_EQ(second.header("Authorization"),
              R"(Digest username="100", realm="home", nonce="n1", uri="sip:)" + far_end.address() + "\", " +
                  digest("100", "n1", register_line()));
    EXPECT_EQ(second.header("From"), first.header("From"));
    EXPECT_EQ(second.header("To"), first.header("To"));
    EXPECT_EQ(second.cseq(), 3);
    handset.expect_nothing();

    grant(second, 60);
    const sip_text refresh = expect_after(30s, "REGISTER");
    EXPECT_EQ(refresh.header("Authorization"), second.header("Authorization"));
    EXPECT_NE(refresh.tag("From"), first.tag("From"));

    challenge(refresh, "n2");
    EXPECT_THAT(far_end.expect("REGISTER").headers("Authorization"),
                ElementsAre(HasSubstr(digest("100", "n2", register_line()))));
}

TEST_F(ChallengedRegistration, AnswersAProxyWithQopAndKeepsTheSecretsOutOfTheLog) {
    store["SIP_CONTACT0_LOGIN"] = "alice";
    far_end.reply(
        first_register(), 407,
        {{R"(Proxy-Authenticate: Digest realm="home", nonce="n1", qop="auth,auth-int", opaque="o", algorithm=MD5)"}});
    const sip_text request = far_end.expect("REGISTER");
    const digest_params credentials = expect_answer(request, "Proxy-Authorization", "n1", "alice");
    const std::string response = credentials.at("response");
    EXPECT_THAT(credentials.at("cnonce"), testing::MatchesRegex("[0-9a-f]{16}"));
    EXPECT_THAT(request.header("Proxy-Authorization"),
                AllOf(StartsWith(R"(Digest username="alice")"), HasSubstr("algorithm=MD5"),
                      HasSubstr(R"(opaque="o")"), HasSubstr("qop=auth,"), HasSubstr("nc=00000001")));
    EXPECT_EQ(request.header("Authorization"), "");

    EXPECT_TRUE(log.contains(R"(Proxy-Authorization: Digest username="alice")"));
    EXPECT_FALSE(log.contains(response));
    EXPECT_FALSE(log.contains("secret"));
}

// A registrar that counts nonces refuses a count that it has seen.
TEST_F(ChallengedRegistration, CountsTheNonceOnceMoreWithEachRefresh) {
    const auto challenge_with_qop = [&](const sip_text& request, const std::string& nonce) {
        far_end.reply(request, 401,
                      {{R"(WWW-Authenticate: Digest realm="home", qop="auth", nonce=")" + nonce + '"'}});
    };
    challenge_with_qop(first_register(), "n1");
    sip_text request = far_end.expect("REGISTER");
    std::set<std::string> cnonces;
    for (const char* count : {"00000001", "00000002", "00000003"}) {
        const digest_params credentials = expect_answer(request, "Authorization", "n1");
        EXPECT_EQ(credentials.at("nc"), count);
        EXPECT_TRUE(cnonces.insert(credentials.at("cnonce")).second);
        grant(request, 60);
        request = expect_after(30s, "REGISTER");
    }
    challenge_with_qop(request, "n2");
    EXPECT_EQ(expect_answer(far_end.expect("REGISTER"), "Authorization", "n2").at("nc"), "00000001");
}

TEST_F(ChallengedRegistration, UsesCredentialsOnceWithoutAuthMode) {
    challenge(first_register({"--auth-mode=0"}));
    const sip_text request = far_end.expect("REGISTER");
    EXPECT_THAT(request.header("Authorization"), HasSubstr(digest("100", "n1", register_line())));
    grant(request, 60);
    EXPECT_EQ(expect_after(30s, "REGISTER").header("Authorization"), "");
}

TEST_F(ChallengedRegistration, DoesNotRefreshWithTheCredentialsOfACall) {
    challenge(first_register());
    grant(far_end.expect("REGISTER"), 60);
    advance(1s);
    handset.dial("200");
    auto callee = far_end.expect_invite("200");
    callee.reply(401, {{R"(WWW-Authenticate: Digest realm="home", nonce="call")"}});
    handset.hang_up();

    EXPECT_THAT(expect_after(29s, "REGISTER").header("Authorization"),
                HasSubstr(digest("100", "n1", register_line())));
}

TEST_F(ChallengedRegistration, SlowsDownAndIsReportedLostAfterAWholeCycle) {
    grant(first_register(), 60);
    sip_text request = expect_after(30s, "REGISTER");
    handset.forget();
    for (const duration delay : {0s, 4s, 4s, 4s, 4s}) {
        challenge(request);
        request = expect_after(delay, "REGISTER");
        EXPECT_NE(request.header("Authorization"), "");
    }
    handset.expect_nothing();

    challenge(request);
    handset.expect_exactly("RSIP");
    request = expect_after(RETRY_INTERVAL, "REGISTER");
    EXPECT_EQ(request.header("Authorization"), "");
    challenge(request);
    grant(far_end.expect("REGISTER"), 60);
    handset.expect("SVRD0");
}

TEST_F(ChallengedRegistration, AsksTheUserForAMissingLoginOnTheFirstLine) {
    scripted_handset& second = add_line();
    store["SIP_CONTACT0_LOGIN"] = "";
    challenge(first_register({"--login-logout"}));
    handset.expect_exactly("AUTH");
    second.expect_nothing();
    EXPECT_EQ(expect_after(120s, "REGISTER").header("Authorization"), "");
}

TEST_F(ChallengedRegistration, IsLostWhenARefreshNeedsTheMissingLogin) {
    store["SIP_CONTACT0_LOGIN"] = "";
    grant(first_register({"--pmode=2"}), 60);
    handset.forget();
    challenge(expect_after(30s, "REGISTER"));
    handset.expect_exactly("RSIP", "AUTH");
    expect_after(120s, "REGISTER");
}

struct FirstRegistration : account_scenario {
    sip_text removal = first_register({"--pmode=1"});
};

TEST_F(FirstRegistration, RemovesAllBindingsAndThenRegisters) {
    EXPECT_THAT(removal.headers("Contact"), ElementsAre("*"));
    EXPECT_THAT(removal.headers("Expires"), ElementsAre("0"));
    far_end.reply(removal, 200);
    handset.expect_nothing();

    const sip_text request = far_end.expect("REGISTER");
    EXPECT_EQ(request.header("Contact"), "<sip:100@" + daemon_address() + ">;expires=300");
    far_end.reply(request, 200);
    handset.expect("SVRD0");
}

TEST_F(FirstRegistration, RegistersAtOnceWhenTheRemovalIsChallenged) {
    challenge(removal);
    const sip_text request = far_end.expect("REGISTER");
    EXPECT_THAT(request.headers("Contact"), ElementsAre("<sip:100@" + daemon_address() + ">"));
    EXPECT_THAT(request.headers("Expires"), ElementsAre("300"));
    far_end.reply(request, 200);
    handset.expect("SVRD0");
    EXPECT_THAT(expect_after(150s, "REGISTER").headers("Contact"), ElementsAre(EndsWith(";expires=300")));
}

}  // namespace
}  // namespace qnz::test
