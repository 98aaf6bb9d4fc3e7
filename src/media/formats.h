// What a session description says, in the gateway's terms.
#pragma once

#include <optional>

#include "mg/mgproto.h"
#include "osipparser2/handles.h"

namespace qnz {

struct codec_choice {
    const sdp_media_t* media;  // the line that names it
    media_fmt fmt;
};

// The first codec of the codec map that a usable audio line names, by payload number or else by name.
std::optional<codec_choice> choose_codec(const sdp_message_t& sdp);

// The T.38 attributes of all image lines. The format has no name yet.
media_fmt get_t38_fmt_from_sdp(const sdp_message_t& sdp);

}  // namespace qnz
