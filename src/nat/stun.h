// STUN messages (RFC 3489), with which the daemon learns the public address of its SIP socket.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnz {

constexpr std::uint16_t STUN_PORT = 3478;
constexpr std::uint16_t STUN_BINDING_REQUEST = 0x0001;
constexpr std::uint16_t STUN_BINDING_RESPONSE = 0x0101;
constexpr size_t STUN_MAX_STRING = 256;  // a text is shorter than this

using stun_id = std::array<std::uint8_t, 16>;

// Both in host order.
struct StunAddress4 {
    std::uint16_t port = 0;
    std::uint32_t addr = 0;
    bool operator==(const StunAddress4&) const = default;
};

struct StunError {
    std::uint8_t errorClass = 0;
    std::uint8_t number = 0;
    std::string reason;
};

struct StunMsgHdr {
    std::uint16_t msgType = 0;
    std::uint16_t msgLength = 0;
    stun_id id{};
};

// A parsed attribute is present only when its value was sound.
struct StunMsg {
    StunMsgHdr msgHdr;
    std::optional<StunAddress4> mappedAddress;
    std::optional<StunAddress4> responseAddress;
    std::optional<std::uint32_t> changeRequest;
    std::optional<StunAddress4> sourceAddress;
    std::optional<StunAddress4> changedAddress;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> messageIntegrity;
    std::optional<StunError> errorCode;
    std::optional<std::vector<std::uint16_t>> unknownAttributes;
    std::optional<StunAddress4> reflectedFrom;
};

// A binding request with a random transaction id. An `id` other than 0 becomes the id's first byte.
StunMsg stunBuildReqSimple(std::string_view username, bool changePort, bool changeIp, unsigned id);

// Nothing when a text or list is too long, or a text is not a multiple of 4 bytes.
std::optional<std::string> stunEncodeMessage(const StunMsg& msg, std::string_view password, bool verbose);

// Whether the whole datagram is well formed. What was read before a fault stays in `msg`.
bool stunParseMessage(std::string_view data, StunMsg& msg, bool verbose);

std::uint32_t stunRand();
void printStunAddress4(const StunAddress4& address);

// The 20 bytes of MESSAGE-INTEGRITY. A placeholder, not a keyed digest: it proves nothing.
std::string stunComputeIntegrity(std::string_view data, std::string_view key);

}  // namespace qnz
