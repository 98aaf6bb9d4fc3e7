#include "osipparser2/sdp.h"

#include "core/text.h"

namespace qnz {
namespace {

constexpr osip_list_t EMPTY_LIST{};

std::optional<std::string_view> first_value(items<sdp_attribute_t> attributes, std::string_view name) {
    for (const auto& attribute : attributes)
        if (attribute_is(attribute, name)) return attribute_value(attribute);
    return std::nullopt;
}

std::string_view address_of(const sdp_connection_t* connection) {
    return view_of(connection ? connection->c_addr : nullptr);
}

}  // namespace

sdp_ptr new_sdp() {
    auto sdp = osip_new(sdp_message_init);
    set_field(sdp->v_version, "0");
    sdp_message_t_time_descr_add(sdp.get(), osip_copy("0"), osip_copy("0"));
    return sdp;
}

std::string to_text(const sdp_message_t* sdp) {
    char* text = nullptr;
    // The library's writer changes nothing, whatever its declaration says.
    if (!sdp || sdp_message_to_str(const_cast<sdp_message_t*>(sdp), &text) != 0) return "";
    return or_empty(osip_ptr<char>(text).get());
}

sdp_ptr clone(const sdp_message_t* sdp) {
    return parse_sdp(to_text(sdp));
}

items<sdp_media_t> media_lines(const sdp_message_t* sdp) {
    return items<sdp_media_t>(sdp ? sdp->m_medias : EMPTY_LIST);
}

sdp_media_t* media_at(const sdp_message_t* sdp, int pos) {
    return sdp ? item_at<sdp_media_t>(sdp->m_medias, pos) : nullptr;
}

sdp_media_t* find_media(const sdp_message_t* sdp, std::string_view kind) {
    for (auto& media : media_lines(sdp))
        if (media_is(&media, kind)) return &media;
    return nullptr;
}

bool media_is(const sdp_media_t* media, std::string_view kind) {
    return iequals(media_kind(media), kind);
}

std::string_view media_kind(const sdp_media_t* media) {
    return view_of(media ? media->m_media : nullptr);
}

std::string_view media_port(const sdp_media_t* media) {
    return view_of(media ? media->m_port : nullptr);
}

std::string_view media_proto(const sdp_media_t* media) {
    return view_of(media ? media->m_proto : nullptr);
}

std::vector<std::string_view> payloads_of(const sdp_media_t* media) {
    std::vector<std::string_view> payloads;
    for (const char& text : items<char>(media ? media->m_payloads : EMPTY_LIST)) payloads.emplace_back(&text);
    return payloads;
}

items<sdp_attribute_t> attributes_of(const sdp_media_t* media) {
    return items<sdp_attribute_t>(media ? media->a_attributes : EMPTY_LIST);
}

items<sdp_attribute_t> attributes_of(const sdp_message_t* sdp) {
    return items<sdp_attribute_t>(sdp ? sdp->a_attributes : EMPTY_LIST);
}

bool attribute_is(const sdp_attribute_t& attribute, std::string_view name) {
    return iequals(attribute_name(attribute), name);
}

std::string_view attribute_name(const sdp_attribute_t& attribute) {
    return view_of(attribute.a_att_field);
}

std::string_view attribute_value(const sdp_attribute_t& attribute) {
    return view_of(attribute.a_att_value);
}

std::optional<std::string_view> find_attribute(const sdp_media_t* media, std::string_view name) {
    return first_value(attributes_of(media), name);
}

std::optional<std::string_view> find_attribute(const sdp_message_t* sdp, std::string_view name) {
    return first_value(attributes_of(sdp), name);
}

std::optional<std::string_view> find_rtpmap(const sdp_media_t* media, std::string_view payload) {
    for (const auto& attribute : attributes_of(media)) {
        const std::string_view value = attribute_value(attribute);
        if (attribute_is(attribute, "rtpmap") && iequals(text_before(value, ' '), payload)) return value;
    }
    return std::nullopt;
}

std::string_view connection_address(const sdp_message_t* sdp) {
    return address_of(sdp ? sdp->c_connection : nullptr);
}

std::string_view connection_address(const sdp_media_t* media) {
    return address_of(media ? first_item<sdp_connection_t>(media->c_connections) : nullptr);
}

std::string_view connection_address(const sdp_message_t* sdp, const sdp_media_t* media) {
    const std::string_view own = connection_address(media);
    return own.empty() ? connection_address(sdp) : own;
}

std::optional<std::string_view> key_type(const sdp_media_t* media) {
    if (!media || !media->k_key) return std::nullopt;
    return view_of(media->k_key->k_keytype);
}

std::string_view session_version(const sdp_message_t* sdp) {
    return view_of(sdp ? sdp->o_sess_version : nullptr);
}

void set_origin(sdp_message_t& sdp, std::string_view user, std::string_view id, std::string_view version,
                std::string_view address) {
    set_field(sdp.o_username, user);
    set_field(sdp.o_sess_id, id);
    set_field(sdp.o_sess_version, version);
    set_field(sdp.o_nettype, "IN");
    set_field(sdp.o_addrtype, "IP4");
    set_field(sdp.o_addr, address);
}

void set_session_name(sdp_message_t& sdp, std::string_view name) {
    set_field(sdp.s_name, name);
}

void set_connection(sdp_message_t& sdp, std::string_view address) {
    auto connection = osip_new(sdp_connection_init);
    set_field(connection->c_nettype, "IN");
    set_field(connection->c_addrtype, "IP4");
    set_field(connection->c_addr, address);
    set_field(sdp.c_connection, std::move(connection));
}

void set_key(sdp_media_t& media, std::string_view type) {
    auto key = osip_new(sdp_key_init);
    set_field(key->k_keytype, type);
    set_field(media.k_key, std::move(key));
}

sdp_media_t& append_media(sdp_message_t& sdp, std::string_view kind, std::string_view port,
                          std::string_view proto) {
    auto owner = osip_new(sdp_media_init);
    sdp_media_t& media = *owner;
    set_field(media.m_media, kind);
    set_field(media.m_port, port);
    set_field(media.m_proto, proto);
    list_append(sdp.m_medias, std::move(owner));
    return media;
}

void remove_media(sdp_message_t& sdp, int pos) {
    list_take<sdp_media_t>(sdp.m_medias, pos);
}

void add_payload(sdp_media_t& media, std::string_view payload) {
    list_append(media.m_payloads, osip_ptr<char>(osip_copy(payload)));
}

void add_attribute(sdp_media_t& media, std::string_view name, std::string_view value) {
    auto attribute = osip_new(sdp_attribute_init);
    set_field(attribute->a_att_field, name);
    if (!value.empty()) set_field(attribute->a_att_value, value);
    list_append(media.a_attributes, std::move(attribute));
}

}  // namespace qnz
