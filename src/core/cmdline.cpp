#include "core/cmdline.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr int FIRST_DYNAMIC_PAYLOAD_TYPE = 96;
constexpr int DEFAULT_DTMF_PAYLOAD_TYPE = 101;
constexpr int DEFAULT_RETRY_SECONDS = 10;

enum argument_kind { NONE, VALUE, SECRET };

struct cmd_option {
    const char* name;
    argument_kind argument;
    void (*apply)(cmd_config& config, const char* arg);
};

template <auto& Setting, auto Value>
void set(cmd_config&, const char*) {
    Setting = Value;
}

template <int& Setting>
void number(cmd_config&, const char* arg) {
    Setting = to_int(arg);
}

template <int& Setting>
void any_base_number(cmd_config&, const char* arg) {
    Setting = static_cast<int>(to_uint(arg));
}

template <auto Field>
void text(cmd_config& config, const char* arg) {
    config.*Field = arg;
}

template <auto Field, size_t Index>
void account(cmd_config& config, const char* arg) {
    std::get<Index>(config.*Field) = arg;
}

void set_new_ui(cmd_config&, const char*) {
    gi_old_ui = UI_DIALECT_NEWUI;
    LOG_RED("New UI");
}

void set_dtmf_payload_type(cmd_config&, const char* arg) {
    const int type = to_int(arg);
    gi_dtmf_pt = type < FIRST_DYNAMIC_PAYLOAD_TYPE ? DEFAULT_DTMF_PAYLOAD_TYPE : type;
}

void set_pmode(cmd_config&, const char* arg) {
    gi_pmode = to_int(arg);
    if (gi_pmode == 1) gi_reg_send_star = 1;
}

void set_agent(cmd_config& config, const char* arg) {
    config.agent = arg;
    if (*arg) gi_user_agent = 1;
}

void set_retry_interval(cmd_config&, const char* arg) {
    const int seconds = to_int(arg);
    gi_register_retry_interval = seconds < 1 ? DEFAULT_RETRY_SECONDS : seconds;
}

void set_gateway(cmd_config&, const char*) {
    gi_gateway = 1;
    gi_p2p = P2P_WITH_SERVER;
}

constexpr cmd_option SHORT_OPTIONS[] = {
    {"s", VALUE, text<&cmd_config::server>},
    {"x", VALUE, text<&cmd_config::stun_server>},
    {"u", VALUE, account<&cmd_config::dial_digits, 0>},
    {"n", VALUE, account<&cmd_config::display_name, 0>},
    {"l", VALUE, account<&cmd_config::user_name, 0>},
    {"p", SECRET, account<&cmd_config::password, 0>},
    {"f", VALUE, text<&cmd_config::forward>},
    {"t", VALUE, text<&cmd_config::forward_type>},
    {"e", VALUE, text<&cmd_config::expires>},
    {"r", VALUE, any_base_number<gi_disable_route_field>},
};

// The order decides which option an abbreviation stands for.
constexpr cmd_option LONG_OPTIONS[] = {
    {"ui", VALUE, text<&cmd_config::ui>},
    {"mg", VALUE, text<&cmd_config::mg>},
    {"oldui", NONE, set<gi_old_ui, UI_DIALECT_OLDUI>},
    {"lport", VALUE, text<&cmd_config::lport>},
    {"envcfg", NONE, set<gi_syscfg_type, SYSCFG_TYPE_ENV>},
    {"syscfg", NONE, set<gi_syscfg_type, SYSCFG_TYPE_SYSCFG>},
    {"proxy", VALUE, text<&cmd_config::proxy>},
    {"domain", VALUE, text<&cmd_config::domain>},
    {"newui", NONE, set_new_ui},
    {"dtmf", VALUE, set_dtmf_payload_type},
    {"nowait", NONE, set<gi_is_waiting, 0>},
    {"obdproxy", VALUE, text<&cmd_config::obdproxy>},
    {"spam", NONE, set<gi_spam_filter, 1>},
    {"mwi", VALUE, text<&cmd_config::mwi>},
    {"mode", VALUE, number<gi_omode>},
    {"obddtmf", VALUE, number<gi_outband_dtmf_type>},
    {"portfwd", VALUE, text<&cmd_config::portfwd>},
    {"pkey", NONE, set<gi_pound_key_as_digit, 1>},
    {"noalive", NONE, set<gi_no_keepalive, 1>},
    {"ptime", VALUE, number<gi_ptime>},
    {"pmode", VALUE, set_pmode},
    {"agent", VALUE, set_agent},
    {"tos", VALUE, any_base_number<gi_tos>},
    {"relay-server", VALUE, text<&cmd_config::relay_server>},
    {"relay-port", VALUE, [](cmd_config& config, const char* arg) { config.relay_port = to_int(arg); }},
    {"relay-user", VALUE, text<&cmd_config::relay_user>},
    {"relay-passwd", SECRET, text<&cmd_config::relay_passwd>},
    {"relay-encrypt", NONE, [](cmd_config& config, const char*) { config.relay_encrypt = 1; }},
    {"retrieve-disable", NONE, [](cmd_config&, const char*) {}},
    {"update-systime", NONE, set<gi_update_system_time, 1>},
    {"rereg-inval", VALUE, set_retry_interval},
    {"p2p", NONE, set<gi_p2p, 1>},
    {"vrb", NONE, set<gi_virtual_rb_tone, 1>},
    {"rc4-crypt", NONE, set<gi_rc4_crypt, 1>},
    {"rc4-key", SECRET, [](cmd_config&, const char* arg) { gs_rc4_key = arg; }},
    {"no-ui", NONE, set<gi_no_ui, 1>},
    {"backup_svr", NONE, set<gi_backup_svr, 1>},
    {"ignore_contact", NONE, set<gi_ignore_contact, 1>},
    {"fast-crypt", NONE, set<gi_fast_crypt, 1>},
    {"mul-svr", NONE, set<gi_mul_svr, 1>},
    {"t38", NONE, set<gi_t38, 1>},
    {"subscribe-expiry", VALUE, text<&cmd_config::subscribe_expiry>},
    {"dnssrv-enable", NONE, set<gi_srv, 1>},
    {"music-on-hold", VALUE, number<gi_lc_music_on_hold>},
    {"dispatch", NONE, set<gi_dispatch, 1>},
    {"reg_409_ignore", NONE, set<gi_ignore_reg_409, 1>},
    {"u1", VALUE, account<&cmd_config::dial_digits, 0>},
    {"u2", VALUE, account<&cmd_config::dial_digits, 1>},
    {"u3", VALUE, account<&cmd_config::dial_digits, 2>},
    {"u4", VALUE, account<&cmd_config::dial_digits, 3>},
    {"l1", VALUE, account<&cmd_config::user_name, 0>},
    {"l2", VALUE, account<&cmd_config::user_name, 1>},
    {"l3", VALUE, account<&cmd_config::user_name, 2>},
    {"l4", VALUE, account<&cmd_config::user_name, 3>},
    {"p1", SECRET, account<&cmd_config::password, 0>},
    {"p2", SECRET, account<&cmd_config::password, 1>},
    {"p3", SECRET, account<&cmd_config::password, 2>},
    {"p4", SECRET, account<&cmd_config::password, 3>},
    {"n1", VALUE, account<&cmd_config::display_name, 0>},
    {"n2", VALUE, account<&cmd_config::display_name, 1>},
    {"n3", VALUE, account<&cmd_config::display_name, 2>},
    {"n4", VALUE, account<&cmd_config::display_name, 3>},
    {"mul-num", NONE, set<gi_mul_num, 1>},
    {"alias-codec", NONE, set<gi_alias_codec, 1>},
    {"pending-lbc", NONE, set<gi_pending_lbc, 1>},
    {"df-line", VALUE, number<gi_default_line>},
    {"user-type", VALUE, number<gi_user_type>},
    {"login-logout", NONE, set<gi_login_logout, 1>},
    {"reg-mode", VALUE, number<gi_reg_mode>},
    {"exp-mode", VALUE, number<gi_exp_mode>},
    {"link-test", NONE, set<gi_link_test, 1>},
    {"ox518-crypt", NONE, set<gi_ox518_crypt, 1>},
    {"ox518-crypt-type", VALUE, number<gi_ox518_crypt_t>},
    {"ox518-crypt-dep", VALUE, number<gi_ox518_crypt_l>},
    {"vos-crypt", NONE, set<gi_vos_crypt, 1>},
    {"qeb-crypt", NONE, set<gi_qeb_crypt, 1>},
    {"dial-on-hold", VALUE, number<gi_dial_on_hold>},
    {"early-media", NONE, set<gi_early_media, 1>},
    {"r4x-crypt", NONE, set<gi_r4x_crypt, 1>},
    {"auto-idle", VALUE, number<gi_auto_idle>},
    {"cid-fw-mode", VALUE, number<gi_cid_fw_mode>},
    {"gateway", NONE, set_gateway},
    {"auth-mode", VALUE, number<gi_auth_mode>},
    {"yiq-crypt", NONE, set<gi_yiq_crypt, 1>},
};

std::string getopt_letters() {
    std::string letters;
    for (const cmd_option& row : SHORT_OPTIONS) letters.append(row.name).append(":");
    return letters;
}

std::vector<option> getopt_table() {
    std::vector<option> table;
    for (const cmd_option& row : LONG_OPTIONS) {
        table.push_back({row.name, row.argument == NONE ? no_argument : required_argument, nullptr, 0});
    }
    table.push_back({});
    return table;
}

const cmd_option* find_option(int letter, int long_index) {
    if (letter == 0) return &LONG_OPTIONS[long_index];
    for (const cmd_option& row : SHORT_OPTIONS) {
        if (row.name[0] == letter) return &row;
    }
    return nullptr;
}

// In place of getopt's own complaint, which would print the value of a mistyped password option.
void log_skipped_option(char** argv) {
    const std::string name = optopt ? format("-%c", optopt) : std::string(text_before(argv[optind - 1], '='));
    LOG("option %s skipped", name.c_str());
}

}  // namespace

int parse_cmd(int argc, char** argv, cmd_config& config) {
    const std::string letters = getopt_letters();
    const std::vector<option> table = getopt_table();
    optind = 0;  // makes getopt forget an earlier command line
    opterr = 0;
    int index = 0;
    for (int letter; (letter = getopt_long(argc, argv, letters.c_str(), table.data(), &index)) != -1;) {
        if (letter == ':') return -1;
        const cmd_option* row = find_option(letter, index);
        if (!row) {
            log_skipped_option(argv);
            continue;
        }
        row->apply(config, optarg);
        if (row->argument == SECRET) std::fill_n(optarg, std::strlen(optarg), '\0');
    }
    return 0;
}

}  // namespace qnz
