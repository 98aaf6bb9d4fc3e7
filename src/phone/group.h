// A group binds lines to the accounts whose calls they take.
#pragma once

#include "core/klist.h"
#include "phone/alias.h"
#include "phone/line.h"

namespace qnz {

// Neither list is empty once configured. The first account is the primary one.
struct group : obj_header {
    static constexpr std::string_view type_name = "group";
    explicit group(phone& owner);

    klist<alias> aliases;
    klist<line> lines;  // after the accounts, which their calls refer to
};

// Raises the event on every line.
void group_change_state(group& grp, int event);

int group_search_by_alias(const group& grp, std::string_view user);
alias* group_get_alias_by_id(const group& grp, int id);
call* group_search_call_by_replaces(const group& grp, std::string_view replaces);

int alias_registered_count(const group& grp);
// The first registered account; without a server, the first account.
alias* get_registered_alias(const group& grp);
// The account that the handset knows as line n + 1.
alias* get_alias_by_id(const group& grp, int n);

}  // namespace qnz
