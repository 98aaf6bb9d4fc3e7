// The built-in codecs, and an account's choice and order of them.
#pragma once

#include <array>
#include <string_view>

#include "mg/mgproto.h"

namespace qnz {

extern const std::array<media_fmt, 7> mg_codec_table;

// The codecs that "P<id>_AUDIO_CODEC_PREFERENCE" names, in its order; all of them without that key.
device_info build_mg_info(int id, std::string_view name);

// Cuts the next codec name off the front of `rest`; empty at the end of the list.
std::string_view next_codec_token(std::string_view& rest);

const media_fmt* codec_list_find(const device_info& list, std::string_view name);

}  // namespace qnz
