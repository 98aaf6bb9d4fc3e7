// The library's own SDP reader insists on the order of RFC 4566 and on line ends that peers do not keep to,
// so the lines are cut here and only their fields are handed over.
#include <algorithm>

#include "core/text.h"
#include "osipparser2/lines.h"
#include "osipparser2/sdp.h"

namespace qnz {
namespace {

constexpr std::string_view BLANKS = " \t";

// Each line and each format is appended to a list by walking it, which takes seconds for a datagram full.
constexpr int MAX_WORDS = 2048;

bool has_too_many_words(std::string_view text) {
    return std::ranges::count_if(text, [](unsigned char byte) { return byte <= ' '; }) > MAX_WORDS;
}

std::string_view last_word(std::string_view& rest) {
    const std::string_view word = rest.substr(rest.find_last_of(BLANKS) + 1);
    rest = trim(rest.substr(0, rest.size() - word.size()));
    return word;
}

void set_if_given(char*& field, std::string_view text) {
    if (!text.empty()) set_field(field, text);
}

// Read from the end, since some user names hold blanks and some are left out.
bool read_origin(sdp_message_t& sdp, std::string_view value) {
    for (char** field : {&sdp.o_addr, &sdp.o_addrtype, &sdp.o_nettype, &sdp.o_sess_version, &sdp.o_sess_id}) {
        if (value.empty()) return false;
        set_field(*field, last_word(value));
    }
    set_field(sdp.o_username, value.empty() ? "-" : value);
    return true;
}

void read_time(sdp_message_t& sdp, std::string_view value) {
    auto& time = *first_item<sdp_time_descr_t>(sdp.t_descrs);
    set_if_given(time.t_start_time, next_word(value));
    set_if_given(time.t_stop_time, next_word(value));
}

bool read_connection(sdp_message_t& sdp, sdp_media_t* media, std::string_view value) {
    auto connection = osip_new(sdp_connection_init);
    set_field(connection->c_nettype, next_word(value));
    set_field(connection->c_addrtype, next_word(value));
    std::string_view address = next_word(value);
    set_if_given(connection->c_addr, next_token(address, '/'));
    set_if_given(connection->c_addr_multicast_ttl, next_token(address, '/'));
    set_if_given(connection->c_addr_multicast_int, address);
    if (!connection->c_addr) return false;

    if (media)
        list_append(media->c_connections, std::move(connection));
    else
        set_field(sdp.c_connection, std::move(connection));
    return true;
}

sdp_media_t* read_media(sdp_message_t& sdp, std::string_view value) {
    const std::string_view kind = next_word(value);
    std::string_view ports = next_word(value);
    const std::string_view port = next_token(ports, '/');
    const std::string_view proto = next_word(value);
    if (port.empty() || proto.empty()) return nullptr;

    sdp_media_t& media = append_media(sdp, kind, port, proto);
    set_if_given(media.m_number_of_port, ports);
    while (!value.empty()) add_payload(media, next_word(value));
    return &media;
}

void read_key(sdp_key_t*& field, std::string_view value) {
    auto key = osip_new(sdp_key_init);
    set_field(key->k_keytype, next_token(value, ':'));
    set_if_given(key->k_keydata, value);
    set_field(field, std::move(key));
}

void read_attribute(osip_list_t& attributes, std::string_view value) {
    auto attribute = osip_new(sdp_attribute_init);
    set_field(attribute->a_att_field, trim(next_token(value, ':')));
    set_if_given(attribute->a_att_value, trim(value));
    list_append(attributes, std::move(attribute));
}

// `media` is the media line that the following lines describe, null at the session level.
bool read_line(sdp_message_t& sdp, sdp_media_t*& media, char type, std::string_view value) {
    if (type == 'o') return read_origin(sdp, value);
    if (type == 'c') return read_connection(sdp, media, value);
    if (type == 'm') return (media = read_media(sdp, value)) != nullptr;
    if (value.empty()) return true;

    if (type == 'v') set_field(sdp.v_version, value);
    if (type == 's') set_session_name(sdp, value);
    if (type == 't') read_time(sdp, value);
    if (type == 'k') read_key(media ? media->k_key : sdp.k_key, value);
    if (type == 'a') read_attribute(media ? media->a_attributes : sdp.a_attributes, value);
    return true;
}

}  // namespace

sdp_ptr parse_sdp(std::string_view text) {
    text = trim_left(text_before(text, '\0'));
    if (!text.starts_with("v=") || has_too_many_words(text)) return nullptr;

    auto sdp = new_sdp();
    set_session_name(*sdp, "-");
    sdp_media_t* media = nullptr;
    while (!text.empty()) {
        const std::string_view line = trim(next_line(text));
        if (line.size() < 2 || line[1] != '=') continue;
        if (!read_line(*sdp, media, line[0], trim(line.substr(2)))) return nullptr;
    }
    if (!sdp->o_username) return nullptr;
    return sdp;
}

}  // namespace qnz
