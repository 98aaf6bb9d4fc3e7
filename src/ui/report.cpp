#include "ui/report.h"

#include <cinttypes>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/group.h"
#include "ui/ccp.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr size_t MAX_DISPLAY_NAME = 255;

struct line_state_cmd {
    line_state state;
    std::string_view name;
};

constexpr line_state_cmd line_state_cmd_array[] = {
    {LS_START_IN_PROGRESS, "START-IN-PROGRESS"},
    {LS_REGISTRY_FAILED, "REGISTRY-FAIL"},
    {LS_IDLE, "IDLE"},
    {LS_IDLE_ERROR, "IDLE-ERROR"},
    {LS_DIAL, "DIAL"},
    {LS_DIAL_ERROR, "DIAL-ERROR"},
    {LS_DIALING, "DIALING"},
    {LS_REMOTE_BUSY, "REMOTE-BUSY"},
    {LS_REMOTE_RINGING, "REMOTE-RINGING"},
    {LS_REMOTE_IN_PROG, "REMOTE-IN-PROG"},
    {LS_CONNECTED, "CONNECTED"},
    {LS_CALL_END, "CALL-END"},
    {LS_RINGING, "RINGING"},
    {LS_RETRIEVING, "RETRIEVING"},
    {LS_HOLDING, "HOLDING"},
    {LS_HELD, "HELD"},
    {LS_CT_DIAL, "CT-DIAL"},
    {LS_CT_WAITING, "CT-WAITING"},
    {LS_CONF_WAITING, "CONF-WAITING"},
    {LS_LOCAL_RINGING, "CT-FAILED"},
    {LS_LOCAL_CONF, "LOCAL-CONF"},
    {LS_LOGOUT, "LOGOUT"},
};

std::string_view state_name(line_state state) {
    for (const line_state_cmd& row : line_state_cmd_array) {
        if (row.state == state) return row.name;
    }
    return "UNKNOWN";
}

// The number under which the handset shows the call's account or number.
std::optional<int> shown_line_of(const call& c) {
    if (gi_mul_svr && c.alias) return c.alias->i_id - 1;
    if (gi_mul_num && c.contact) return c.contact->i_id + 1;
    return std::nullopt;
}

void report_line(line& ln, int id, std::string_view word, std::string_view text) {
    line_ui_cmd(ln, format("LINE%d %.*s %.*s", id, SV_ARG(word), SV_ARG(text)));
}

void show_pending_call(const call& c, line& ln) {
    const char* kind = c.i_pending == PENDING_WAITING ? "INCOMING" : "PENDING";
    if (const std::optional<int> id = shown_line_of(c)) {
        report_line(ln, *id, kind, call_get_user_name(c));
    } else if (gi_p2p != P2P_OFF && !c.alias) {
        line_ui_cmd(ln, format("LINE1 %s P2P", kind));
    }
}

// `first` is null when nothing is queued.
void show_first_pending(line& ln, const call* first) {
    const std::string user = first ? call_get_user_name(*first) : "";
    if (gi_old_ui == UI_DIALECT_DEFAULT) {
        line_ui_cmd(ln, first ? format("SCRI %s pending", user.c_str()) : "SCRI");
        line_ui_cmd(ln, first ? "LED:ON" : "LED:OFF");
    } else if (gi_old_ui == UI_DIALECT_NEWUI) {
        line_set_ccp_body(ln, ln.ccp_body + "pending: " + user + "\n");
    }
}

std::string shown_name(std::string_view name) {
    return one_line(name.substr(0, MAX_DISPLAY_NAME));
}

}  // namespace

void line_set_ccp_body(line& ln, std::string_view body) {
    ln.ccp_body = body.substr(0, CCP_MAX_TEXT);
}

void line_send_state(line& ln) {
    if (gi_old_ui != UI_DIALECT_NEWUI) return;
    line_ui_cmd(ln, build_state_message(state_name(ln.state), ln.ccp_body));
    ln.ccp_body.clear();
}

void line_show_pending_call(line& ln) {
    if (ln.calls.empty()) {
        show_first_pending(ln, nullptr);
        if (gi_mul_svr || gi_mul_num) line_ui_cmd(ln, "LINEX NOPEND");
    } else if (gi_pending_lbc) {
        line_ui_cmd(ln, "LINEX NOPEND");
        for (const call& c : ln.calls) show_pending_call(c, ln);
    } else {
        show_first_pending(ln, klist_first(ln.calls));
    }
}

void report_used_alias_state(line& ln, std::string_view word, std::string_view text) {
    if (!ln.call) return;
    if (const std::optional<int> id = shown_line_of(*ln.call)) report_line(ln, *id, word, text);
}

int get_line_id(const line& ln) {
    if (gi_mul_svr) return ln.alias ? ln.alias->i_id - 1 : -1;
    return ln.call ? shown_line_of(*ln.call).value_or(-1) : -1;
}

std::string build_cdr_1(const line& ln, std::string_view direction, std::string_view number,
                        std::string_view name, wall_time start, std::int64_t duration) {
    const int id = get_line_id(ln);
    const std::string prefix = id == -1 ? "" : format("#%d", id);
    return format("CDR %.*s %s%.*s \"%.*s\" %" PRId64 " %" PRId64, SV_ARG(direction), prefix.c_str(),
                  SV_ARG(number), SV_ARG(name), start, duration);
}

std::string call_get_user_name(const call& c) {
    return c.dialog ? one_line(uri_user(c.dialog->remote_uri.get())) : "";
}

std::string call_get_display_name(const call& c) {
    if (!c.dialog) return "";
    const std::string_view name = display_name(c.dialog->remote_uri.get());
    const bool quoted = name.find('"') != std::string_view::npos;
    return shown_name(quoted ? text_before(text_after(name, '"'), '"') : name);
}

std::string line_get_user_name(const line& ln) {
    if (!ln.call || !ln.call->dialog) return ln.number;
    const call& c = *ln.call;
    if (c.s_pai_user) return one_line(*c.s_pai_user);
    return c.s_rpid ? one_line(*c.s_rpid) : call_get_user_name(c);
}

std::string line_get_display_name(const line& ln) {
    if (!ln.call || !ln.call->dialog) return "";
    const call& c = *ln.call;
    return c.s_pai_display ? shown_name(*c.s_pai_display) : call_get_display_name(c);
}

}  // namespace qnz
