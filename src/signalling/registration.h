// The sending side of registration: logging accounts in and out, and the timers that send REGISTER.
#pragma once

#include <string_view>

#include "core/clock.h"
#include "phone/fwd.h"

namespace qnz {

void group_register(group& grp);
void alias_register(alias& acc);
void alias_unregister(alias& acc);

// Has every number register after the delay at the latest. The numbers share one timer, so the answer to
// one never puts off what another is waiting for.
void alias_register_within(alias& acc, msec delay);
// Cancels the timers of the account and of its numbers.
void alias_register_cancel(alias& acc);

// Is done with the number's REGISTER transaction: it is not repeated, and its end means nothing.
void contact_register_done(contact& num);
void contact_forget_credentials(contact& num);

// The number under which the handset knows it in multi-number mode.
int contact_ui_id(const contact& num);
// "RSIP%d" and "SVRD%d".
void report_registering(group& grp, int ui_id);
void report_registered(group& grp, int ui_id);

int alias_register_timer(alias& acc);
int contact_register_timer(contact& num);

// A `target` that is not empty replaces the registrar.
int alias_register_send(contact& num, std::string_view target = {});

}  // namespace qnz
