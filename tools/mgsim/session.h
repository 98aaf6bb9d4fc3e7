// One media session of the stand-in gateway: its channels, and what each request does to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg/mgproto.h"

namespace qnz::mgsim {

struct session {
    int number = 0;
    std::uint16_t rtp_port = 0;  // on 127.0.0.1
    std::vector<channel_info> channels;
};

struct outcome {
    std::string line;                  // the request in words
    std::optional<std::string> reply;  // what follows the reply code; none for a request that makes no sense
};

outcome session_handle(session& ses, std::string_view request);

}  // namespace qnz::mgsim
