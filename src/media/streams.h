// Which media line of a session description carries the call, and with which codecs.
#pragma once

#include <string_view>
#include <vector>

#include "osipparser2/rfc3264.h"
#include "phone/fwd.h"

namespace qnz {

// The key type by which both ends announce the fast cipher.
constexpr std::string_view FAST_CRYPT_KEY_TYPE = "W-KJmhdp";
constexpr std::string_view TELEPHONE_EVENT = "telephone-event";

bool is_secure_rtp(const sdp_media_t& media);

// The positions of the lines of this kind that are not secure RTP. Those declined with port 0 come last.
std::vector<int> usable_streams(const sdp_message_t* sdp, std::string_view kind);

// The payload number that this line gives to the encoding, or -1. Of several clock rates, 8000 wins.
int stream_payload_type(const sdp_media_t& media, std::string_view encoding);

// The account's codecs with gi_alias_codec, else the line's.
const osip_rfc3264& codecs_of(const call& c);

struct audio_match {
    int pos = -1;  // no line has a codec of ours
    codec_matches codecs;
    bool only_events = false;  // but one has telephone events
};

// The first usable audio line with a voice codec of ours.
audio_match match_audio_stream(const osip_rfc3264& codecs, const sdp_message_t& remote);

}  // namespace qnz
