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

int line_id_of(const alias* acc, const call* c) {
    if (gi_mul_svr) return acc ? acc->i_id - 1 : -1;
    return c ? shown_line_of(*c).value_or(-1) : -1;
}

std::string cdr_1(int id, std::string_view direction, std::string_view number, std::string_view name,
                  wall_time start, std::int64_t duration) {
    const std::string prefix = id == -1 ? "" : format("#%d", id);
    return format("CDR %.*s %s%.*s \"%.*s\" %" PRId64 " %" PRId64, SV_ARG(direction), prefix.c_str(),
                  SV_ARG(number), SV_ARG(name), start, duration);
}

std::string party_user_name(const line& ln, const call* c) {
    if (!c || !c->dialog) return ln.number;
    if (c->s_pai_user) return one_line(*c->s_pai_user);
    return c->s_rpid ? one_line(*c->s_rpid) : call_get_user_name(*c);
}

std::string party_display_name(const call* c) {
    if (!c || !c->dialog) return "";
    return c->s_pai_display ? shown_name(*c->s_pai_display) : call_get_display_name(*c);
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
    return line_id_of(ln.alias, ln.call.get());
}

call_direction direction_of(const call& c) {
    return c.dialog && c.dialog->type == CALLEE ? call_direction::in : call_direction::out;
}

std::string build_cdr_1(const line& ln, std::string_view direction, std::string_view number,
                        std::string_view name, wall_time start, std::int64_t duration) {
    return cdr_1(get_line_id(ln), direction, number, name, start, duration);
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
    return party_user_name(ln, ln.call.get());
}

std::string line_get_display_name(const line& ln) {
    return party_display_name(ln.call.get());
}

void report_call_record(line& ln, const call* c, call_direction direction, wall_time start,
                        std::int64_t duration) {
    const bool in = direction == call_direction::in;
    const std::string number = party_user_name(ln, c);
    const std::string name = party_display_name(c);
    // A queued call is shown under its own account, as when it is the current one.
    const alias* acc = c && c != ln.call.get() ? c->alias : ln.alias;
    if (gi_old_ui == UI_DIALECT_DEFAULT) {
        line_ui_cmd(ln, cdr_1(line_id_of(acc, c), in ? "I" : "O", number, name, start, duration));
    } else if (gi_old_ui == UI_DIALECT_NEWUI) {
        line_ui_cmd(ln, build_cdr(in ? "IN" : "OUT", number, name, start, duration));
    }
}

void report_conversation(call& c) {
    // A conversation ends once, whoever lets go of its call last.
    if (c.recorded) return;
    c.recorded = true;
    c.end_time = clock_wall();
    report_call_record(line_of(c), &c, direction_of(c), c.start_time, call_duration(c));
}

}  // namespace qnz
