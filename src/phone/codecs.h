// The codec lists of lines and accounts, filled from the gateway's format names.
#pragma once

#include <string_view>

#include "osipparser2/rfc3264.h"
#include "phone/fwd.h"

namespace qnz {

void add_media(osip_rfc3264& codecs, int payload_type, std::string_view name);

// From the formats that the line's gateway reported.
void line_media_init(line& ln);
// From the account's preference key.
void alias_media_init(alias& acc);

}  // namespace qnz
