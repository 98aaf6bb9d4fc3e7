// Fills the phone with its servers, groups, lines and accounts, once, at start-up.
#pragma once

#include "core/cmdline.h"
#include "core/resolv.h"
#include "phone/fwd.h"

namespace qnz {

int phone_set_config(phone& ph, const cmd_config& config);
int phone_set_config_from_syscfg(phone& ph);

// Resolves the server and learns the local address. -1 is worth another try; -2 means there is no server.
int phone_set_addr(phone& ph, resolver& res);

}  // namespace qnz
