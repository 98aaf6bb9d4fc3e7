/*
 * Checks how a phone gets its groups, accounts, numbers and lines, either from command-line
 * options or from a store of keys. Each round resets the process-wide settings, loads the store,
 * makes a new app and parses the options, in that order, and only then configures the phone. The
 * result is flattened into short texts, so that a table of cases can hold input and outcome side
 * by side.
 */
#include "phone/config.h"

#include <gmock/gmock.h>
#include <sys/socket.h>

#include "core/settings.h"
#include "core/syscfg.h"
#include "core/text.h"
#include "phone/app.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace qnz::test {
namespace {

using ::testing::ElementsAre;
using texts = std::vector<std::string>;

// The bar goes before each field but the first, which is told by its address and not by its
// content. Empty and equal fields therefore keep their places: a, an empty text and b give "a||b".
std::string joined(const texts& fields) {
    std::string text;
    for (const std::string& field : fields) text += (&field == fields.data() ? "" : "|") + field;
    return text;
}

// "server|proxy|domain|outbound proxy"
template <class Record>
std::string servers_of(const Record& record) {
    return joined({record.s_server, record.s_proxy, record.s_home_domain, record.s_outbound_proxy});
}

std::string services_of(const alias& acc) {
    return format("expires %d, subscription %d, waiting %d, forward %d:%s", acc.i_expires, acc.i_sub_expires,
                  acc.i_call_wait, acc.i_forward_type, acc.s_forward_number.c_str());
}

// "id|digits|name|login|password"
texts numbers_of(const alias& acc) {
    texts numbers;
    for (const contact& num : acc.contacts) {
        numbers.push_back(joined(
            {std::to_string(num.i_id), num.s_dial_digits, num.s_display_name, num.s_login, num.s_password}));
    }
    return numbers;
}

// "id|gateway|ui|own path|fax"
texts lines_of(const group& grp) {
    texts lines;
    for (const line& ln : grp.lines) {
        lines.push_back(joined({std::to_string(ln.id), ln.mg_addr, ln.ui_addr.value_or("console"),
                                ln.ui_cli_path, ln.t38 ? "t38" : "-"}));
    }
    return lines;
}

struct Configuration : ::testing::Test {
    // The settings are process-wide and outlive the fixture, so the last values are cleared before
    // another test starts.
    ~Configuration() override { reset(""); }

    // Runs once per case in many tests. Clearing the log ties each message to its own case.
    // References got from ph(), first_group() or account() die with the old app and must be
    // fetched again.
    void reset(const std::string& store) {
        settings_reset();
        log.clear();
        EXPECT_EQ(syscfg_parse(store, "test"), 0);
        ap = std::make_unique<app>();
    }

    cmd_config parse(const std::string& options) {
        texts words{"qnzsip"};
        for (std::string_view rest = options; !rest.empty();) words.emplace_back(next_word(rest));
        // The pointers are taken only once words is complete, since a growing vector moves its
        // strings. The closing null is not counted in argc, as in main.
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        cmd_config config;
        parse_cmd(static_cast<int>(words.size()), argv.data(), config);
        return config;
    }

    phone& ph() { return ap->phone; }
    // Dereferenced without a check, here and in account(), so a test must first assert that
    // configuring succeeded.
    group& first_group() { return *klist_first(ph().groups); }
    alias& account() { return *klist_first(first_group().aliases); }

    log_capture log;
    std::unique_ptr<app> ap;
};

struct FromOptions : Configuration {
    int configure(const std::string& options, const std::string& store = "") {
        reset(store);
        return phone_set_config(ph(), parse(options));
    }

    int configure_console(const std::string& options, const std::string& store = "") {
        return configure("--no-ui --mg gw " + options, store);
    }

    // Leaves a socket file behind.
    void make_sockets(const texts& names) {
        for (const std::string& name : names) {
            // The descriptor is closed at the end of each round, but a bound name stays in the
            // directory until it is unlinked.
            const unique_fd sock(socket(AF_UNIX, SOCK_DGRAM, 0));
            const sock_address address = sock_address::unix_path(dir.path(name));
            ASSERT_EQ(bind(sock.get(), address.get(), address.len), 0);
        }
    }

    int configure_lines(const std::string& mg, const std::string& ui) {
        return configure("-s a -u 1 --t38 --mg " + dir.path(mg) + " --ui " + dir.path(ui));
    }

    std::string line_at(int index, const std::string& mg, const std::string& ui, const char* fax) {
        return joined(
            {std::to_string(index + 1), dir.path(mg), dir.path(ui), format("/tmp/.zrkui_cli%d", index), fax});
    }

    temp_dir dir;
};

// A lone server also serves as proxy, and a lone proxy as server. The domain is the server without
// its port, so a:5070 gives a. The outbound proxy stays empty unless given.
TEST_F(FromOptions, ServerProxyAndDomainStandInForEachOther) {
    const std::pair<const char*, const char*> cases[] = {
        {"-s a:5070", "a:5070|a:5070|a|"},
        {"--proxy p:5080", "p:5080|p:5080|p|"},
        {"-s a --proxy p --domain d --obdproxy o", "a|p|d|o"},
        {"-s a --p2p", "a|a|a|"},
    };
    for (const auto& [options, servers] : cases) {
        ASSERT_EQ(configure_console(std::string("-u 1 ") + options), 0) << options;
        EXPECT_EQ(servers_of(ph()), servers);
        EXPECT_EQ(servers_of(account()), servers);
        EXPECT_NE(gi_p2p, P2P_WITHOUT_SERVER);
    }
}

// Zero is treated differently by the two times: -e 0 is kept as 0, while a subscription expiry of
// 0 falls back to 3600.
TEST_F(FromOptions, ServicesHaveDefaults) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "expires 300, subscription 3600, waiting 1, forward 0:"},
        {" -e 0 --subscribe-expiry 0", "expires 0, subscription 3600, waiting 1, forward 0:"},
        {" -e 60 --subscribe-expiry 90 --nowait -t 2 -f 300",
         "expires 60, subscription 90, waiting 0, forward 2:300"},
    };
    for (const auto& [options, services] : cases) {
        ASSERT_EQ(configure_console(std::string("-s a -u 1") + options), 0) << options;
        EXPECT_EQ(services_of(account()), services);
    }
}

TEST_F(FromOptions, TheOwnSideIsTakenAsGiven) {
    ASSERT_EQ(configure_console("-s a -u 1 --agent box/2 -x stun --portfwd gw:1 --lport 5062 --mwi 1"), 0);
    EXPECT_EQ(joined({ph().s_user_agent, ph().s_stun_server, ph().s_public_addr}), "BOX/2|stun|gw:1");
    EXPECT_TRUE(gi_is_stun && ph().i_public_fixed && ph().i_mwi);
    EXPECT_EQ(ph().i_local_port, 5062);
}

// An id is the option's number less one, so --u2 gives id 1 and --u4 id 3. A login without digits,
// as in --l1, makes no number, and the current contact is the first number that exists.
TEST_F(FromOptions, NumbersKeepTheirPlacesAcrossGaps) {
    ASSERT_EQ(configure_console("-s a --l1 unused --u2 22 --n2 Two --l2 login --p2 word --u4 44"), 0);
    EXPECT_THAT(numbers_of(account()), ElementsAre("1|22|Two|login|word", "3|44|||"));
    EXPECT_EQ(account().cur_contact->s_dial_digits, "22");
}

// The address in the store stands in for server, domain and number. The second round has an empty
// store, so --gateway falls back to loopback.
TEST_F(FromOptions, PointToPointNeedsNeitherServerNorNumber) {
    ASSERT_EQ(configure_console("--p2p", "@eth0_ip=192.0.2.5\n"), 0);
    EXPECT_EQ(servers_of(account()), "192.0.2.5|192.0.2.5|192.0.2.5|");
    EXPECT_THAT(numbers_of(account()), ElementsAre("0|192.0.2.5|P2P||"));
    EXPECT_EQ(gi_p2p, P2P_WITHOUT_SERVER);
    EXPECT_TRUE(gi_no_keepalive);

    ASSERT_EQ(configure_console("--gateway"), 0);
    EXPECT_EQ(ph().s_server, "127.0.0.1");
}

TEST_F(FromOptions, WhatIsMissingIsNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {"--no-ui --mg gw -u 1", "server not set!"},
        {"--no-ui --mg gw -s a", "no dial digits!"},
        {"--no-ui -s a -u 1", "no mg error!"},
    };
    for (const auto& [options, complaint] : cases) {
        EXPECT_EQ(configure(options), -1) << options;
        EXPECT_TRUE(log.contains(complaint)) << options;
    }
}

TEST_F(FromOptions, WithoutAUiProcessThereIsOneLineWithoutFax) {
    ASSERT_EQ(configure_console("-s a -u 1 --t38"), 0);
    EXPECT_THAT(lines_of(first_group()), ElementsAre("0|gw|console|/tmp/.zrkui_cli0|-"));
}

TEST_F(FromOptions, ALineIsMadeForEachIndexWithBothSockets) {
    // Index 3 fails because its ui is a plain file, and index 4 gets no line either, although both
    // of its sockets exist. The list runs from the last index back to the first, and --t38 reaches
    // only indexes 0 and 1.
    make_sockets({"mg0", "ui0", "mg1", "ui1", "mg2", "ui2", "mg3", "mg4", "ui4"});
    dir.write("ui3", "a file is no socket");
    ASSERT_EQ(configure_lines("mg%d", "ui%d"), 0);
    EXPECT_THAT(lines_of(first_group()),
                ElementsAre(line_at(2, "mg2", "ui2", "-"), line_at(1, "mg1", "ui1", "t38"),
                            line_at(0, "mg0", "ui0", "t38")));
    EXPECT_EQ(ph().line_count, 3);

    // Without a %d in the gateway path only one line is made, at index 0, although ui1 and ui2
    // exist too.
    ASSERT_EQ(configure_lines("mg1", "ui%d"), 0);
    EXPECT_THAT(lines_of(first_group()), ElementsAre(line_at(0, "mg1", "ui0", "t38")));
}

// Each %d is replaced by the index and the other percent signs stay, so %s%n%d-%d becomes %s%n0-0
// at index 0.
TEST_F(FromOptions, APathIsNeverAFormat) {
    make_sockets({"%s%n0-0", "ui%x"});
    ASSERT_EQ(configure_lines("%s%n%d-%d", "ui%x"), 0);
    EXPECT_THAT(lines_of(first_group()), ElementsAre(line_at(0, "%s%n0-0", "ui%x", "t38")));
}

// The statement runs in a child process whose stderr is matched. The capture is taken off first,
// because a message held by it would not show up there.
TEST_F(FromOptions, NoLineAtAllEndsTheProcess) {
    EXPECT_EXIT((log_use(nullptr), configure_lines("mg%d", "ui%d")), ::testing::ExitedWithCode(255),
                "no line created!");
}

// With an outbound proxy given, a server name such as nowhere does not matter. The own address is
// the local one used towards the server, with the --lport port or 5060, unless --portfwd has fixed
// it.
TEST_F(FromOptions, TheServerAddressIsTheOutboundProxysAndDecidesTheOwnOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"-s 127.0.0.3", "127.0.0.3:5060|127.0.0.1:5060"},
        {"-s nowhere --obdproxy 127.0.0.4:5080 --lport 5062", "127.0.0.4:5080|127.0.0.1:5062"},
        {"-s 127.0.0.3:5070 --portfwd gw", "127.0.0.3:5070|gw"},
    };
    for (const auto& [options, addresses] : cases) {
        ASSERT_EQ(configure_console(std::string("-u 1 ") + options), 0);
        ASSERT_EQ(phone_set_addr(ph(), ap->resolver), 0);
        EXPECT_EQ(joined({endpoint_text(ph().server_addr), ph().s_public_addr}), addresses);
    }
}

struct FromKeys : Configuration {
    // The keys are separated by blanks, and "#5" is short for "SIP_CONTACT5".
    int configure(const std::string& keys, const std::string& options = "--syscfg") {
        std::string store;
        for (char ch : keys) store += ch == '#' ? "SIP_CONTACT" : std::string(1, ch == ' ' ? '\n' : ch);
        reset(store);
        // The returned record is dropped. Options reach this path only through the process-wide
        // settings that parsing changes, so this must come after reset and before the phone is
        // configured.
        parse(options);
        return phone_set_config_from_syscfg(ph());
    }

    // Account 5 gets just a group and digits; the caller's keys add the rest. A failed assertion
    // leaves only this function, so callers that go on to account() wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void configure_account(const std::string& keys, const std::string& options = "--syscfg") {
        ASSERT_EQ(configure("SIP_GROUP_NUM=1 #5_GROUP=0 #5_DIAL_DIGITS=1 " + keys, options), 0) << keys;
        ASSERT_EQ(ph().groups.count(), 1) << keys;
    }

    // "line ids/account ids" of each group.
    texts groups() {
        texts all;
        for (const group& grp : ph().groups) {
            std::string text;
            for (const line& ln : grp.lines) text += format("%d ", ln.id);
            text += "/";
            for (const alias& acc : grp.aliases) text += format(" %d", acc.i_id);
            all.push_back(text);
        }
        return all;
    }
};

// An own server or proxy keeps the phone's out: with a:2 as own server, the proxy is a:2 and not
// p. In the second case the empty key counts as none, so r and p are taken over, but the domain is
// made from r and not from the phone's d.
TEST_F(FromKeys, AnAccountTakesThePhonesServersOnlyWhenItHasNone) {
    const std::pair<const char*, const char*> cases[] = {
        {"SIP_REGISTRAR=r:1", "r:1|r:1|r|"},
        {"SIP_REGISTRAR=r SIP_PROXY=p SIP_HOME_DOMAIN=d #5_SERVER=", "r|p|r|"},
        {"SIP_REGISTRAR=r SIP_PROXY=p #5_SERVER=a:2", "a:2|a:2|a|"},
        {"SIP_REGISTRAR=r #5_PROXY=q", "q|q|q|"},
        {"#5_SERVER=a #5_PROXY=q #5_HOME_DOMAIN=e #5_OUTBOUND_PROXY=o", "a|q|e|o"},
    };
    for (const auto& [keys, servers] : cases) {
        ASSERT_NO_FATAL_FAILURE(configure_account(keys));
        EXPECT_EQ(servers_of(account()), servers) << keys;
    }
}

// An empty expiry gives the default 300, but an empty call-wait key gives 0 where a missing one
// gives 1.
TEST_F(FromKeys, AnEmptyValueIsNotAlwaysAMissingOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "expires 300, subscription 3600, waiting 1, forward 0:"},
        {"#5_EXPIRED= #5_SUBSCRIBE_EXPIRED=0 #5_CALL_WAIT=",
         "expires 300, subscription 3600, waiting 0, forward 0:"},
        {"#5_EXPIRED=0 #5_SUBSCRIBE_EXPIRED=90 #5_FORWARD_TYPE=3 #5_FORWARD_NUMBER=300",
         "expires 0, subscription 90, waiting 1, forward 3:300"},
    };
    for (const auto& [keys, services] : cases) {
        ASSERT_NO_FATAL_FAILURE(configure_account(std::string("SIP_PROXY=p ") + keys));
        EXPECT_EQ(services_of(account()), services) << keys;
    }
}

// A payload type of 90 is raised to 96, the lowest dynamic one in RTP. STUN needs a server and a
// traversal key that is missing, empty or exactly STUN; lower case turns it off.
TEST_F(FromKeys, FeatureKeysSetTheirSettings) {
    const struct {
        const char* keys;
        // A reference, so the comparison reads what configure_account has just set and not a copy
        // made with the table.
        const int& setting;
        int value;
    } cases[] = {
        {"SIP_OUTBAND_DTMF_TYPE=2", gi_outband_dtmf_type, 2},
        {"SIP_OUTBAND_DTMF_TYPE=2 INBAND_DTMF=1", gi_outband_dtmf_type, 0},
        {"", gi_dtmf_pt, 101},
        {"DTMF_PAYLOAD_TYPE=90", gi_dtmf_pt, 96},
        {"DTMF_PAYLOAD_TYPE=97", gi_dtmf_pt, 97},
        {"POUND_KEY_AS_DIGIT=1", gi_pound_key_as_digit, 1},
        {"SIP_P2P_ENABLE=1", gi_p2p, P2P_WITH_SERVER},
        {"SIP_P2P_ENABLE=2", gi_p2p, P2P_OFF},
        {"SIP_VIRTUAL_RB_TONE=1", gi_virtual_rb_tone, 1},
        {"SIP_STUN_SERVER=s", gi_is_stun, 1},
        {"SIP_STUN_SERVER=s SIP_NAT_TRAVERSAL=", gi_is_stun, 1},
        {"SIP_STUN_SERVER=s SIP_NAT_TRAVERSAL=STUN", gi_is_stun, 1},
        {"SIP_STUN_SERVER=s SIP_NAT_TRAVERSAL=stun", gi_is_stun, 0},
        {"SIP_NAT_TRAVERSAL=STUN", gi_is_stun, 0},
    };
    for (const auto& [keys, setting, value] : cases) {
        configure_account(std::string("SIP_PROXY=p ") + keys);
        EXPECT_EQ(setting, value) << keys;
    }
}

TEST_F(FromKeys, TheVendorNamesTheAgentOnlyOnRequest) {
    configure_account("SIP_PROXY=p VENID=box");
    EXPECT_EQ(ph().s_user_agent, "");
    configure_account("SIP_PROXY=p VENID=box", "--syscfg --agent 1");
    EXPECT_EQ(ph().s_user_agent, "BOX");
}

// The first number's keys have no suffix, so suffix 2 gives id 1. Empty digits leave the first
// place without a number even though its login is set.
TEST_F(FromKeys, NumbersKeepTheirPlacesAcrossGaps) {
    ASSERT_EQ(configure("SIP_GROUP_NUM=1 SIP_PROXY=p #0_GROUP=0 #0_DIAL_DIGITS= #0_LOGIN=unused "
                        "#0_DIAL_DIGITS_2=22 #0_DISPLAY_NAME_2=Two #0_LOGIN_2=login #0_PASSWD_2=word "
                        "#0_DIAL_DIGITS_4=44"),
              0);
    EXPECT_THAT(numbers_of(account()), ElementsAre("1|22|Two|login|word", "3|44|||"));
    EXPECT_EQ(account().cur_contact->s_dial_digits, "22");
}

TEST_F(FromKeys, GroupsNeedALineAndASoundAccount) {
    // Gives a complete account. A key appended later replaces the one set here, as when
    // #0_DIAL_DIGITS= empties the digits and rules account 0 out.
    auto account_in = [](int id, int grp) {
        return format(" #%d_GROUP=%d #%d_DIAL_DIGITS=1 #%d_SERVER=a", id, grp, id, id);
    };
    const std::pair<std::string, texts> cases[] = {
        {account_in(0, 0) + account_in(1, 1), {"2 / 1", "1 / 0"}},
        {account_in(3, 1) + account_in(19, 1) + account_in(20, 1), {"2 / 3 19"}},
        {account_in(0, 0) + account_in(1, 1) + " SIP_LINE1_GROUP=0 SIP_LINE2_GROUP=0", {"1 2 3 / 0"}},
        {account_in(0, 0) + account_in(1, 1) + " SIP_LINE0_GROUP=-1", {}},
        {account_in(0, 2) + account_in(1, -1), {}},
        {account_in(0, 0) + " #0_DISABLE=1" + account_in(1, 0) + " #1_DISABLE=0", {"1 / 1"}},
        {account_in(0, 0) + " #0_DIAL_DIGITS=" + account_in(1, 0) + " #1_SERVER=" + account_in(2, 0),
         {"1 / 2"}},
    };
    for (const auto& [keys, expected] : cases) {
        ASSERT_EQ(configure("SIP_GROUP_NUM=2" + keys), 0) << keys;
        EXPECT_EQ(groups(), expected) << keys;
    }
}

// An empty ui key counts as missing, so the third line gets /tmp/.zrkui2.
TEST_F(FromKeys, LinesHaveDefaultAddressesAndFaxOnTheFirstTwo) {
    ASSERT_NO_FATAL_FAILURE(
        configure_account("SIP_PROXY=p SIP_LINE1_GROUP=0 SIP_LINE1_MG=m SIP_LINE1_UI=u SIP_LINE1_UI_CLI=c "
                          "SIP_LINE2_GROUP=0 SIP_LINE2_UI=",
                          "--syscfg --t38"));
    EXPECT_THAT(lines_of(first_group()),
                ElementsAre("1|/tmp/mg0|/tmp/.zrkui0|/tmp/.zrkui_cli0|t38", "2|m|u|c|t38",
                            "3|/tmp/mg2|/tmp/.zrkui2|/tmp/.zrkui_cli2|-"));
}

// Point-to-point works without an account, so the group count is what makes these cases fail.
TEST_F(FromKeys, AGroupCountBelowOneIsAnError) {
    const std::pair<const char*, const char*> cases[] = {
        {"SIP_P2P_ENABLE=1", "group num not set!"},
        {"SIP_P2P_ENABLE=1 SIP_GROUP_NUM=0", "SIP_GROUP_NUM=0"},
        {"SIP_P2P_ENABLE=1 SIP_GROUP_NUM=-3", "SIP_GROUP_NUM=-3"},
    };
    for (const auto& [keys, complaint] : cases) {
        EXPECT_EQ(configure(keys), -1) << keys;
        EXPECT_TRUE(log.contains(complaint)) << keys;
    }
}

// The key asks for the mode with a server, but with no account found the other mode results. The
// account made has times of 0, not the usual 300 and 3600.
TEST_F(FromKeys, PointToPointWithoutAnAccountMakesOne) {
    ASSERT_EQ(configure("SIP_GROUP_NUM=2 SIP_P2P_ENABLE=1 @eth0_ip=192.0.2.5"), 0);
    ASSERT_THAT(groups(), ElementsAre("1 / 0"));
    EXPECT_EQ(servers_of(account()), "192.0.2.5|192.0.2.5|192.0.2.5|");
    EXPECT_THAT(numbers_of(account()), ElementsAre("0|192.0.2.5|P2P||"));
    EXPECT_EQ(services_of(account()), "expires 0, subscription 0, waiting 0, forward 0:");
    EXPECT_EQ(gi_p2p, P2P_WITHOUT_SERVER);
}

TEST_F(FromKeys, TheEnvironmentReplacesTheStoreExceptForTheOwnAddress) {
    setenv("SIP_GROUP_NUM", "1", 1);
    // The store's group count of 0 would be an error, so success shows that the environment's 1
    // was used.
    const int result = configure("SIP_GROUP_NUM=0 @eth0_ip=192.0.2.5", "--envcfg --p2p");
    // Removed before the assertion, which could leave the test at once and pass the variable on to
    // later ones.
    unsetenv("SIP_GROUP_NUM");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(account().s_server, "192.0.2.5");
}

}  // namespace
}  // namespace qnz::test
