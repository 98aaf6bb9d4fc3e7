#include "phone/codecs.h"

#include <span>

#include "core/log.h"
#include "core/settings.h"
#include "mg/codec_preference.h"
#include "mg/mg_map.h"
#include "phone/alias.h"
#include "phone/line.h"

namespace qnz {
namespace {

void fill_codecs(osip_rfc3264& codecs, std::span<const device_info> devices) {
    osip_rfc3264_reset_media(codecs);
    mg_map_reset();
    for (const device_info& device : devices) {
        if (device.kind != MG_DEVICE_AUDIO) continue;
        for (const media_fmt& fmt : device.formats) {
            if (const mg_item* row = mg_map_use(fmt.name))
                add_media(codecs, row->payload_type, row->sdp_name);
        }
    }
    if (gi_outband_dtmf_type == DTMF_RFC2833) add_media(codecs, gi_dtmf_pt, "telephone-event/8000");
    for (const codec_entry& codec : codecs.audio)
        LOG("%s %s %s", codec.media, codec.proto, codec.rtpmap.c_str());
}

}  // namespace

void add_media(osip_rfc3264& codecs, int payload_type, std::string_view name) {
    if (osip_rfc3264_add_audio_media(codecs, payload_type, name) != 0) LOG("media init error!");
}

void line_media_init(line& ln) {
    fill_codecs(ln.codecs, ln.mg_info ? std::span(ln.mg_info->devices) : std::span<const device_info>());
    mg_map_print();
}

void alias_media_init(alias& acc) {
    const device_info preferred = build_mg_info(acc.i_id, "mg");
    fill_codecs(acc.codecs, {&preferred, 1});
}

}  // namespace qnz
