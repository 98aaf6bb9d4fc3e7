#include "media/formats.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"
#include "media/streams.h"
#include "mg/mg_map.h"
#include "osipparser2/sdp.h"

namespace qnz {
namespace {

// Where the T.38 options go in the place of the bit rate.
constexpr int FILL_BIT_REMOVAL_SHIFT = 5;
constexpr int TRANSCODING_JBIG_SHIFT = 6;
constexpr int TRANSCODING_MMR_SHIFT = 7;

struct named_codec {
    const mg_item* row = nullptr;
    std::string_view encoding;  // "PCMU/8000"
};

named_codec codec_by_payload(const sdp_media_t& media) {
    for (std::string_view payload : payloads_of(&media)) {
        const mg_item* row = find_mg_item_by_pt(to_int(payload));
        // A format that is no number reads as 0, and is not PCMU for that.
        if (!row || payload != std::to_string(row->payload_type)) continue;
        LOG("find payload type: %.*s", SV_ARG(payload));
        return {row, row->sdp_name};
    }
    return {};
}

named_codec codec_by_rtpmap(const sdp_media_t& media) {
    for (const sdp_attribute_t& attribute : attributes_of(&media)) {
        if (!attribute_is(attribute, "rtpmap")) continue;
        const std::string_view value = trim(attribute_value(attribute));
        LOG("attribute:%.*s=%.*s", SV_ARG(attribute_name(attribute)), SV_ARG(value));
        LOG("li_type=%d", to_int(value));
        const std::string_view encoding = trim_left(text_after(value, ' '));
        if (const mg_item* row = find_mg_item_by_sdp(encoding)) return {row, encoding};
    }
    return {};
}

int ptime_of(const sdp_media_t& media) {
    for (const sdp_attribute_t& attribute : attributes_of(&media)) {
        const std::string_view value = attribute_value(attribute);
        LOG("attribute:%.*s->%.*s", SV_ARG(attribute_name(attribute)), SV_ARG(value));
        if (!attribute_is(attribute, "ptime")) continue;
        LOG("ptime = %.*s", SV_ARG(value));
        return to_int(value);
    }
    return 0;
}

std::uint16_t frames_per_packet(const mg_item& row, std::int64_t ptime) {
    if (ptime <= 0) return static_cast<std::uint16_t>(row.frames_per_packet);
    const std::int64_t nearest = (row.frame_ms / 2 + ptime) / row.frame_ms;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(nearest, 1, UINT16_MAX));
}

media_fmt gateway_format(const named_codec& codec, int ptime) {
    const mg_item& row = *codec.row;
    LOG("name=%s %s", row.sdp_name, row.mg_format.c_str());
    LOG("name:%s", row.mg_format.c_str());
    return {
        .name = row.mg_format,
        .payload_type = static_cast<std::uint8_t>(row.payload_type),
        .clock_rate = static_cast<std::uint32_t>(to_int(text_after(codec.encoding, '/'))),
        .frame_size = static_cast<std::uint16_t>(row.frame_size),
        .frames_per_packet = frames_per_packet(row, ptime),
        .frame_ms = static_cast<std::uint16_t>(row.frame_ms),
    };
}

void read_t38_attribute(media_fmt& fmt, const sdp_attribute_t& attribute) {
    const std::string_view value = trim(attribute_value(attribute));
    if (value.empty()) return;
    const std::uint32_t number = to_uint(value);
    const auto is = [&](std::string_view name) { return attribute_is(attribute, name); };

    if (is("T38FaxVersion")) fmt.payload_type = static_cast<std::uint8_t>(number);
    if (is("T38FaxFillBitRemoval")) fmt.bit_rate |= number << FILL_BIT_REMOVAL_SHIFT;
    if (is("T38FaxTranscodingJBIG")) fmt.bit_rate |= number << TRANSCODING_JBIG_SHIFT;
    if (is("T38FaxTranscodingMMR")) fmt.bit_rate |= number << TRANSCODING_MMR_SHIFT;
    if (is("T38FaxRateManagement") && iequals(value, "localTCF")) fmt.clock_rate = 0;
    if (is("T38FaxRateManagement") && iequals(value, "transferredTCF")) fmt.clock_rate = 1;
    if (is("T38FaxMaxBuffer")) fmt.frame_size = static_cast<std::uint16_t>(number);
    if (is("T38FaxMaxDatagram")) fmt.frame_samples = static_cast<std::uint16_t>(number);
    if (is("T38FaxUdpEC") && iequals(value, "t38UDPFEC")) fmt.frames_per_packet = 1;
    if (is("T38FaxUdpEC") && iequals(value, "t38UDPRedundancy")) fmt.frames_per_packet = 0;
}

}  // namespace

std::optional<codec_choice> choose_codec(const sdp_message_t& sdp) {
    for (int pos : usable_streams(&sdp, "audio")) {
        const sdp_media_t& media = *media_at(&sdp, pos);
        named_codec codec = codec_by_payload(media);
        if (!codec.row) codec = codec_by_rtpmap(media);
        if (codec.row) return codec_choice{&media, gateway_format(codec, ptime_of(media))};
    }
    LOG("No match codec with MG");
    return std::nullopt;
}

media_fmt get_t38_fmt_from_sdp(const sdp_message_t& sdp) {
    media_fmt fmt;
    for (const sdp_media_t& media : media_lines(&sdp)) {
        if (!media_is(&media, "image")) continue;
        for (const sdp_attribute_t& attribute : attributes_of(&media)) read_t38_attribute(fmt, attribute);
    }
    return fmt;
}

}  // namespace qnz
