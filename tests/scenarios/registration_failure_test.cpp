// A registration that is refused or not answered, and what the handset hears of it in each dialect.
#include "scenarios/account_scenario.h"

namespace qnz::test {
namespace {

// Lets the server refuse a REGISTER, answer it uselessly or not at all, and checks when the next
// one leaves and what the handset hears meanwhile. refresh() registers once and hands over the
// first refresh for a test to answer or ignore. lose_registration() lets two attempts in a row
// time out and regain_registration() answers the one after, so they work in that order and count
// from a request that has just been sent. The last tests repeat this loss and return in the other
// dialects.
struct FailingRegistration : account_scenario {
    // Registers, and gives the refresh.
    sip_text refresh(const command_line& options = {}) {
        far_end.reply(first_register(options), 200);
        handset.forget();
        // Half of the expiry of 300 s that is asked for by default.
        return expect_after(150s, "REGISTER");
    }

    void lose_registration() {
        // First time-out, pause, second time-out: the loss is reported at the second. The
        // unanswered requests are then dropped, so that the next one expected is a new one.
        advance(TIMER_F + RETRY_INTERVAL + TIMER_F);
        far_end.take_inbox();
    }

    void regain_registration() { far_end.reply(expect_after(RETRY_INTERVAL, "REGISTER"), 200); }

    static std::string state(const std::string& name, const std::string& body = "") {
        return "STATE CCP/1.0\nphone-state: " + name + "\n" + body + "\n\n";
    }
    static constexpr char LOGIN_RECORD[] = "INFO CCP/1.0\ninfo-type: REGISTER\nstate: LOGIN\n\n";
};

TEST_F(FailingRegistration, IsReportedLostAtTheSecondTimeOutAndTriedForEver) {
    const sip_text unanswered = refresh({"--rereg-inval=25"});
    expect_after(TIMER_F + 25s, "REGISTER");
    EXPECT_THAT(far_end.arrivals(unanswered),
                ElementsAre(0, 500, 1500, 3500, 7500, 11500, 15500, 19500, 23500, 27500, 31500));
    handset.expect_nothing();

    advance(TIMER_F);
    handset.expect_exactly("RSIP");
    expect_after(25s, "REGISTER");
    far_end.reply(expect_after(TIMER_F + 25s, "REGISTER"), 200);
    // The third time-out has added no second RSIP: a loss is reported once.
    handset.expect_exactly("SVRD0", "SVRD0");
}

TEST_F(FailingRegistration, TakesSilenceAfterAProvisionalAnswerForATimeOut) {
    far_end.reply(first_register(), 100);
    // The same wait as without any answer, since a 100 does not end the transaction.
    expect_after(TIMER_F + RETRY_INTERVAL, "REGISTER");
}

TEST_F(FailingRegistration, IsReportedLostAtTheSecondRefusalOfAnyKind) {
    sip_text request = refresh();
    // 202 is among them: a success code other than 200 does not count as registered.
    for (const int status : {202, 302, 403, 404, 423, 503, 603}) {
        SCOPED_TRACE(status);
        challenge(request);
        far_end.reply(far_end.expect("REGISTER"), status);
        request = expect_after(RETRY_AFTER_ERROR, "REGISTER");
        // The refused request carried credentials. The new attempt starts without them and waits
        // for a fresh challenge.
        EXPECT_EQ(request.header("Authorization"), "");
        handset.expect_nothing();

        far_end.reply(request, status);
        far_end.reply(expect_after(RETRY_AFTER_ERROR, "REGISTER"), 200);
        handset.expect_exactly("RSIP", "SVRD0", "SVRD0");
        // Back to a registered line with a refresh in hand, so that the next status again meets a
        // first failure.
        request = expect_after(150s, "REGISTER");
    }
}

// A 401 or 407 without a challenge gives nothing to answer: the server is as good as silent.
TEST_F(FailingRegistration, TakesABare401Or407ForATimeOut) {
    sip_text request = refresh();
    for (const int status : {401, 407}) {
        SCOPED_TRACE(status);
        challenge(request);
        far_end.reply(far_end.expect("REGISTER"), status);
        // An answer has arrived, so the wait is Timer K and not the longer Timer F, followed by
        // the usual pause.
        request = expect_after(TIMER_K + RETRY_INTERVAL, "REGISTER");
        EXPECT_EQ(request.header("Authorization"), "");
        handset.expect_nothing();

        far_end.reply(request, status);
        far_end.reply(expect_after(TIMER_K + RETRY_INTERVAL, "REGISTER"), 200);
        handset.expect_exactly("RSIP", "SVRD0", "SVRD0");
        request = expect_after(150s, "REGISTER");
    }
}

TEST_F(FailingRegistration, ReportsEveryThird403ToAUserWhoLogsIn) {
    sip_text request = first_register({"--login-logout"});
    // Refuses the current request and puts the next one in its place, so calls can follow each
    // other.
    const auto forbid = [&] {
        far_end.reply(request, 403);
        request = expect_after(RETRY_AFTER_ERROR, "REGISTER");
    };
    forbid();
    forbid();
    handset.expect_nothing();
    forbid();
    handset.expect_exactly("ERRID");

    forbid();
    forbid();
    // The challenge neither counts as a refusal nor restarts the count. The sixth 403 thus hits a
    // request with credentials, and the text is REAUTH, where the third, without them, gave ERRID.
    challenge(request);
    request = far_end.expect("REGISTER");
    forbid();
    handset.expect_exactly("REAUTH");
}

TEST_F(FailingRegistration, LearnsTheMinimumFromA423) {
    far_end.reply(first_register(), 423, {{"Expires: 400"}});
    sip_text request = far_end.expect("REGISTER");
    EXPECT_EQ(request.header("Expires"), "400");

    // With both headers present Min-Expires wins; in the answer before, Expires had to serve.
    far_end.reply(request, 423, {{"Expires: 500", "Min-Expires: 600"}});
    request = far_end.expect("REGISTER");
    EXPECT_EQ(request.header("Expires"), "600");

    grant(request, 500);
    // Half of the learnt 600, though the grant was 500.
    EXPECT_EQ(expect_after(300s, "REGISTER").header("Expires"), "600");
    handset.expect_exactly("SVRD0", "SVRD0");
}

TEST_F(FailingRegistration, WaitsAfterA423ThatChangesNothing) {
    sip_text request = first_register();
    // The first value is what was asked for already, and the other two are unusable. Trying at
    // once would repeat the same request in a tight loop, hence the 5 s.
    for (const char* minimum : {"Min-Expires: 300", "Min-Expires: 0", "Min-Expires: soon"}) {
        far_end.reply(request, 423, {{minimum}});
        request = expect_after(5s, "REGISTER");
        EXPECT_EQ(request.header("Expires"), "300") << minimum;
    }
}

TEST_F(FailingRegistration, ReportsAConflictAsALogout) {
    far_end.reply(refresh(), 409);
    handset.expect_exactly("LOGOUT");
    expect_after(RETRY_AFTER_ERROR, "REGISTER");
}

TEST_F(FailingRegistration, TriesAnIgnoredConflictAgainAtHalfTheExpiry) {
    far_end.reply(refresh({"--reg_409_ignore"}), 409);
    // The same time as after a success: half of 300 s.
    expect_after(150s, "REGISTER");
    handset.expect_nothing();
}

TEST_F(FailingRegistration, StartsAgainWhenAnInviteIsNeverAnswered) {
    // Moves the regular refresh far away, so that the REGISTER after 20 s can have no cause but
    // the INVITE.
    store["SIP_CONTACT0_EXPIRED"] = "3600";
    store["INVITE_TS_EXP"] = "20";
    start_registered();
    far_end.answers.clear();
    handset.dial("200");
    expect_after(20s, "REGISTER");
}

TEST_F(FailingRegistration, TakesTheDialToneAwayUntilItIsBack) {
    refresh();
    handset.lift();
    handset.forget();
    lose_registration();
    handset.expect_exactly("RSIP", "idle", "bz");
    handset.send("200");
    handset.expect("ss", "display NOT REGISTERED", "bz");
    regain_registration();
    // The user has not hung up in between: the dial tone returns by itself.
    handset.expect_exactly("SVRD", "dial", "dl", "SVRD0");
}

TEST_F(FailingRegistration, InTheOldDialect) {
    // Does without refresh(), which would throw away the LOGIN that is checked next.
    far_end.reply(first_register({"--oldui"}), 200);
    handset.expect_exactly("LOGIN");
    advance(150s);
    lose_registration();
    handset.expect_exactly("FAIL");
    handset.lift();
    handset.expect_exactly("hu");
    regain_registration();
    handset.expect_exactly("LOGIN");
}

TEST_F(FailingRegistration, InTheNewDialect) {
    far_end.reply(first_register({"--newui"}), 200);
    handset.expect_exactly(state("IDLE"), LOGIN_RECORD);
    advance(150s);
    lose_registration();
    handset.expect_exactly(state("IDLE-ERROR"));
    handset.lift();
    handset.expect_exactly(state("DIAL-ERROR", "reason: NOT LOGIN\n"));
    regain_registration();
    handset.expect_exactly(state("DIAL"), LOGIN_RECORD);
}

TEST_F(FailingRegistration, HasAStateOfItsOwnInMode2OfTheNewDialect) {
    first_register({"--newui", "--mode=2"});
    // A single time-out is enough here, where the others are told at the second.
    advance(TIMER_F);
    handset.expect_exactly(state("REGISTRY-FAIL"));
    regain_registration();
    handset.expect_exactly(state("IDLE"), LOGIN_RECORD);
}

}  // namespace
}  // namespace qnz::test
