// The message-summary subscription.
#include "scenarios/account_scenario.h"

namespace qnz::test {
namespace {

struct Subscription : account_scenario {
    Subscription() { store["SIP_MWI"] = "1"; }

    sip_text first_subscribe() {
        start_registered();
        return expect_after(1s, "SUBSCRIBE");
    }
};

TEST_F(Subscription, IsAskedForAndRefreshedWithinItsDialog) {
    store["TZ"] = "GMT+8";
    store["SIP_CONTACT0_HOME_DOMAIN"] = "home.test";
    const sip_text first = first_subscribe();
    ASSERT_EQ(clock.wall(), 1'700'001'002);  // 22:30:02 on the 14th in Greenwich
    EXPECT_THAT(
        form_of(first),
        ElementsAre("SUBSCRIBE sip:100@SERVER SIP/2.0", "Via: SIP/2.0/UDP DAEMON;branch=z9hG4bKN",
                    R"(From: "Alice" <sip:100@home.test>;tag=N)", R"(To: "Alice" <sip:100@home.test>)",
                    "Call-ID: N@127.0.0.1", "CSeq: 3 SUBSCRIBE", "Contact: <sip:100@DAEMON>",
                    "Date: Wed,  15  Nov  2023  06:30:02 GMT", "Max-Forwards: 30", "User-Agent: QNZ SIP",
                    "Event: message-summary", "Expires: 3600", "Accept: application/simple-message-summary",
                    "Content-Length: 0"));

    const std::string tag(40, 't');
    far_end.reply(first, 200, {{"Expires: 100", "To: " + first.header("To") + ";tag=" + tag}});
    const sip_text refresh = expect_after(50s, "SUBSCRIBE");
    EXPECT_EQ(refresh.tag("To"), tag);
    EXPECT_EQ(refresh.header("From"), first.header("From"));
    EXPECT_EQ(refresh.call_id(), first.call_id());
    EXPECT_EQ(refresh.header("Expires"), "100");
}

// Its NOTIFY comes in the dialog of our SUBSCRIBE; one that names another dialog by our tag is refused.
TEST_F(Subscription, TakesTheNotifyOfItsOwnDialog) {
    const sip_text subscribe = first_subscribe();
    far_end.reply(subscribe, 200, {{"Expires: 3600", "To: " + subscribe.header("To") + ";tag=server"}});
    const std::string to = "To: " + subscribe.header("From");
    const auto notify = [&](const header_lines& dialog) {
        header_lines headers = {"Event: message-summary", "Content-Type: application/simple-message-summary"};
        headers.insert(headers.end(), dialog.begin(), dialog.end());
        return far_end.ask("NOTIFY", "100", {headers, "Messages-Waiting: yes\r\n"}).status();
    };
    const std::string call_id = "Call-ID: " + subscribe.call_id();
    EXPECT_EQ(notify({to, call_id}), 200);
    handset.expect_exactly("MWI1");
    EXPECT_EQ(notify({to, "Call-ID: other@127.0.0.1"}), 481);
    EXPECT_EQ(notify({"To: <sip:100@127.0.0.1>;tag=other", call_id}), 481);
    handset.expect_nothing();
}

TEST_F(Subscription, IsNotMadeUnlessConfigured) {
    store.erase("SIP_MWI");
    start_registered();
    advance(1min);
    far_end.expect_nothing();
}

TEST_F(Subscription, WaitsForTheRegistration) {
    const sip_text request = first_register();
    advance(8s);
    far_end.reply(request, 200);
    expect_after(4s, "SUBSCRIBE");
}

// A server that gives out one nonce for a while counts it over every request that answers it.
TEST_F(Subscription, CountsTheRegistrarsNonceOnWithTheRegistrations) {
    const header_lines challenge_with_qop = {
        R"(WWW-Authenticate: Digest realm="home", qop="auth", nonce="n1")"};
    far_end.reply(first_register(), 401, {challenge_with_qop});
    const sip_text registration = far_end.expect("REGISTER");
    EXPECT_EQ(expect_answer(registration, "Authorization", "n1").at("nc"), "00000001");
    grant(registration, 60);

    const sip_text subscribe = expect_after(2s, "SUBSCRIBE");
    far_end.reply(subscribe, 401, {challenge_with_qop});
    const sip_text answered = far_end.expect("SUBSCRIBE");
    EXPECT_EQ(expect_answer(answered, "Authorization", "n1").at("nc"), "00000002");
    far_end.reply(answered, 200, {{"Expires: 3600"}});
    EXPECT_EQ(expect_answer(expect_after(28s, "REGISTER"), "Authorization", "n1").at("nc"), "00000003");
}

TEST_F(Subscription, AnswersFiveChallengesInARowAndThenBacksOff) {
    sip_text request = first_subscribe();
    for (int round = 0; round < 2; ++round) {
        for (const char* nonce : {"n1", "n2", "n3", "n4", "n5"}) {
            challenge(request, nonce);
            request = far_end.expect("SUBSCRIBE");
            EXPECT_THAT(request.headers("Authorization"),
                        ElementsAre(HasSubstr(digest("100", nonce, "SUBSCRIBE:" + request.uri()))));
        }
        challenge(request);
        request = expect_after(TIMER_K + (round + 1) * 10s, "SUBSCRIBE");
    }
    challenge(request);
    grant(far_end.expect("SUBSCRIBE"), 100);
    expect_after(50s, "SUBSCRIBE");
}

TEST_F(Subscription, BacksOffByTenSecondsAtATimeAndInTheEndForAnHour) {
    store["SIP_CONTACT0_EXPIRED"] = "36000";
    first_subscribe();
    sip_text request = expect_after(TIMER_F + 10s, "SUBSCRIBE");
    for (int failures = 2; failures <= 31; ++failures) {
        far_end.reply(request, std::array{202, 302, 489, 500, 401, 407}[failures % 6]);
        request = expect_after(TIMER_K + (failures < 30 ? failures * 10s : 1h), "SUBSCRIBE");
    }
    grant(request, 100);
    far_end.reply(expect_after(50s, "SUBSCRIBE"), 500);
    expect_after(TIMER_K + 10s, "SUBSCRIBE");
}

TEST_F(Subscription, BeginsANewDialogWhenTheServerHasForgottenTheOld) {
    grant(first_subscribe(), 100);
    const sip_text refresh = expect_after(50s, "SUBSCRIBE");
    EXPECT_NE(refresh.tag("To"), "");
    far_end.reply(refresh, 481);
    EXPECT_EQ(expect_after(TIMER_K + 10s, "SUBSCRIBE").tag("To"), "");
}

TEST_F(Subscription, IsNotHurriedByATinyGrant) {
    grant(first_subscribe(), 0);
    const sip_text request = expect_after(5s, "SUBSCRIBE");
    EXPECT_EQ(request.header("Expires"), "3600");
    grant(request, 1);
    expect_after(1s, "SUBSCRIBE");
}

TEST_F(Subscription, StopsForGoodWhenItIsNotAllowed) {
    sip_peer& other = add_peer();
    add_account(1, "110", other);
    start_registered({"--mul-svr"});
    far_end.reply(expect_after(1s, "SUBSCRIBE"), 403);
    other.reply(other.expect("SUBSCRIBE"), 405);
    advance(2h);
    far_end.expect_nothing();
    other.expect_nothing();
}

}  // namespace
}  // namespace qnz::test
