// One media session of the stand-in gateway: its channels, and what each request does to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mg/mgproto.h"

namespace qnz::mgsim {

// Session 1 is given this local RTP port on 127.0.0.1, session 2 the next even one, and so on.
constexpr int FIRST_RTP_PORT = 20'000;

struct session {
    int number = 0;
    std::vector<channel_info> channels;
};

struct outcome {
    std::string line;                  // the request in words
    std::optional<std::string> reply;  // what follows the reply code; none for a request that makes no sense
};

outcome session_handle(session& ses, std::string_view request);

}  // namespace qnz::mgsim
