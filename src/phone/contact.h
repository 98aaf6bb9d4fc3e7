// One number of an account. Each number registers on its own, with its own credentials.
#pragma once

#include <string>

#include "core/obj.h"
#include "osip2/transaction.h"
#include "osipparser2/handles.h"
#include "phone/challenge.h"
#include "phone/fwd.h"

namespace qnz {

struct contact : obj_header {
    static constexpr std::string_view type_name = "contact";
    explicit contact(alias& owner);

    int i_id = 0;  // 0 to 3
    std::string s_dial_digits;
    std::string s_login;
    std::string s_password;
    std::string s_display_name;

    std::string s_call_id;  // of the requests outside a dialog; made on first use
    int i_cseq = 1;         // of the same requests
    int i_inv_cseq = 1;     // of INVITEs
    int i_call = 0;         // calls that use this number

    int i_auth_count = 0;  // challenges in a row
    bool i_registering = false;
    bool registered = false;    // by its last REGISTER; an account is registered while any number is
    bool logging_out = false;   // its part of the account's logout is not over yet
    from_ptr reg_from;          // of a challenged REGISTER, for the one that answers it
    kept_challenge www_authen;  // of the registrar, which its REGISTERs answer
    kept_challenge proxy_authen;
    kept_challenge www_auth;  // the last that it answered, a call's or its registrar's
    kept_challenge proxy_auth;
    weak_ref<osip_transaction_t> reg_trans;
};

alias& alias_of(const contact& num);

int contact_cmp(const contact& num, std::string_view dial_digits);
int contact_id_cmp(const contact& num, int id);
int contact_transaction_cmp(const contact& num, const osip_transaction_t& tr);

}  // namespace qnz
