#include "phone/phone.h"

#include <algorithm>

#include "core/log.h"
#include "osipparser2/fields.h"
#include "phone/app.h"

namespace qnz {
namespace {

// The first record that `search` finds in a group, or on a line.
template <class Search>
auto* search_groups(const phone& ph, Search search) {
    decltype(search(*ph.groups.begin())) found = nullptr;
    for (group& grp : ph.groups) {
        if (!found) found = search(grp);
    }
    return found;
}

template <class Search>
auto* search_lines(const phone& ph, Search search) {
    return search_groups(ph, [&](group& grp) {
        decltype(search(*grp.lines.begin())) found = nullptr;
        for (line& ln : grp.lines) {
            if (!found) found = search(ln);
        }
        return found;
    });
}

template <class Key>
line* find_line(const phone& ph, const Key& key, int (*cmp)(const line&, const Key&)) {
    return search_groups(ph, [&](group& grp) { return klist_search_ex(grp.lines, key, cmp); });
}

alias* find_alias(const phone& ph, const osip_transaction_t& tr,
                  int (*cmp)(const alias&, const osip_transaction_t&)) {
    alias* acc = search_groups(ph, [&](group& grp) { return klist_search_ex(grp.aliases, tr, cmp); });
    if (!acc) LOG("alias not found!");
    return acc;
}

call* find_call_by_dialog(const phone& ph, const osip_message_t& msg,
                          int (*cmp)(const call&, const osip_message_t&)) {
    return search_lines(ph, [&](line& ln) {
        return ln.call && cmp(*ln.call, msg) == 0 ? ln.call.get() : klist_search_ex(ln.calls, msg, cmp);
    });
}

call* find_call_by_trans(const phone& ph, const osip_transaction_t& tr,
                         weak_ref<osip_transaction_t> call::*field,
                         int (*cmp)(const call&, const osip_transaction_t&)) {
    call* c = search_lines(ph, [&](line& ln) {
        return ln.call && *ln.call.*field == &tr ? ln.call.get() : klist_search_ex(ln.calls, tr, cmp);
    });
    if (c && is_current(*c)) LOG("match current call %p to %p", (c->*field).get(), &tr);
    return c;
}

template <class Key>
ct_session* find_session(const phone& ph, const Key& key, int (*cmp)(const ct_session&, const Key&)) {
    return search_lines(ph, [&](line& ln) { return klist_search_ex(ln.ct_sessions, key, cmp); });
}

}  // namespace

phone::phone(app& owner) : obj_header(type_name, &owner), last_traffic(clock_now()) {}

// No loop is left to send anything, so the calls go silently.
phone::~phone() {
    hang_up = nullptr;
    klist_empty(groups);
}

void phone_trans_finish(phone& ph, osip_transaction_t& tr) {
    ph.trans_to_free.emplace_back(&tr);
}

// A second entry for the same transaction has gone null by the time it is reached.
void phone_trans_remove(phone& ph) {
    if (ph.trans_to_free.empty()) return;
    osip_transaction_t* tr = ph.trans_to_free.front();
    ph.trans_to_free.erase(ph.trans_to_free.begin());
    if (tr) osip_transaction_free(*tr);
}

std::string_view phone_first_server(const phone& ph) {
    if (!ph.s_server.empty()) return ph.s_server;
    const alias* acc = search_groups(ph, [](group& grp) {
        return klist_search(grp.aliases, [](const alias& each) { return !each.s_server.empty(); });
    });
    return acc ? acc->s_server : std::string_view();
}

bool phone_has_server(const phone& ph) {
    LOG_CHECKPOINT();
    return !phone_first_server(ph).empty();
}

group* phone_search_group_by_user(const phone& ph, std::string_view user) {
    return klist_search_ex(ph.groups, user, group_search_by_alias);
}

alias* phone_search_alias_by_user(const phone& ph, std::string_view user) {
    return search_groups(
        ph, [&](group& grp) { return klist_search_ex(grp.aliases, user, alias_search_by_dial_digits); });
}

line* phone_search_line_by_transaction(const phone& ph, const osip_transaction_t& tr) {
    return find_line(ph, tr, line_search_trans_cmp);
}

line* phone_search_line_by_dialog_uac(const phone& ph, const osip_message_t& response) {
    return find_line(ph, response, line_search_dialog_uac);
}

alias* phone_search_alias_by_transaction(const phone& ph, const osip_transaction_t& tr) {
    return find_alias(ph, tr, alias_transaction_cmp);
}

alias* phone_search_alias_by_inv_transaction(const phone& ph, const osip_transaction_t& tr) {
    return find_alias(ph, tr, alias_inv_transaction_cmp);
}

alias* phone_search_alias_by_sub_trans(const phone& ph, const osip_transaction_t& tr) {
    return find_alias(ph, tr, alias_subtrans_cmp);
}

alias* phone_search_alias_by_bye_transaction(const phone& ph, const osip_transaction_t& tr) {
    return find_alias(ph, tr, alias_bye_transaction_cmp);
}

call* phone_search_call_by_inv_trans(const phone& ph, const osip_transaction_t& tr) {
    LOG_CHECKPOINT();
    return find_call_by_trans(ph, tr, &call::inv_trans, call_search_inv_trans_cmp);
}

call* phone_search_call_by_reinv_trans(const phone& ph, const osip_transaction_t& tr) {
    LOG_CHECKPOINT();
    call* c = find_call_by_trans(ph, tr, &call::reinv_trans, call_search_reinv_trans_cmp);
    if (!c || !is_current(*c)) LOG_CHECKPOINT();
    return c;
}

call* phone_search_call_by_dialog_uas(const phone& ph, const osip_message_t& request) {
    return find_call_by_dialog(ph, request, call_dialog_uas_cmp);
}

call* phone_search_call_by_dialog_uac(const phone& ph, const osip_message_t& response) {
    return find_call_by_dialog(ph, response, call_dialog_uac_cmp);
}

ct_session* phone_search_ct_session_by_transaction(const phone& ph, const osip_transaction_t& tr) {
    return find_session(ph, tr, ct_session_cmp_trans);
}

ct_session* phone_search_ct_session_by_dialog_uac(const phone& ph, const osip_message_t& response) {
    return find_session(ph, response, ct_session_cmp_dialog_uac);
}

ct_session* phone_search_ct_session_by_dialog_uas(const phone& ph, const osip_message_t& request) {
    return find_session(ph, request, ct_session_cmp_dialog_uas);
}

ct_session* phone_search_ct_session_by_call(const phone& ph, const call& c) {
    return find_session(ph, c, ct_session_cmp_call);
}

}  // namespace qnz
