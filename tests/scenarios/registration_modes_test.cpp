// Several accounts or numbers in one group: backup servers, multi-server and multi-number mode.
#include "scenarios/account_scenario.h"

namespace qnz::test {
namespace {

using testing::StartsWith;

// Runs several accounts or numbers at once and checks which server gets each request and which
// index the handset is told. With a backup server one account replaces the other: the second
// registers when the first is silent and is logged out when the first returns. In multi-server and
// multi-number mode all are registered side by side, and the line as a whole is lost with the last
// of them. The fixtures put the accounts into the store before a test starts the daemon with the
// option for its mode.
struct BackupServer : account_scenario {
    BackupServer() { add_account(1, "110", backup); }

    // The primary server is silent, and the backup takes over.
    void fail_over(const command_line& options = {"--backup_svr"}) {
        first_register(options);
        // The backup is asked as soon as the primary has timed out, without the usual pause.
        backup.reply(expect_after(TIMER_F, "REGISTER", backup), 200);
        handset.expect_exactly("SVRD1", "SVRD1");
    }

    // Bound before the constructor body runs, which passes it on to the account.
    sip_peer& backup = add_peer();
};

TEST_F(BackupServer, TakesOverAndIsLoggedOutWhenThePrimaryIsBack) {
    fail_over();
    // This attempt at the primary stays unanswered and the backup keeps the line; the next one
    // succeeds.
    expect_after(RETRY_INTERVAL, "REGISTER");
    far_end.reply(expect_after(TIMER_F + RETRY_INTERVAL, "REGISTER"), 200);
    const sip_text logout = backup.expect("REGISTER");
    // An expiry of 0 removes the binding. The handset hears of the primary's return but not of
    // this logout.
    EXPECT_EQ(logout.header("Expires"), "0");
    backup.reply(logout, 200);
    handset.expect_exactly("SVRD0", "SVRD0");

    // The next time it asks for its full expiry again.
    EXPECT_EQ(expect_after(150s + TIMER_F, "REGISTER", backup).header("Expires"), "300");
    handset.expect_nothing();
}

TEST_F(BackupServer, CarriesTheCallsMeanwhile) {
    fail_over({"--pmode=2"});
    handset.dial("200");
    // The caller is now the number of the backup account and not that of the primary.
    EXPECT_THAT(backup.expect_invite("200").invite().uri_in("From"), StartsWith("sip:110@"));
}

TEST_F(BackupServer, ThatIgnoresItsLogoutDoesNotWorryTheUser) {
    fail_over();
    far_end.reply(expect_after(RETRY_INTERVAL, "REGISTER"), 200);
    handset.forget();
    backup.expect("REGISTER");
    // Long enough for the logout to time out, but short of the primary's refresh at 150 s, which
    // would add texts of its own.
    advance(140s);
    handset.expect_nothing();
    backup.expect_nothing();
}

TEST_F(BackupServer, ThatIsSilentTooMeansTheRegistrationIsLost) {
    far_end.reply(first_register({"--backup_svr"}), 200);
    handset.forget();
    expect_after(150s + TIMER_F, "REGISTER", backup);
    handset.expect_nothing();
    // The silence of both servers makes up the two time-outs that a loss takes; the first alone
    // was not reported.
    advance(TIMER_F);
    handset.expect_exactly("RSIP");
}

TEST_F(BackupServer, IsNotStartedByARefusal) {
    far_end.answers["REGISTER"] = 503;
    start({"--backup_svr"});
    // A refusal shows that the primary is alive, so however often it is repeated the backup stays
    // unused.
    advance(2min);
    backup.expect_nothing();
}

TEST_F(BackupServer, TakesOverFromAPrimaryThatAsksForCredentialsWithoutAChallenge) {
    far_end.reply(first_register({"--backup_svr"}), 401);
    // A 401 with nothing to answer counts as silence, unlike the 503 above, and it takes effect
    // after Timer K.
    backup.reply(expect_after(TIMER_K, "REGISTER", backup), 200);
    handset.expect_exactly("SVRD1", "SVRD1");
}

TEST_F(BackupServer, HidesTheRefusalsOfThePrimary) {
    fail_over();
    far_end.answers["REGISTER"] = 403;
    advance(2min);
    handset.expect_nothing();
}

TEST_F(BackupServer, IsNotUsedWithoutTheOption) {
    first_register();
    advance(2min);
    backup.expect_nothing();
}

// The handset knows the accounts from index 2 on.
struct MultiServer : account_scenario {
    MultiServer() {
        // Takes the default account out, so that just 2 and 3 remain, each on a server of its own.
        store["SIP_CONTACT0_DISABLE"] = "1";
        add_account(2, "120", far_end);
        add_account(3, "130", other);
    }

    sip_peer& other = add_peer();
};

TEST_F(MultiServer, RegistersAndReportsEachAccount) {
    start({"--mul-svr"});
    handset.expect("RSIP2", "RSIP3");
    // Answered in the opposite order of the indices, to show that neither account waits for the
    // other.
    other.reply(other.expect("REGISTER"), 200);
    handset.expect_exactly("SVRD3", "SVRD3");
    far_end.reply(far_end.expect("REGISTER"), 200);
    handset.expect_exactly("SVRD2", "SVRD2");
}

TEST_F(MultiServer, LosesTheLineOnlyWithTheLastAccount) {
    // Puts the refresh of account 3 at 200 s, well after that of account 2 at 150 s, so that they
    // fail one after the other. The plain RSIP for the line may come with the second loss only.
    store["SIP_CONTACT3_EXPIRED"] = "400";
    start_registered({"--mul-svr"});
    far_end.answers.clear();
    other.answers["REGISTER"] = 403;
    advance(149s + TIMER_F);
    handset.expect_exactly("RSIP2");
    advance(18s + TIMER_K);
    handset.expect_exactly("RSIP3", "RSIP");
}

TEST_F(MultiServer, TakesAnAccountWithoutExpiryForRegistered) {
    store["SIP_CONTACT3_EXPIRED"] = "0";
    start({"--mul-svr"});
    handset.expect("RSIP2", "SVRD3", "SVRD3");
    advance(10min);
    other.expect_nothing();
    // Account 2 gets no answer and may repeat its report. A plain RSIP would fail the match, since
    // account 3 keeps the line up.
    EXPECT_THAT(handset.take(), testing::Each("RSIP2"));
}

TEST_F(MultiServer, LogsAllAccountsOutAndIn) {
    start_registered({"--mul-svr"});
    handset.send(":logout");
    handset.expect("logout");
    far_end.answers = other.answers = {};
    // Far beyond the refresh at 150 s. A REGISTER sent while logged out would be found as a
    // surplus one in the loop below.
    advance(10min);
    handset.forget();

    handset.send(":login");
    handset.expect_exactly("login");
    for (sip_peer* server : {&far_end, &other}) {
        EXPECT_EQ(server->expect("REGISTER").header("Expires"), "300");
        server->expect_nothing();
    }
}

TEST_F(MultiServer, SendsAMessageThroughTheChosenAccount) {
    start_registered({"--mul-svr"});
    handset.send("MSG #2200\nhello");
    // The digit after # is one less than the index in the reports: #2 sends through account 3. #5
    // would be account 6, which does not exist, so nothing is sent.
    EXPECT_EQ(other.expect("MESSAGE").uri(), "sip:200@" + other.address());
    handset.send("MSG #5200\nhello");
    far_end.expect_nothing();
    other.expect_nothing();
}

struct SeveralNumbers : account_scenario {
    SeveralNumbers() { add_number(3, "103"); }

    // The delay is waited for once; the second request must then be there already, because both
    // numbers register together.
    void expect_both(duration delay = 0s) {
        first = expect_after(delay, "REGISTER");
        third = far_end.expect("REGISTER");
        EXPECT_EQ(first.uri_in("To"), "sip:100@127.0.0.1");
        EXPECT_EQ(third.uri_in("To"), "sip:103@127.0.0.1");
    }

    sip_text first, third;
};

TEST_F(SeveralNumbers, RegisterAndAreReportedEachOnItsOwn) {
    start({"--mul-num"});
    handset.expect("RSIP2", "RSIP4");
    expect_both();
    EXPECT_NE(first.call_id(), third.call_id());

    challenge(third);
    third = far_end.expect("REGISTER");
    // The digest is made with the number's own name, 103, and not with that of the first number.
    EXPECT_THAT(third.header("Authorization"), HasSubstr(digest("103", "n1", "REGISTER:" + third.uri())));
    grant(third, 60);
    handset.expect_exactly("SVRD0", "SVRD4");
    grant(first, 600);
    handset.expect_exactly("SVRD0", "SVRD2");

    // The shorter grant decides.
    expect_both(30s);
    // The old credentials are not sent along with a refresh.
    EXPECT_EQ(first.header("Authorization"), "");
    handset.expect_nothing();
}

TEST_F(SeveralNumbers, KeepTheLineWhileOneOfThemIsRegistered) {
    start({"--mul-num"});
    expect_both();
    far_end.reply(first, 200);
    handset.forget();
    far_end.reply(third, 404);
    // Only the refused number tries again, which its Call-ID shows; the one that is registered is
    // left alone.
    EXPECT_EQ(expect_after(RETRY_AFTER_ERROR, "REGISTER").call_id(), third.call_id());
    far_end.expect_nothing();
    handset.expect_exactly("RSIP4");

    handset.dial("200");
    far_end.expect_invite("200");
}

TEST_F(SeveralNumbers, EachRemoveTheirOldBindingsFirst) {
    start({"--pmode=1"});
    handset.forget();
    expect_both();
    for (const sip_text& removal : {first, third}) {
        // The star stands for all bindings of the number. The real registration follows when the
        // removal has been answered.
        EXPECT_EQ(removal.header("Contact"), "*");
        far_end.reply(removal, 200);
    }
    handset.expect_nothing();
    expect_both();
    EXPECT_EQ(third.header("Expires"), "300");
}

TEST_F(SeveralNumbers, SendAMessageWithTheCredentialsOfTheChosenOne) {
    start({"--mul-num"});
    expect_both();
    challenge(third);
    third = far_end.expect("REGISTER");
    far_end.reply(third, 200);

    handset.send("MSG #3200\nhello");
    const sip_text message = far_end.expect("MESSAGE");
    EXPECT_EQ(message.uri_in("From"), "sip:103@127.0.0.1");
    // The challenge to the REGISTER is reused for the message, so it leaves with credentials at
    // once. The NOTIFY below goes without any.
    expect_answer(message, "Authorization", "n1", "103");
    handset.send("NTF #3200 42");
    const sip_text notify = far_end.expect("NOTIFY");
    EXPECT_EQ(notify.uri_in("From"), "sip:103@127.0.0.1");
    EXPECT_EQ(notify.header("Authorization"), "");
}

TEST_F(SeveralNumbers, HaveACallIdEvenIfTheyNeverRegistered) {
    store["SIP_CONTACT0_EXPIRED"] = "0";
    start({"--mul-svr"});
    handset.send("MSG 200\nhello");
    const sip_text message = far_end.expect("MESSAGE");
    EXPECT_THAT(form_of(message), testing::Contains("Call-ID: N@127.0.0.1"));
    handset.send("NTF 200 42");
    // With an expiry of 0 no REGISTER has set a Call-ID, yet both requests must share one.
    EXPECT_EQ(far_end.expect("NOTIFY").call_id(), message.call_id());
}

}  // namespace
}  // namespace qnz::test
