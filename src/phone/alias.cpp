#include "phone/alias.h"

#include <algorithm>

#include "core/log.h"
#include "core/settings.h"
#include "osipparser2/fields.h"
#include "phone/group.h"

namespace qnz {
namespace {

contact* find_contact(const alias& acc, std::string_view dial_digits) {
    return klist_search_ex(acc.contacts, dial_digits, contact_cmp);
}

}  // namespace

alias::alias(group& owner) : obj_header(type_name, &owner) {}

group& group_of(const alias& acc) {
    return *obj_find_parent<group>(acc.parent);
}

contact& first_contact_of(const alias& acc) {
    return *acc.contacts.begin();
}

std::string_view get_dial_digits(const alias& acc) {
    return first_contact_of(acc).s_dial_digits;
}

contact& get_contact_by_dial_digits(const alias& acc, std::string_view dial_digits) {
    contact* num = find_contact(acc, dial_digits);
    return num ? *num : first_contact_of(acc);
}

contact* alias_get_contact_by_id(const alias& acc, int id) {
    return klist_search_ex(acc.contacts, id, contact_id_cmp);
}

contact* get_contact_from_msg(const osip_message_t& msg, const alias& acc) {
    const std::string_view user = get_username_from_msg(msg);
    if (user.empty()) return nullptr;
    LOG("username=%.*s", SV_ARG(user));
    contact* num = find_contact(acc, user);
    return !num && gi_cid_fw_mode ? acc.cur_contact : num;
}

contact* get_contact_from_received_msg(const osip_message_t& msg, const alias& acc) {
    return find_contact(acc, uri_user(msg.to));
}

std::string_view get_username_from_msg(const osip_message_t& msg) {
    return uri_user(msg.from);
}

void clear_alias_reg_trans(alias& acc) {
    for (contact& num : acc.contacts) {
        num.reg_trans = nullptr;
        num.i_auth_count = 0;
    }
}

int alias_cmp(const alias& acc, std::string_view user) {
    return find_contact(acc, user) ? 0 : 1;
}

int alias_search_by_dial_digits(const alias& acc, std::string_view user) {
    return alias_cmp(acc, user);
}

int alias_forward_cmp(const alias& acc, std::string_view user) {
    const bool forwards = acc.i_forward_type != FORWARD_NONE && !acc.s_forward_number.empty();
    return forwards && find_contact(acc, user) ? 0 : -1;
}

int alias_id_cmp(const alias& acc, int id) {
    LOG("lpst_alias->i_id=%d li_id=%d", acc.i_id, id);
    return acc.i_id != id;
}

int alias_transaction_cmp(const alias& acc, const osip_transaction_t& tr) {
    return klist_search_ex(acc.contacts, tr, contact_transaction_cmp) ? 0 : -1;
}

int alias_inv_transaction_cmp(const alias& acc, const osip_transaction_t& tr) {
    return acc.inv_trans != &tr;
}

int alias_subtrans_cmp(const alias& acc, const osip_transaction_t& tr) {
    return acc.sub_trans != &tr;
}

int alias_bye_transaction_cmp(const alias& acc, const osip_transaction_t& tr) {
    return std::none_of(acc.bye_trans.begin(), acc.bye_trans.end(),
                        [&](const orphan_request& bye) { return bye.trans == &tr; });
}

}  // namespace qnz
