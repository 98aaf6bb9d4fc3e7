#include "phone/group.h"

#include "core/settings.h"
#include "phone/phone.h"

namespace qnz {
namespace {

bool is_registered(const alias& acc) {
    return acc.i_reg_state == ALIAS_REGISTERED;
}

}  // namespace

group::group(phone& owner) : obj_header(type_name, &owner) {}

void group_change_state(group& grp, int event) {
    for (line& ln : grp.lines) line_change_state(ln, event);
}

int group_search_by_alias(const group& grp, std::string_view user) {
    return klist_search_ex(grp.aliases, user, alias_cmp) ? 0 : 1;
}

alias* group_get_alias_by_id(const group& grp, int id) {
    return klist_search_ex(grp.aliases, id, alias_id_cmp);
}

call* group_search_call_by_replaces(const group& grp, std::string_view replaces) {
    for (line& ln : grp.lines) {
        if (ln.call && line_search_replaces(*ln.call, replaces) == 0) return ln.call.get();
        if (call* queued = klist_search_ex(ln.calls, replaces, line_search_replaces)) return queued;
    }
    return nullptr;
}

int alias_registered_count(const group& grp) {
    int count = 0;
    for (const alias& acc : grp.aliases) count += is_registered(acc) ? 1 : 0;
    return count;
}

alias* get_registered_alias(const group& grp) {
    alias* acc = klist_search(grp.aliases, is_registered);
    return !acc && gi_p2p == P2P_WITHOUT_SERVER ? klist_first(grp.aliases) : acc;
}

alias* get_alias_by_id(const group& grp, int n) {
    return group_get_alias_by_id(grp, n + 2);
}

}  // namespace qnz
