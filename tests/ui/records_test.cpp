#include <gmock/gmock.h>

#include "core/settings.h"
#include "core/text.h"
#include "phone/app.h"
#include "support/log_capture.h"
#include "ui/ccp.h"
#include "ui/report.h"

namespace qnz::test {
namespace {

using ::testing::ElementsAre;
using texts = std::vector<std::string>;

TEST(Records, EachEndsWithAnEmptyLine) {
    EXPECT_EQ(build_register_state("LOGIN"), "INFO CCP/1.0\ninfo-type: REGISTER\nstate: LOGIN\n\n");
    EXPECT_EQ(build_state_message("IDLE", ""), "STATE CCP/1.0\nphone-state: IDLE\n\n\n");
    EXPECT_EQ(build_cdr("IN", "1001", "", 4'102'444'800, 65),
              "INFO CCP/1.0\ninfo-type: CDR\ndirection: IN\nnumber: 1001\nname: \nstart: 4102444800\n"
              "duration: 65\n\n");
}

TEST(Records, AreCutAtTheirLimits) {
    EXPECT_EQ(build_state_message("IDLE", std::string(600, 'x')),
              "STATE CCP/1.0\nphone-state: IDLE\n" + std::string(479, 'x'));
    EXPECT_EQ(build_cdr("OUT", std::string(300, '1'), "", 0, 0),
              "INFO CCP/1.0\ninfo-type: CDR\ndirection: OUT\nnumber: " + std::string(217, '1') + "\n");
}

// A console line, whose texts can be read from the log. Its account has the id 3.
struct Report : ::testing::Test {
    Report() { acc.i_id = 3; }
    ~Report() override { settings_reset(); }

    std::unique_ptr<call> call_with(const char* party, call_pending pending = PENDING_NONE) {
        auto c = std::make_unique<call>(ln);
        call_use_number(*c, num);
        c->i_pending = pending;
        c->dialog = std::make_unique<osip_dialog_t>();
        c->dialog->remote_uri = parse_name_addr(party);
        return c;
    }

    texts sent() {
        texts all;
        for (std::string_view rest = log.out(); rest.starts_with(BEGIN);) {
            const size_t end = rest.find(END);
            all.emplace_back(rest.substr(BEGIN.size(), end - BEGIN.size()));
            rest.remove_prefix(end + END.size());
        }
        log.clear();
        return all;
    }

    texts pending_display() {
        line_show_pending_call(ln);
        return sent();
    }

    static constexpr std::string_view BEGIN = "\033[1;36m", END = "\n\033[m";
    log_capture log;
    app ap;
    group& grp = klist_push(ap.phone.groups, std::make_unique<group>(ap.phone));
    alias& acc = klist_push(grp.aliases, std::make_unique<alias>(grp));
    contact& num = klist_push(acc.contacts, std::make_unique<contact>(acc));
    line& ln = klist_push(grp.lines, std::make_unique<line>(grp));
};

TEST_F(Report, OnlyTheNewDialectReportsStatesAndEachBodyGoesOnce) {
    line_send_state(ln);
    EXPECT_THAT(sent(), ElementsAre());

    gi_old_ui = UI_DIALECT_NEWUI;
    line_set_ccp_body(ln, "number: 200\n");
    line_show_pending_call(ln);
    for (line_state state : {LS_LOCAL_RINGING, LS_HW_FAIL}) {
        ln.state = state;
        line_send_state(ln);
    }
    EXPECT_THAT(sent(), ElementsAre("STATE CCP/1.0\nphone-state: CT-FAILED\nnumber: 200\npending: \n\n\n",
                                    "STATE CCP/1.0\nphone-state: UNKNOWN\n\n\n"));
}

TEST_F(Report, QueuedCallsAreShownAsTheModeAsks) {
    EXPECT_THAT(pending_display(), ElementsAre("SCRI", "LED:OFF"));
    gi_mul_num = 1;
    EXPECT_THAT(pending_display(), ElementsAre("SCRI", "LED:OFF", "LINEX NOPEND"));

    klist_push_back(ln.calls, call_with("<sip:200@h>", PENDING_HELD));
    klist_push_back(ln.calls, call_with("<sip:300@h>", PENDING_WAITING));
    EXPECT_THAT(pending_display(), ElementsAre("SCRI 200 pending", "LED:ON"));
    gi_old_ui = UI_DIALECT_OLDUI;
    EXPECT_THAT(pending_display(), ElementsAre());

    gi_pending_lbc = 1;
    EXPECT_THAT(pending_display(), ElementsAre("LINEX NOPEND", "LINE1 PENDING 200", "LINE1 INCOMING 300"));
    gi_mul_svr = 1;
    EXPECT_THAT(pending_display(), ElementsAre("LINEX NOPEND", "LINE2 PENDING 200", "LINE2 INCOMING 300"));
    gi_mul_svr = gi_mul_num = 0;
    EXPECT_THAT(pending_display(), ElementsAre("LINEX NOPEND"));
}

TEST_F(Report, TheMultiModesNameTheLineInUse) {
    const struct {
        int mul_svr, mul_num;
        const char* record;
        texts in_use;
    } cases[] = {
        {0, 0, "CDR I 200 \"Bob\" 1700000000 65", {}},
        {0, 1, "CDR I #1200 \"Bob\" 1700000000 65", {"LINE1 USED 200"}},
        {1, 1, "CDR I #2200 \"Bob\" 1700000000 65", {"LINE2 USED 200"}},
    };
    ln.call = call_with("<sip:200@h>");
    ln.alias = &acc;
    for (const auto& row : cases) {
        gi_mul_svr = row.mul_svr;
        gi_mul_num = row.mul_num;
        EXPECT_EQ(build_cdr_1(ln, "I", "200", "Bob", 1'700'000'000, 65), row.record);
        report_used_alias_state(ln, "USED", "200");
        EXPECT_EQ(sent(), row.in_use);
    }
}

TEST_F(Report, TheOtherPartyIsNamedOnOneLine) {
    const struct {
        std::string party, number, name;
    } cases[] = {
        {"<sip:h>", "", ""},
        {"Bob Smith <sip:200@h>", "200", "Bob Smith"},
        {"\"Bob\" <sip:2%0Astate%3A%20x@h>", "2 state: x", "Bob"},
        {"\"" + std::string(300, 'n') + "\" <sip:200@h>", "200", std::string(255, 'n')},
    };
    for (const auto& [party, number, name] : cases) {
        ln.call = call_with(party.c_str());
        EXPECT_EQ(line_get_user_name(ln), number);
        EXPECT_EQ(line_get_display_name(ln), name);
    }
}

TEST_F(Report, WhatTheNetworkAssertsGoesBeforeWhatTheCallerSays) {
    ln.number = "dialled";
    EXPECT_EQ(line_get_user_name(ln), "dialled");
    ln.call = call_with("Bob <sip:200@h>");
    ln.call->s_rpid = "300";
    EXPECT_EQ(line_get_user_name(ln), "300");
    ln.call->s_pai_user = "400";
    ln.call->s_pai_display = "Carol";
    EXPECT_EQ(line_get_user_name(ln), "400");
    EXPECT_EQ(line_get_display_name(ln), "Carol");
}

}  // namespace
}  // namespace qnz::test
