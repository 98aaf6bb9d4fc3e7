// Session descriptions (RFC 4566): reading, writing and editing the parser library's SDP objects. Accessors
// take null and give an empty view or null for what is missing. Names and media kinds ignore case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "osipparser2/handles.h"

namespace qnz {

// Version 0 and the time "0 0". It can be written once it has an origin and a name.
sdp_ptr new_sdp();

// Takes any line ends and any order of the session's lines, and skips lines that it has no use for. Null
// when the text does not begin with a version, has no origin, has a malformed media or connection line, or
// runs to thousands of words.
sdp_ptr parse_sdp(std::string_view text);

std::string to_text(const sdp_message_t* sdp);  // empty when it cannot be written
sdp_ptr clone(const sdp_message_t* sdp);

items<sdp_media_t> media_lines(const sdp_message_t* sdp);
sdp_media_t* media_at(const sdp_message_t* sdp, int pos);
sdp_media_t* find_media(const sdp_message_t* sdp, std::string_view kind);  // the first of that kind

bool media_is(const sdp_media_t* media, std::string_view kind);
std::string_view media_kind(const sdp_media_t* media);
std::string_view media_port(const sdp_media_t* media);
std::string_view media_proto(const sdp_media_t* media);
std::vector<std::string_view> payloads_of(const sdp_media_t* media);

items<sdp_attribute_t> attributes_of(const sdp_media_t* media);
items<sdp_attribute_t> attributes_of(const sdp_message_t* sdp);  // those of the session level
bool attribute_is(const sdp_attribute_t& attribute, std::string_view name);
std::string_view attribute_name(const sdp_attribute_t& attribute);
std::string_view attribute_value(const sdp_attribute_t& attribute);
// The value of the first attribute of that name; an empty view for a flag such as "sendonly".
std::optional<std::string_view> find_attribute(const sdp_media_t* media, std::string_view name);
std::optional<std::string_view> find_attribute(const sdp_message_t* sdp, std::string_view name);
// The whole value, such as "18 G729/8000", of the rtpmap for exactly this payload number.
std::optional<std::string_view> find_rtpmap(const sdp_media_t* media, std::string_view payload);

std::string_view connection_address(const sdp_message_t* sdp);  // that of the session level
std::string_view connection_address(const sdp_media_t* media);  // the media line's own
// The media line's own, else the session's.
std::string_view connection_address(const sdp_message_t* sdp, const sdp_media_t* media);

std::optional<std::string_view> key_type(const sdp_media_t* media);
std::string_view session_version(const sdp_message_t* sdp);

// Each of these replaces what was there. Addresses are "IN IP4". For a single field, such as m_port or
// o_sess_version, there is set_field().
void set_origin(sdp_message_t& sdp, std::string_view user, std::string_view id, std::string_view version,
                std::string_view address);
void set_session_name(sdp_message_t& sdp, std::string_view name);
void set_connection(sdp_message_t& sdp, std::string_view address);
void set_key(sdp_media_t& media, std::string_view type);

sdp_media_t& append_media(sdp_message_t& sdp, std::string_view kind, std::string_view port,
                          std::string_view proto);
void remove_media(sdp_message_t& sdp, int pos);
void add_payload(sdp_media_t& media, std::string_view payload);
void add_attribute(sdp_media_t& media, std::string_view name, std::string_view value = {});

}  // namespace qnz
