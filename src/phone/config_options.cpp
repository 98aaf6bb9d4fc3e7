// The phone as the command line describes it: one group with one account.
#include <sys/stat.h>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "phone/config.h"
#include "phone/config_parts.h"
#include "phone/phone.h"

namespace qnz {
namespace {

constexpr std::string_view INDEX_MARK = "%d";

bool is_socket(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// The option is a text with a mark in it, never a printf format.
std::string with_index(std::string pattern, int index) {
    for (size_t at = 0; (at = pattern.find(INDEX_MARK)) != std::string::npos;) {
        pattern.replace(at, INDEX_MARK.size(), std::to_string(index));
    }
    return pattern;
}

bool names_one_line(const cmd_config::text& option) {
    return option && option->find(INDEX_MARK) == std::string::npos;
}

int set_servers(phone& ph, const cmd_config& config) {
    ph.s_server = config.server.value_or("");
    ph.s_proxy = config.proxy.value_or("");
    ph.s_home_domain = config.domain.value_or("");
    ph.s_outbound_proxy = config.obdproxy.value_or("");
    if (ph.s_server.empty() && ph.s_proxy.empty()) {
        if (gi_p2p == P2P_OFF) {
            LOG_RED("server not set!");
            return -1;
        }
        ph.s_server = own_address();
        gi_p2p = P2P_WITHOUT_SERVER;
        gi_no_keepalive = 1;
    }
    complete_servers(ph.s_server, ph.s_proxy, ph.s_home_domain);
    return 0;
}

void set_own_side(phone& ph, const cmd_config& config) {
    ph.s_user_agent = to_upper(config.agent.value_or(""));
    ph.s_stun_server = config.stun_server.value_or("");
    gi_is_stun = !ph.s_stun_server.empty();
    ph.s_public_addr = config.portfwd.value_or("");
    ph.i_public_fixed = !ph.s_public_addr.empty();
    if (config.lport) ph.i_local_port = to_int(*config.lport);
    if (config.mwi) ph.i_mwi = to_int(*config.mwi);
}

int add_line_without_ui(group& grp, const cmd_config& config) {
    LOG_CHECKPOINT();
    if (!config.mg) {
        LOG("no mg error!");
        return -1;
    }
    line& ln = klist_push(grp.lines, make_line(grp, 0));
    ln.id = 0;
    ln.t38 = false;
    ln.ui_addr = config.ui;
    ln.mg_addr = *config.mg;
    return 0;
}

// One line for each index at which both neighbours have their socket.
void add_lines(phone& ph, group& grp, const cmd_config& config) {
    do {
        auto ln = make_line(grp, ph.line_count);
        if (config.mg) ln->mg_addr = with_index(*config.mg, ph.line_count);
        if (config.ui) ln->ui_addr = with_index(*config.ui, ph.line_count);
        if (!is_socket(ln->mg_addr) || !is_socket(ln->ui_addr.value_or(""))) {
            LOG_CHECKPOINT();
            break;
        }
        klist_push(grp.lines, std::move(ln));
        ++ph.line_count;
    } while (!names_one_line(config.mg) && !names_one_line(config.ui));

    if (grp.lines.empty()) {
        LOG("line create error, no line created!");
        LOG_CHECKPOINT();
        fatal_exit();
    }
}

int add_numbers(alias& acc, const cmd_config& config) {
    for (size_t n = 0; n < config.dial_digits.size(); ++n) {
        const std::string digits = config.dial_digits[n].value_or("");
        if (digits.empty()) continue;
        contact& num = add_number(acc, static_cast<int>(n), digits);
        num.s_display_name = config.display_name[n];
        num.s_login = config.user_name[n];
        num.s_password = config.password[n];
    }
    if (!acc.contacts.empty()) return 0;
    if (gi_p2p == P2P_OFF) {
        LOG("no dial digits!");
        return -1;
    }
    add_p2p_number(acc);
    return 0;
}

void set_account(alias& acc, const phone& ph, const cmd_config& config) {
    acc.s_server = ph.s_server;
    acc.s_proxy = ph.s_proxy;
    acc.s_home_domain = ph.s_home_domain;
    acc.s_outbound_proxy = ph.s_outbound_proxy;
    acc.i_call_wait = gi_is_waiting;
    acc.s_forward_number = config.forward.value_or("");
    acc.i_forward_type = to_int(config.forward_type.value_or(""));
    acc.i_expires = config.expires ? to_int(*config.expires) : DEFAULT_EXPIRES;
    acc.i_sub_expires = subscribe_expires_from(config.subscribe_expiry.value_or(""));
}

}  // namespace

int phone_set_config(phone& ph, const cmd_config& config) {
    set_own_side(ph, config);
    if (set_servers(ph, config) < 0) return -1;

    auto grp = std::make_unique<group>(ph);
    if (!gi_no_ui) {
        add_lines(ph, *grp, config);
    } else if (add_line_without_ui(*grp, config) < 0) {
        return -1;
    }

    auto acc = std::make_unique<alias>(*grp);
    if (add_numbers(*acc, config) < 0) return -1;
    set_account(*acc, ph, config);
    add_account(*grp, std::move(acc));
    klist_push(ph.groups, std::move(grp));
    return 0;
}

}  // namespace qnz
