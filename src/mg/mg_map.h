// The codec map: a codec's name in SDP, its name at the gateway, and its static RTP payload type.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qnz {

struct mg_item {
    const char* sdp_name;
    const char* mg_name;
    int payload_type;
    int frame_size;
    int frames_per_packet;
    int frame_ms;
    std::string mg_format;  // the name under which the codec was last offered; empty when it never was
    bool used = false;      // already in the codec list that is being built
};

// Shared by all lines and accounts.
extern std::array<mg_item, 5> mg_map;

// The first row whose name begins the text. Case matters in gateway names, not in SDP names.
mg_item* find_mg_item_by_sdp(std::string_view text);
mg_item* find_mg_item_by_mg(std::string_view format_name);
mg_item* find_mg_item_by_pt(int payload_type);

// Begins a new codec list.
void mg_map_reset();

// The row that this gateway format adds to the list being built; null when it has none or that is in already.
const mg_item* mg_map_use(std::string_view format_name);

// Forgets the offered names too, as at start-up.
void mg_map_clear();

void mg_map_print();

}  // namespace qnz
