#include "mg/codec_preference.h"

#include <algorithm>
#include <cctype>
#include <span>

#include "core/syscfg.h"
#include "core/text.h"

namespace qnz {
namespace {

bool is_name_character(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '!';
}

const media_fmt* find_by_name(std::span<const media_fmt> formats, std::string_view name) {
    for (const media_fmt& fmt : formats) {
        if (fmt.name == name) return &fmt;
    }
    return nullptr;
}

}  // namespace

const std::array<media_fmt, 7> mg_codec_table = {{
    {"ulaw", 0, 65536, 8000, 8, 8, 20, 1},
    {"alaw", 8, 65536, 8000, 8, 8, 20, 1},
    {"g7231", 4, 6554, 8000, 24, 240, 1, 30},
    {"g729", 18, 8192, 8000, 10, 80, 2, 10},
    {"g729a", 18, 8192, 8000, 10, 80, 2, 10},
    {"g729ab", 18, 8192, 8000, 10, 80, 2, 10},
    {"gsm", 3, 13200, 8000, 33, 160, 1, 20},
}};

device_info build_mg_info(int id, std::string_view name) {
    device_info list{MG_DEVICE_AUDIO, std::string(name)};
    const char* preference = getcfg(format("P%d_AUDIO_CODEC_PREFERENCE", id));
    if (!preference) list.formats.assign(mg_codec_table.begin(), mg_codec_table.end());

    std::string_view rest = view_of(preference);
    for (auto token = next_codec_token(rest); !token.empty(); token = next_codec_token(rest)) {
        const media_fmt* row = find_by_name(mg_codec_table, token);
        if (row && !codec_list_find(list, token)) list.formats.push_back(*row);
    }
    return list;
}

std::string_view next_codec_token(std::string_view& rest) {
    rest = trim_left(rest);
    const std::string_view token(rest.begin(), std::find_if_not(rest.begin(), rest.end(), is_name_character));
    if (token.empty()) return token;
    rest = trim_left(rest.substr(token.size()));
    if (rest.starts_with(',') || rest.starts_with(':')) rest.remove_prefix(1);
    return token;
}

const media_fmt* codec_list_find(const device_info& list, std::string_view name) {
    return find_by_name(list.formats, name);
}

}  // namespace qnz
