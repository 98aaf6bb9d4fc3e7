// The sending side of registration: logging accounts in and out, and the timers that send REGISTER.
#pragma once

#include <string_view>

#include "phone/fwd.h"

namespace qnz {

void group_register(group& grp);
void alias_register(alias& acc);
void alias_unregister(alias& acc);

int alias_register_timer(alias& acc);
int contact_register_timer(contact& num);

// A `target` that is not empty replaces the registrar.
int alias_register_send(contact& num, std::string_view target = {});

}  // namespace qnz
