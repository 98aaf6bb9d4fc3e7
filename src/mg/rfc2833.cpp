#include "mg/rfc2833.h"

#include <algorithm>
#include <string_view>

#include "core/bytes.h"

namespace qnz {
namespace {

// A key's place is its event code.
constexpr std::string_view KEYS = "0123456789*#";

constexpr int PAYLOADS = 5;
constexpr int FIRST_FINAL_PAYLOAD = 2;  // it is sent three times (section 3.6)
constexpr int DURATION_STEP = 160;
constexpr int END_BIT = 0x80;
constexpr int VOLUME_MASK = 0x3f;

}  // namespace

std::optional<rfc2833_event> rfc2833_create_event(char key) {
    const size_t code = KEYS.find(key);
    if (code == KEYS.npos) return std::nullopt;
    return rfc2833_event{.event = static_cast<int>(code)};
}

int rfc2833_fill_buffer(rfc2833_event& event, std::string& out) {
    if (event.count >= PAYLOADS) return -1;
    const int duration = DURATION_STEP * (std::min(event.count, FIRST_FINAL_PAYLOAD) + 1);
    const int end = event.count >= FIRST_FINAL_PAYLOAD ? END_BIT : 0;
    out.clear();
    put_u8(out, static_cast<std::uint8_t>(event.event));
    put_u8(out, static_cast<std::uint8_t>(end | (event.volume & VOLUME_MASK)));
    put_be16(out, static_cast<std::uint16_t>(duration));
    ++event.count;
    return duration;
}

}  // namespace qnz
