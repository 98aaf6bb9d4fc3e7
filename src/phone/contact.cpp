#include "phone/contact.h"

#include "core/log.h"
#include "phone/alias.h"

namespace qnz {

contact::contact(alias& owner) : obj_header(type_name, &owner) {}

alias& alias_of(const contact& num) {
    return *obj_find_parent<alias>(num.parent);
}

int contact_cmp(const contact& num, std::string_view dial_digits) {
    return num.s_dial_digits.compare(dial_digits);
}

int contact_id_cmp(const contact& num, int id) {
    return num.i_id != id;
}

int contact_transaction_cmp(const contact& num, const osip_transaction_t& tr) {
    LOG("id=%d reg_trans=%p trans=%p", num.i_id, num.reg_trans.get(), &tr);
    return num.reg_trans != &tr;
}

}  // namespace qnz
