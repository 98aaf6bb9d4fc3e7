#include "media/streams.h"

#include <algorithm>

#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/sdp.h"
#include "phone/group.h"

namespace qnz {
namespace {

bool icontains(std::string_view text, std::string_view part) {
    return to_lower(text).find(to_lower(part)) != std::string::npos;
}

bool is_voice(const codec_entry* codec) {
    return !icontains(codec->rtpmap, TELEPHONE_EVENT);
}

int first_mapping(const sdp_media_t& media, std::string_view encoding) {
    for (const sdp_attribute_t& attribute : attributes_of(&media)) {
        const std::string_view value = attribute_value(attribute);
        if (attribute_is(attribute, "rtpmap") && icontains(value, encoding)) return to_int(value);
    }
    return -1;
}

}  // namespace

bool is_secure_rtp(const sdp_media_t& media) {
    return icontains(media_proto(&media), "RTP/SAVP");
}

std::vector<int> usable_streams(const sdp_message_t* sdp, std::string_view kind) {
    std::vector<int> usable;
    std::vector<int> declined;
    int pos = 0;
    for (const sdp_media_t& media : media_lines(sdp)) {
        if (media_is(&media, kind) && !is_secure_rtp(media)) {
            (to_int(media_port(&media)) != 0 ? usable : declined).push_back(pos);
        }
        ++pos;
    }
    usable.insert(usable.end(), declined.begin(), declined.end());
    return usable;
}

int stream_payload_type(const sdp_media_t& media, std::string_view encoding) {
    const int narrowband = first_mapping(media, std::string(encoding) + "/8000");
    return narrowband >= 0 ? narrowband : first_mapping(media, encoding);
}

const osip_rfc3264& codecs_of(const call& c) {
    const line& ln = line_of(c);
    const alias* acc = c.alias ? c.alias : ln.alias;
    return gi_alias_codec && acc ? acc->codecs : ln.codecs;
}

audio_match match_audio_stream(const osip_rfc3264& codecs, const sdp_message_t& remote) {
    audio_match none;
    for (int pos : usable_streams(&remote, "audio")) {
        codec_matches found = osip_rfc3264_match(codecs, remote, pos).value_or(codec_matches{});
        if (std::any_of(found.begin(), found.end(), is_voice)) return {pos, std::move(found)};
        none.only_events |= !found.empty();
    }
    return none;
}

}  // namespace qnz
