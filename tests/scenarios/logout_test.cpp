// The user logs the accounts out and in again.
#include "scenarios/account_scenario.h"

namespace qnz::test {
namespace {

using testing::EndsWith;

struct Logout : account_scenario {
    // Registers, logs out, and gives the first REGISTER of the logout.
    sip_text log_out(const command_line& options = {}) {
        start_registered(options);
        far_end.answers.clear();
        handset.send(":logout");
        return far_end.expect("REGISTER");
    }

    void expect_to_stay_out(const located_text& where = "") {
        advance(20min);
        far_end.expect_nothing(where);
        handset.expect_nothing(where);
    }
};

TEST_F(Logout, RemovesTheBindingAndLastsUntilTheLogin) {
    sip_text request = log_out();
    EXPECT_EQ(request.header("Contact"), "<sip:100@" + daemon_address() + ">;expires=0");
    challenge(request);
    request = far_end.expect("REGISTER");
    EXPECT_EQ(request.header("Expires"), "0");
    handset.expect_nothing();
    far_end.reply(request, 200);
    handset.expect_exactly("logout");
    expect_to_stay_out();

    handset.send(":login");
    request = far_end.expect("REGISTER");
    EXPECT_EQ(request.header("Expires"), "300");
    far_end.reply(request, 200);
    handset.expect_exactly("login", "SVRD0", "SVRD0");
    expect_after(150s, "REGISTER");
}

TEST_F(Logout, OfSeveralNumbersEndsWithTheLastAnswer) {
    add_number(2, "101");
    far_end.reply(log_out(), 200);
    handset.expect_nothing();
    const sip_text second = far_end.expect("REGISTER");
    EXPECT_EQ(second.header("Contact"), "<sip:101@" + daemon_address() + ">;expires=0");
    far_end.reply(second, 200);
    handset.expect_exactly("logout");
    expect_to_stay_out();
}

TEST_F(Logout, HoldsWhenNobodyAnswers) {
    log_out();
    advance(TIMER_F);
    handset.expect_exactly("LOGOUT");
    expect_to_stay_out();
}

TEST_F(Logout, HoldsWhateverTheRegistrarSaysAgainstIt) {
    sip_text request = log_out({"--reg_409_ignore"});
    for (const int status : {302, 403, 409, 423, 500}) {
        SCOPED_TRACE(status);
        far_end.reply(request, status, {{"Min-Expires: 600"}});
        advance(TIMER_K);
        handset.expect_exactly("LOGOUT");
        expect_to_stay_out();

        handset.send(":login");
        far_end.reply(far_end.expect("REGISTER"), 200);
        handset.forget();
        handset.send(":logout");
        request = far_end.expect("REGISTER");
    }
}

TEST_F(Logout, GivesUpAfterACycleOfChallenges) {
    challenge(log_out());
    for (const duration delay : {0s, 4s, 4s, 4s, 4s}) challenge(expect_after(delay, "REGISTER"));
    handset.expect_exactly("LOGOUT");
    expect_to_stay_out();
}

TEST_F(Logout, IsNotUndoneByTheLateAnswerToARefresh) {
    grant(first_register(), 60);
    const sip_text refresh = expect_after(30s, "REGISTER");
    handset.forget();
    handset.send(":logout");
    grant(refresh, 60);
    far_end.reply(far_end.expect("REGISTER"), 200);
    handset.expect_exactly("logout");
    expect_to_stay_out();
    EXPECT_THAT(far_end.arrivals(refresh), ElementsAre(0));
}

TEST_F(Logout, ThatIsStillPendingYieldsToALogin) {
    const sip_text logout = log_out();
    handset.send(":login");
    const sip_text login = far_end.expect("REGISTER");
    EXPECT_THAT(login.header("Contact"), EndsWith(";expires=300"));
    far_end.reply(logout, 200);
    handset.expect_exactly("login");
    far_end.reply(login, 200);
    handset.expect_exactly("SVRD0", "SVRD0");
    expect_after(150s, "REGISTER");
}

TEST_F(Logout, IsNoLoginInTheNewDialect) {
    far_end.reply(log_out({"--newui"}), 200);
    handset.expect_exactly("STATE CCP/1.0\nphone-state: LOGOUT\n\n\n");
}

}  // namespace
}  // namespace qnz::test
