#include "core/cmdline.h"

#include <gmock/gmock.h>

#include <set>

#include "core/settings.h"
#include "core/text.h"
#include "support/log_capture.h"

namespace qnz::test {
namespace {

using values = std::set<std::string>;

std::string shown(std::int64_t number) {
    return std::to_string(number);
}

std::string shown(const cmd_config::text& text) {
    return text.value_or("(absent)");
}

// Every setting and every field, as "name=value".
values snapshot(const cmd_config& config) {
    values all;
#define QNZ_SETTING(type, name, initial) all.insert(#name "=" + shown(name));
#include "core/settings.def"
#undef QNZ_SETTING
#define FIELD(name) #name "=" + shown(config.name)
    all.insert({FIELD(server),
                FIELD(domain),
                FIELD(proxy),
                FIELD(obdproxy),
                FIELD(stun_server),
                FIELD(portfwd),
                FIELD(lport),
                FIELD(ui),
                FIELD(mg),
                FIELD(forward),
                FIELD(forward_type),
                FIELD(expires),
                FIELD(subscribe_expiry),
                FIELD(mwi),
                FIELD(agent),
                FIELD(relay_server),
                FIELD(relay_user),
                FIELD(relay_passwd),
                FIELD(relay_port),
                FIELD(relay_encrypt)});
    for (size_t i = 0; i < CMD_ACCOUNTS; ++i) {
        for (const std::string& field :
             {FIELD(dial_digits[i]), FIELD(display_name[i]), FIELD(user_name[i]), FIELD(password[i])}) {
            all.insert(std::string(field).replace(field.find("[i]"), 3, shown(i + 1)));
        }
    }
#undef FIELD
    return all;
}

struct CommandLine : testing::Test {
    ~CommandLine() override { settings_reset(); }

    // What the options change, in the order of the alphabet.
    std::string changes(std::string_view options) {
        settings_reset();
        cmd_config config;
        const values before = snapshot(config);
        words = {"qnzsip"};
        while (!options.empty()) words.emplace_back(next_word(options));
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        EXPECT_EQ(parse_cmd(static_cast<int>(words.size()), argv.data(), config), 0);
        std::string changed;
        for (const std::string& value : snapshot(config))
            changed += before.contains(value) ? "" : " " + value;
        return std::string(trim(changed));
    }

    void expect_changes(std::initializer_list<std::pair<const char*, const char*>> cases) {
        for (auto [options, expected] : cases) EXPECT_EQ(changes(options), expected) << options;
    }

    log_capture log;
    std::vector<std::string> words;
};

TEST_F(CommandLine, TextOptionsFillTheirOwnField) {
    const std::pair<std::string, std::string> cases[] = {
        {"-s", "server"},
        {"-x", "stun_server"},
        {"-u", "dial_digits1"},
        {"-n", "display_name1"},
        {"-l", "user_name1"},
        {"-p", "password1"},
        {"-f", "forward"},
        {"-t", "forward_type"},
        {"-e", "expires"},
        {"--ui", "ui"},
        {"--mg", "mg"},
        {"--lport", "lport"},
        {"--proxy", "proxy"},
        {"--domain", "domain"},
        {"--obdproxy", "obdproxy"},
        {"--mwi", "mwi"},
        {"--portfwd", "portfwd"},
        {"--subscribe-expiry", "subscribe_expiry"},
        {"--relay-server", "relay_server"},
        {"--relay-user", "relay_user"},
        {"--relay-passwd", "relay_passwd"},
        {"--rc4-key", "gs_rc4_key"},
    };
    for (const auto& [option, field] : cases) EXPECT_EQ(changes(option + " x"), field + "=x");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(changes(format("--u%d=u --l%d=l --p%d=p --n%d=n", n, n, n, n)),
                  format("dial_digits%d=u display_name%d=n password%d=p user_name%d=l", n, n, n, n));
    }
}

TEST_F(CommandLine, SwitchesSetTheirOwnSetting) {
    expect_changes({
        {"--spam", "gi_spam_filter=1"},
        {"--pkey", "gi_pound_key_as_digit=1"},
        {"--noalive", "gi_no_keepalive=1"},
        {"--update-systime", "gi_update_system_time=1"},
        {"--p2p", "gi_p2p=1"},
        {"--vrb", "gi_virtual_rb_tone=1"},
        {"--rc4-crypt", "gi_rc4_crypt=1"},
        {"--no-ui", "gi_no_ui=1"},
        {"--backup_svr", "gi_backup_svr=1"},
        {"--ignore_contact", "gi_ignore_contact=1"},
        {"--fast-crypt", "gi_fast_crypt=1"},
        {"--mul-svr", "gi_mul_svr=1"},
        {"--t38", "gi_t38=1"},
        {"--dnssrv-enable", "gi_srv=1"},
        {"--dispatch", "gi_dispatch=1"},
        {"--reg_409_ignore", "gi_ignore_reg_409=1"},
        {"--mul-num", "gi_mul_num=1"},
        {"--alias-codec", "gi_alias_codec=1"},
        {"--pending-lbc", "gi_pending_lbc=1"},
        {"--login-logout", "gi_login_logout=1"},
        {"--link-test", "gi_link_test=1"},
        {"--ox518-crypt", "gi_ox518_crypt=1"},
        {"--vos-crypt", "gi_vos_crypt=1"},
        {"--qeb-crypt", "gi_qeb_crypt=1"},
        {"--early-media", "gi_early_media=1"},
        {"--r4x-crypt", "gi_r4x_crypt=1"},
        {"--yiq-crypt", "gi_yiq_crypt=1"},
        {"--gateway", "gi_gateway=1 gi_p2p=1"},
        {"--oldui", "gi_old_ui=1"},
        {"--newui", "gi_old_ui=2"},
        {"--envcfg", "gi_syscfg_type=1"},
        {"--syscfg", "gi_syscfg_type=2"},
        {"--nowait", "gi_is_waiting=0"},
        {"--relay-encrypt", "relay_encrypt=1"},
        {"--retrieve-disable", ""},
    });
    EXPECT_FALSE(log.contains("skipped"));
}

TEST_F(CommandLine, NumbersAreReadAndLimited) {
    expect_changes({
        {"-r 0x10", "gi_disable_route_field=16"},
        {"--tos=0xb8", "gi_tos=184"},
        {"--relay-port=010", "relay_port=10"},
        {"--dtmf=95", ""},
        {"--dtmf=96", "gi_dtmf_pt=96"},
        {"--mode=6", "gi_omode=6"},
        {"--obddtmf=2", "gi_outband_dtmf_type=2"},
        {"--ptime=abc", "gi_ptime=0"},
        {"--pmode=1", "gi_pmode=1 gi_reg_send_star=1"},
        {"--pmode=2", "gi_pmode=2"},
        {"--rereg-inval=0", ""},
        {"--rereg-inval=1", "gi_register_retry_interval=1"},
        {"--music-on-hold=0", "gi_lc_music_on_hold=0"},
        {"--df-line=3", "gi_default_line=3"},
        {"--user-type=3", "gi_user_type=3"},
        {"--reg-mode=3", "gi_reg_mode=3"},
        {"--exp-mode=3", "gi_exp_mode=3"},
        {"--ox518-crypt-type=3", "gi_ox518_crypt_t=3"},
        {"--ox518-crypt-dep=3", "gi_ox518_crypt_l=3"},
        {"--dial-on-hold=0", "gi_dial_on_hold=0"},
        {"--auto-idle=3", "gi_auto_idle=3"},
        {"--cid-fw-mode=3", "gi_cid_fw_mode=3"},
        {"--auth-mode=0", "gi_auth_mode=0"},
    });
}

TEST_F(CommandLine, TheLaterOptionWinsAndBadOnesAreSkipped) {
    expect_changes({
        {"-u 1 --u1=2", "dial_digits1=2"},
        {"--u1=2 -u 1", "dial_digits1=1"},
        {"--agent=", "agent="},
        {"--agent=box", "agent=box gi_user_agent=1"},
        {"-z stray --bogus --t38 -s", "gi_t38=1"},
    });
}

TEST_F(CommandLine, SecretsStayNeitherInTheArgumentsNorInTheLog) {
    changes("-p hush -phush --p1=hush --p2 hush --p3=hush --p4=hush --relay-passwd=hush --rc4-key hush");
    EXPECT_THAT(words, testing::Each(testing::Not(testing::HasSubstr("ush"))));
    changes("--pasword=hush");
    EXPECT_TRUE(log.contains("--pasword"));
    EXPECT_FALSE(log.contains("hush"));
}

}  // namespace
}  // namespace qnz::test
