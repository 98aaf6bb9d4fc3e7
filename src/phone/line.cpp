#include "phone/line.h"

#include "core/settings.h"
#include "core/text.h"
#include "phone/group.h"

namespace qnz {
namespace {

bool is_idle(const line& ln) {
    return ln.state == LS_IDLE || ln.state == LS_IDLE_IN_HELD;
}

// A parameter without a value, such as a flag, gives an empty view.
std::optional<std::string_view> replaces_param(std::string_view replaces, std::string_view name) {
    for (std::string_view rest = text_after(replaces, ';'); !rest.empty();) {
        const std::string_view param = next_token(rest, ';');
        if (iequals(trim(text_before(param, '=')), name)) return trim(text_after(param, '='));
    }
    return std::nullopt;
}

}  // namespace

line::line(group& owner)
    : obj_header(type_name, &owner),
      state(gi_old_ui == UI_DIALECT_NEWUI && gi_omode == 2 ? LS_START_IN_PROGRESS : LS_IDLE_ERROR) {}

group& group_of(const line& ln) {
    return *obj_find_parent<group>(ln.parent);
}

int line_change_state(line& ln, int event) {
    return state_proc_event(*line_state_handle, event, ln.state, ln);
}

bool line_takes_event(const line& ln, int event) {
    return state_find_op(*line_state_handle, ln.state, event) != nullptr;
}

int line_search_idle(const line& ln) {
    return is_idle(ln) || (gi_user_type == 2 && ln.state == LS_DIAL) ? 0 : 1;
}

int line_search_error_idle(const line& ln) {
    return ln.state == LS_IDLE || ln.state == LS_IDLE_ERROR ? 0 : 1;
}

int line_search_notin_dial(const line& ln) {
    return ln.state == LS_DIAL || ln.state == LS_DIALING ? 1 : 0;
}

int line_search_default_and_idle(const line& ln, int id) {
    return match_idle_line_by_id(ln, id);
}

int match_idle_line_by_id(const line& ln, int id) {
    return ln.id == id && is_idle(ln) ? 0 : 1;
}

int line_search_dialog_uas(const line& ln, const osip_message_t& request) {
    return ln.call ? call_dialog_uas_cmp(*ln.call, request) : 1;
}

int line_search_dialog_uac(const line& ln, const osip_message_t& response) {
    return ln.call ? call_dialog_uac_cmp(*ln.call, response) : 1;
}

int line_search_trans_cmp(const line& ln, const osip_transaction_t& tr) {
    return ln.call && ln.call->inv_trans == &tr ? 0 : 1;
}

int line_search_replaces(const call& c, std::string_view replaces) {
    if (!c.dialog) return 1;
    // A peer that gave no tag is named by the tag "0" (RFC 3891 section 6.1).
    const bool matches = trim(text_before(replaces, ';')) == c.dialog->call_id &&
                         replaces_param(replaces, "to-tag") == c.dialog->local_tag &&
                         replaces_param(replaces, "from-tag") == c.dialog->remote_tag.value_or("0");
    return matches ? 0 : 1;
}

bool replaces_early_only(std::string_view replaces) {
    return replaces_param(replaces, "early-only").has_value();
}

line* get_idle_line(const klist<line>& lines) {
    return klist_search(lines, [](const line& ln) { return ln.state == LS_IDLE; });
}

line* line_search_min_pending(const klist<line>& lines) {
    line* best = nullptr;
    for (line& ln : lines) {
        if (!best || ln.calls.count() < best->calls.count()) best = &ln;
    }
    return best;
}

}  // namespace qnz
