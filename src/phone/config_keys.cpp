// The phone as the configuration keys describe it: any number of groups and lines, up to 20 accounts.
#include <vector>

#include "core/log.h"
#include "core/settings.h"
#include "core/syscfg.h"
#include "core/text.h"
#include "phone/config.h"
#include "phone/config_parts.h"
#include "phone/phone.h"

namespace qnz {
namespace {

constexpr int MAX_ACCOUNTS = 20;
constexpr int FIRST_DYNAMIC_PAYLOAD = 96;
constexpr const char* NUMBER_SUFFIXES[] = {"", "_2", "_3", "_4"};

using group_table = std::vector<std::unique_ptr<group>>;

// Empty when the key is absent.
std::string_view text_key(std::string_view key) {
    return view_of(getcfg(key));
}

// These two leave the setting alone when the key is absent or empty.
void take_text(std::string_view key, std::string& setting) {
    if (const std::string_view value = text_key(key); !value.empty()) setting = value;
}

void take_number(std::string_view key, int& setting) {
    if (const std::string_view value = text_key(key); !value.empty()) setting = to_int(value);
}

// An empty value counts as 0.
bool take_number_if_present(std::string_view key, int& setting) {
    const char* value = getcfg(key);
    if (value) setting = to_int(value);
    return value != nullptr;
}

void read_features(phone& ph) {
    if (text_key("INBAND_DTMF") != "1") take_number_if_present("SIP_OUTBAND_DTMF_TYPE", gi_outband_dtmf_type);
    if (take_number_if_present("DTMF_PAYLOAD_TYPE", gi_dtmf_pt)) {
        gi_dtmf_pt = std::max(gi_dtmf_pt, FIRST_DYNAMIC_PAYLOAD);
    }
    take_number_if_present("SIP_MWI", ph.i_mwi);
    take_number_if_present("POUND_KEY_AS_DIGIT", gi_pound_key_as_digit);
    if (text_key("SIP_P2P_ENABLE") == "1") gi_p2p = P2P_WITH_SERVER;
    if (text_key("SIP_VIRTUAL_RB_TONE") == "1") gi_virtual_rb_tone = 1;
    if (const char* vendor = getcfg("VENID"); vendor && gi_user_agent) {
        ph.s_user_agent = to_upper(vendor);
        LOG("user agent: %s", ph.s_user_agent.c_str());
    }
}

void read_addresses(phone& ph) {
    take_text("SIP_REGISTRAR", ph.s_server);
    take_text("SIP_PROXY", ph.s_proxy);
    take_text("SIP_HOME_DOMAIN", ph.s_home_domain);
    complete_servers(ph.s_server, ph.s_proxy, ph.s_home_domain);

    const std::string_view traversal = text_key("SIP_NAT_TRAVERSAL");
    if (traversal.empty() || traversal == "STUN") take_text("SIP_STUN_SERVER", ph.s_stun_server);
    gi_is_stun = !ph.s_stun_server.empty();

    take_text("SIP_PORTFWD_GW", ph.s_public_addr);
    ph.i_public_fixed = !ph.s_public_addr.empty();
    take_number("SIP_LOCAL_PORT", ph.i_local_port);
    LOG("SIP_LOCAL_IP:%s SIP_LOCAL_PORT:%d", ph.s_public_addr.c_str(), ph.i_local_port);
}

group_table make_groups(phone& ph) {
    const std::string_view text = text_key("SIP_GROUP_NUM");
    const int count = to_int(text);
    if (text.empty()) {
        LOG("group num not set!");
    } else if (count < 1) {
        LOG("SIP_GROUP_NUM=%.*s: at least one group is needed!", SV_ARG(text));
    }
    group_table groups;
    for (int i = 0; i < count; ++i) groups.push_back(std::make_unique<group>(ph));
    return groups;
}

// Null when the index names no group.
group* chosen_group(const group_table& groups, const std::string& key, int index) {
    take_number(key, index);
    LOG("%s=%s", key.c_str(), or_empty(getcfg(key)));
    return index >= 0 && static_cast<size_t>(index) < groups.size() ? groups[index].get() : nullptr;
}

void read_lines(const group_table& groups) {
    for (int i = 0;; ++i) {
        const std::string prefix = format("SIP_LINE%d_", i);
        group* grp = chosen_group(groups, prefix + "GROUP", i);
        if (!grp) return;
        line& ln = klist_push_back(grp->lines, make_line(*grp, i));
        take_text(prefix + "MG", ln.mg_addr);
        if (const std::string_view ui = text_key(prefix + "UI"); !ui.empty()) ln.ui_addr = ui;
        take_text(prefix + "UI_CLI", ln.ui_cli_path);
        LOG("line ui cli%d:%s", i, ln.ui_cli_path.c_str());
    }
}

int read_numbers(alias& acc, const std::string& prefix) {
    for (int id = 0; id < std::ssize(NUMBER_SUFFIXES); ++id) {
        auto value = [&](const char* name) { return text_key(prefix + name + NUMBER_SUFFIXES[id]); };
        if (value("DIAL_DIGITS").empty()) continue;
        contact& num = add_number(acc, id, value("DIAL_DIGITS"));
        num.s_display_name = value("DISPLAY_NAME");
        num.s_login = value("LOGIN");
        num.s_password = value("PASSWD");
    }
    if (!acc.contacts.empty()) return 0;
    LOG("no dial digit error!");
    return -1;
}

int read_servers(alias& acc, const phone& ph, const std::string& prefix) {
    take_text(prefix + "SERVER", acc.s_server);
    take_text(prefix + "PROXY", acc.s_proxy);
    if (acc.s_server.empty() && acc.s_proxy.empty()) {
        if (ph.s_server.empty()) {
            LOG("alias proxy or server not  set ");
            return -1;
        }
        acc.s_server = ph.s_server;
        acc.s_proxy = ph.s_proxy;
    }
    take_text(prefix + "OUTBOUND_PROXY", acc.s_outbound_proxy);
    take_text(prefix + "HOME_DOMAIN", acc.s_home_domain);
    complete_servers(acc.s_server, acc.s_proxy, acc.s_home_domain);
    LOG("server:%s domain:%s proxy:%s", acc.s_server.c_str(), acc.s_home_domain.c_str(), acc.s_proxy.c_str());
    return 0;
}

void read_services(alias& acc, const std::string& prefix) {
    take_number(prefix + "FORWARD_TYPE", acc.i_forward_type);
    take_text(prefix + "FORWARD_NUMBER", acc.s_forward_number);
    acc.i_expires = DEFAULT_EXPIRES;
    take_number(prefix + "EXPIRED", acc.i_expires);
    acc.i_sub_expires = subscribe_expires_from(text_key(prefix + "SUBSCRIBE_EXPIRED"));
    acc.i_call_wait = gi_is_waiting;
    take_number_if_present(prefix + "CALL_WAIT", acc.i_call_wait);
}

// Whether the account was accepted.
bool read_account(const phone& ph, const group_table& groups, int id) {
    const std::string prefix = format("SIP_CONTACT%d_", id);
    if (text_key(prefix + "GROUP").empty()) return false;
    group* grp = chosen_group(groups, prefix + "GROUP", -1);
    if (!grp || text_key(prefix + "DISABLE") == "1") return false;

    auto acc = std::make_unique<alias>(*grp);
    acc->i_id = id;
    if (read_numbers(*acc, prefix) < 0 || read_servers(*acc, ph, prefix) < 0) return false;
    read_services(*acc, prefix);
    add_account(*grp, std::move(acc));
    return true;
}

void add_p2p_account(group& grp) {
    auto acc = std::make_unique<alias>(grp);
    add_p2p_number(*acc);
    acc->s_server = acc->s_proxy = acc->s_home_domain = own_address();
    add_account(grp, std::move(acc));
    gi_no_keepalive = 0;
    gi_p2p = P2P_WITHOUT_SERVER;
}

}  // namespace

int phone_set_config_from_syscfg(phone& ph) {
    read_features(ph);
    read_addresses(ph);
    group_table groups = make_groups(ph);
    if (groups.empty()) return -1;

    read_lines(groups);
    bool has_account = false;
    for (int id = 0; id < MAX_ACCOUNTS; ++id) has_account |= read_account(ph, groups, id);
    if (gi_p2p != P2P_OFF && !has_account) add_p2p_account(*groups.front());

    for (auto& grp : groups) {
        if (!grp->lines.empty() && !grp->aliases.empty()) klist_push(ph.groups, std::move(grp));
    }
    return 0;
}

}  // namespace qnz
