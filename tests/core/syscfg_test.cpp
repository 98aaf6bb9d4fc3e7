#include "core/syscfg.h"

#include <gmock/gmock.h>

#include "core/cmdline.h"
#include "core/settings.h"
#include "core/text.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace qnz::test {
namespace {

struct Store : testing::Test {
    ~Store() override {
        unsetenv("QNZSIP_SYSCFG");
        syscfg_parse("", "");
        settings_reset();
    }

    int load(const std::string& path) {
        setenv("QNZSIP_SYSCFG", path.c_str(), 1);
        return syscfg_load();
    }

    void read(const std::string& lines) {
        settings_reset();
        syscfg_parse(lines, "test");
        sip = read_store_settings();
    }

    log_capture log;
    temp_dir dir;
    store_settings sip;
};

TEST_F(Store, HoldsAllThatFollowsTheFirstEqualsSign) {
    ASSERT_EQ(load(dir.write("conf", "#OFF=1\n\nA= b=c #d\nDOS=1\r\nEMPTY=\nLAST=z")), 0);
    EXPECT_STREQ(getsyscfg("A"), " b=c #d");
    EXPECT_STREQ(getsyscfg("DOS"), "1");
    EXPECT_STREQ(getsyscfg("EMPTY"), "");
    EXPECT_STREQ(getsyscfg("LAST"), "z");
    EXPECT_EQ(getsyscfg("#OFF"), nullptr);
}

TEST_F(Store, NamesABadFileAndLineButNeverItsContent) {
    EXPECT_EQ(load(dir.write("conf", "A=1\n\nPASSWORD hush\n")), -1);
    EXPECT_TRUE(log.contains(dir.path("conf:3:")));
    EXPECT_FALSE(log.contains("hush"));
    EXPECT_EQ(load(dir.path("missing")), -1);
    EXPECT_TRUE(log.contains(dir.path("missing")));
    EXPECT_EQ(load(dir.path()), -1);
}

TEST_F(Store, GetcfgFollowsTheChosenSource) {
    load(dir.write("conf", "QNZSIP_SYSCFG=stored"));
    EXPECT_EQ(getcfg("QNZSIP_SYSCFG"), nullptr);
    gi_syscfg_type = SYSCFG_TYPE_ENV;
    EXPECT_EQ(view_of(getcfg("QNZSIP_SYSCFG")), dir.path("conf"));
    gi_syscfg_type = SYSCFG_TYPE_SYSCFG;
    EXPECT_STREQ(getcfg("QNZSIP_SYSCFG"), "stored");
}

TEST_F(Store, TimesKeepToTheirRanges) {
    const struct {
        const char* key;
        const msec& target;
        unsigned min, max;
        msec unit, outside, absent;
    } cases[] = {
        {"RETRANSMIT_T1", sip.t1, 200, 2000, 1, 500, -1},
        {"RETRANSMIT_T2", sip.t2, 2000, 8000, 1, 4000, -1},
        {"NON_INVITE_TS_EXP", sip.non_invite_lifetime, 2, 180, 1000, 32'000, -1},
        {"INVITE_TS_EXP", sip.invite_lifetime, 5, 360, 1000, 180'000, -1},
        {"UNANSWER_EXP", unanswer_exp, 32, 600, 1000, 32'000, 180'000},
        {"UNANSWER_FW_EXP", unanswer_fw_exp, 5, 600, 1000, 30'000, 30'000},
        {"CALLEE_UNANSWER_EXP", gi_caller_drop_call_exp, 16, INT32_MAX, 1000, 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.key);
        auto with = [&](const std::string& value) { return read(row.key + ("=" + value)), row.target; };
        EXPECT_EQ(with(""), row.absent);
        EXPECT_EQ(with("-1"), row.outside);
        EXPECT_EQ(with(format("%u", row.min - 1)), row.outside);
        EXPECT_EQ(with(format("%u", row.min)), row.min * row.unit);
        EXPECT_EQ(with(format("%#x", row.max)), row.max * row.unit);
        EXPECT_EQ(with(format("%u", row.max + 1)), row.outside);
    }
}

TEST_F(Store, SetsTheKeepaliveAndThePoundRuleAndLogsTheTimes) {
    read("SIP_KEEPALIVE_INTERVAL=600\nSIP_MSG_POUND_AS_POUND=1\nINVITE_TS_EXP=5");
    EXPECT_EQ(keepalive_exp, 600);
    EXPECT_TRUE(sip.pound_as_alphanum);
    EXPECT_TRUE(log.contains("t1=-1 t2=-1 iv_ts=5000 non_iv_ts=-1 unanswer_exp=180000"));
    read("SIP_KEEPALIVE_INTERVAL=0\nSIP_MSG_POUND_AS_POUND=01");
    EXPECT_EQ(keepalive_exp, 10);
    EXPECT_FALSE(sip.pound_as_alphanum);
}

}  // namespace
}  // namespace qnz::test
