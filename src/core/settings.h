// The process-wide settings, listed with their defaults in settings.def.
#pragma once

#include <string>

#include "core/clock.h"

namespace qnz {

enum ui_dialect { UI_DIALECT_DEFAULT = 0, UI_DIALECT_OLDUI = 1, UI_DIALECT_NEWUI = 2 };
enum syscfg_type { SYSCFG_TYPE_NONE = 0, SYSCFG_TYPE_ENV = 1, SYSCFG_TYPE_SYSCFG = 2 };

// Values of gi_p2p.
enum p2p_mode { P2P_OFF = 0, P2P_WITH_SERVER = 1, P2P_WITHOUT_SERVER = 2 };

// Values of gi_outband_dtmf_type and of a call's own DTMF kind.
enum dtmf_type { DTMF_INBAND = 0, DTMF_RFC2833 = 1, DTMF_INFO_TEXT = 2, DTMF_INFO_EVENT = 3 };

#define QNZ_SETTING(type, name, initial) extern type name;
#include "core/settings.def"
#undef QNZ_SETTING

// Gives every setting its default again.
void settings_reset();

}  // namespace qnz
