#include "mg/mg_map.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"

namespace qnz {
namespace {

template <class Predicate>
mg_item* find_row(Predicate matches) {
    const auto row = std::find_if(mg_map.begin(), mg_map.end(), matches);
    return row == mg_map.end() ? nullptr : &*row;
}

}  // namespace

std::array<mg_item, 5> mg_map = {{
    {"PCMU/8000", "ulaw", 0, 8, 0, 1},
    {"GSM/8000", "gsm", 3, 33, 0, 20},
    {"G723/8000", "g723", 4, 24, 0, 30},
    {"PCMA/8000", "alaw", 8, 8, 0, 1},
    {"G729/8000", "g729", 18, 10, 0, 10},
}};

mg_item* find_mg_item_by_sdp(std::string_view text) {
    return find_row([&](const mg_item& row) { return istarts_with(text, row.sdp_name); });
}

mg_item* find_mg_item_by_mg(std::string_view format_name) {
    return find_row([&](const mg_item& row) { return format_name.starts_with(row.mg_name); });
}

mg_item* find_mg_item_by_pt(int payload_type) {
    return find_row([&](const mg_item& row) { return row.payload_type == payload_type; });
}

void mg_map_reset() {
    for (mg_item& row : mg_map) row.used = false;
}

const mg_item* mg_map_use(std::string_view format_name) {
    mg_item* row = find_mg_item_by_mg(format_name);
    if (!row || row->used) return nullptr;
    row->mg_format = format_name;
    row->used = true;
    return row;
}

void mg_map_clear() {
    mg_map_reset();
    for (mg_item& row : mg_map) row.mg_format.clear();
}

void mg_map_print() {
    for (const mg_item& row : mg_map)
        LOG("%s\t%s\t%s\t%d", row.sdp_name, row.mg_name, row.mg_format.c_str(), row.used);
}

}  // namespace qnz
