#include "core/settings.h"

namespace qnz {

#define QNZ_SETTING(type, name, initial) type name = initial;
#include "core/settings.def"
#undef QNZ_SETTING

void settings_reset() {
#define QNZ_SETTING(type, name, initial) name = initial;
#include "core/settings.def"
#undef QNZ_SETTING
}

}  // namespace qnz
