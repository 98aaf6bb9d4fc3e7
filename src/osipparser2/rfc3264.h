// Offer and answer (RFC 3264): the codecs that we speak, and which of them an offer's media lines name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "osipparser2/handles.h"

namespace qnz {

struct codec_entry {
    static constexpr const char* media = "audio";
    static constexpr const char* proto = "RTP/AVP";

    std::string payload;  // "0"
    std::string rtpmap;   // "0 PCMU/8000"

    bool operator==(const codec_entry&) const = default;
};

struct osip_rfc3264 {
    std::vector<codec_entry> audio;  // in order of preference
};

// They point into the context and last until it changes.
using codec_matches = std::vector<const codec_entry*>;

void osip_rfc3264_reset_media(osip_rfc3264& context);
// Appends a codec, its name being such as "PCMU/8000"; -1 when all 100 places are taken.
int osip_rfc3264_add_audio_media(osip_rfc3264& context, int payload_type, std::string_view name);

// The frame of an answer: for each offered media line one of the same kind and protocol, with port 0. An
// audio line gets its formats from osip_rfc3264_complete_answer(). Origin, name and connection are
// placeholders. Never null.
sdp_ptr osip_rfc3264_prepare_answer(const sdp_message_t& offer);

// Our codecs for the media line at `pos`, in the offer's order; nothing when there is no such line. We have
// codecs for audio only, so the list is empty for every other kind.
std::optional<codec_matches> osip_rfc3264_match(const osip_rfc3264& context, const sdp_message_t& offer,
                                                int pos);
codec_matches osip_rfc3264_match_audio(const osip_rfc3264& context, const sdp_media_t& remote);
const codec_entry* osip_rfc3264_find_audio(const osip_rfc3264& context, std::string_view payload,
                                           std::optional<std::string_view> remote_rtpmap);

// Adds a matched codec to the answer's media line at `pos`, unless it is there already. Telephone events go
// under the offer's payload number. -1 when the offer or the answer has no such line.
int osip_rfc3264_complete_answer(const sdp_message_t& offer, sdp_message_t& answer, const codec_entry& codec,
                                 int pos);

// Whether both texts contain the pattern.
bool str_n_cmp(std::string_view a, std::string_view b, std::string_view pattern);

}  // namespace qnz
