#include "osipparser2/rfc3264.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"
#include "osipparser2/sdp.h"

#define TRACE(fmt, ...)                                                         \
    log_print(log_stream::err, "%s:%d:%s():" fmt "\n", __FILE_NAME__, __LINE__, \
              __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace qnz {
namespace {

constexpr size_t MAX_AUDIO_CODECS = 100;

std::string_view encoding_of(std::string_view rtpmap) {
    return text_after(rtpmap, ' ');
}

// G.723 and G.729 go by several names, and a channel count may follow the clock rate.
bool same_encoding(std::string_view rtpmap, std::string_view remote_rtpmap) {
    const std::string_view ours = encoding_of(rtpmap);
    const std::string_view theirs = encoding_of(remote_rtpmap);
    if (ours.empty() || theirs.empty()) return false;
    return istarts_with(ours, theirs) || istarts_with(theirs, ours) || str_n_cmp(ours, theirs, "723") ||
           str_n_cmp(ours, theirs, "729");
}

std::string_view payload_to_answer(const sdp_media_t& offered, const codec_entry& codec) {
    if (!istarts_with(encoding_of(codec.rtpmap), "telephone-event")) return codec.payload;
    for (const std::string_view payload : payloads_of(&offered))
        if (same_encoding(codec.rtpmap, find_rtpmap(&offered, payload).value_or(""))) return payload;
    return codec.payload;
}

}  // namespace

bool str_n_cmp(std::string_view a, std::string_view b, std::string_view pattern) {
    return a.find(pattern) != a.npos && b.find(pattern) != b.npos;
}

void osip_rfc3264_reset_media(osip_rfc3264& context) {
    context.audio.clear();
}

int osip_rfc3264_add_audio_media(osip_rfc3264& context, int payload_type, std::string_view name) {
    if (context.audio.size() >= MAX_AUDIO_CODECS) return -1;
    context.audio.push_back({std::to_string(payload_type), format("%d %.*s", payload_type, SV_ARG(name))});
    return 0;
}

sdp_ptr osip_rfc3264_prepare_answer(const sdp_message_t& offer) {
    auto answer = new_sdp();
    set_origin(*answer, "-", "0", "0", "0.0.0.0");
    set_session_name(*answer, "-");
    set_connection(*answer, "0.0.0.0");
    for (const auto& offered : media_lines(&offer)) {
        sdp_media_t& media = append_media(*answer, media_kind(&offered), "0", media_proto(&offered));
        if (media_is(&offered, codec_entry::media)) continue;
        // Even a rejected stream must name a format (RFC 3264 section 6).
        for (const std::string_view payload : payloads_of(&offered)) add_payload(media, payload);
    }
    return answer;
}

std::optional<codec_matches> osip_rfc3264_match(const osip_rfc3264& context, const sdp_message_t& offer,
                                                int pos) {
    TRACE("CHECKPOINT");
    const sdp_media_t* remote = media_at(&offer, pos);
    if (!remote) return std::nullopt;
    TRACE("remote_med->m_media=%s", or_empty(remote->m_media));
    return media_is(remote, codec_entry::media) ? osip_rfc3264_match_audio(context, *remote)
                                                : codec_matches();
}

codec_matches osip_rfc3264_match_audio(const osip_rfc3264& context, const sdp_media_t& remote) {
    TRACE("CHECKPOINT!");
    for (const auto& attribute : attributes_of(&remote))
        TRACE("att_file = %s", or_empty(attribute.a_att_field));

    codec_matches matches;
    for (const std::string_view payload : payloads_of(&remote))
        if (const auto* codec = osip_rfc3264_find_audio(context, payload, find_rtpmap(&remote, payload)))
            matches.push_back(codec);
    return matches;
}

const codec_entry* osip_rfc3264_find_audio(const osip_rfc3264& context, std::string_view payload,
                                           std::optional<std::string_view> remote_rtpmap) {
    for (const codec_entry& codec : context.audio) {
        if (!remote_rtpmap) TRACE("compare between %s and %.*s", codec.payload.c_str(), SV_ARG(payload));
        if (remote_rtpmap ? same_encoding(codec.rtpmap, *remote_rtpmap) : iequals(codec.payload, payload))
            return &codec;
    }
    return nullptr;
}

int osip_rfc3264_complete_answer(const sdp_message_t& offer, sdp_message_t& answer, const codec_entry& codec,
                                 int pos) {
    const sdp_media_t* offered = media_at(&offer, pos);
    sdp_media_t* media = media_at(&answer, pos);
    if (!offered || !media) return -1;

    const std::string_view payload = payload_to_answer(*offered, codec);
    if (std::ranges::count(payloads_of(media), payload) > 0) return 0;
    add_payload(*media, payload);
    add_attribute(*media, "rtpmap", format("%.*s %.*s", SV_ARG(payload), SV_ARG(encoding_of(codec.rtpmap))));
    return 0;
}

}  // namespace qnz
