// What travels between the daemon and the media gateway: frames, message codes and records.
// docs/gateway-protocol.md gives the byte layouts.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/clock.h"

namespace qnz {

enum mg_message : std::uint8_t {
    MG_GET_INFO = 1,
    MG_GET_INFO_REPLY = 2,
    MG_OPEN_CHANNEL = 3,
    MG_OPEN_CHANNEL_REPLY = 4,
    MG_SET_CHANNEL_INFO = 5,
    MG_SET_CHANNEL_INFO_REPLY = 6,
    MG_SET_CHANNEL_ENABLE = 7,
    MG_SET_CHANNEL_ENABLE_REPLY = 8,
    MG_CLOSE_CHANNEL = 9,
    MG_CLOSE_CHANNEL_REPLY = 10,
    MG_SEND_EVENT = 13,
    MG_SEND_EVENT_REPLY = 14,
    MG_SET_SESSION_ATTR = 15,
    MG_SET_SESSION_ATTR_REPLY = 16,
};

enum mg_enable_mode : std::uint8_t { MG_CHANNEL_OFF = 0, MG_CHANNEL_ON = 1, MG_CHANNEL_CONFERENCE = 2 };

enum mg_device_kind : std::uint8_t {
    MG_DEVICE_AUDIO = 1,
    MG_DEVICE_VIDEO = 2,
    MG_DEVICE_INPUT = 3,
    MG_DEVICE_DATA = 4,
};

// The places in channel_info::addr.
enum mg_address_place { MG_LOCAL_RTP, MG_LOCAL_RTCP, MG_REMOTE_RTP, MG_REMOTE_RTCP };

constexpr int MG_EVENT_DTMF = 6;
constexpr size_t MG_MAX_FORMATS = 16;
constexpr size_t MG_MAX_DEVICES = 16;
constexpr size_t MG_MAX_BODY = 0xffff;

// A codec. Telephone events and the T.38 parameters travel in the same record.
struct media_fmt {
    std::string name;
    std::uint8_t payload_type = 0;
    std::uint32_t bit_rate = 0;
    std::uint32_t clock_rate = 0;
    std::uint16_t frame_size = 0;
    std::uint16_t frame_samples = 0;
    std::uint16_t frames_per_packet = 0;
    std::uint16_t frame_ms = 0;

    bool operator==(const media_fmt&) const = default;
};

struct channel_info {
    std::uint32_t channel_id = 0;
    std::int32_t channel_type = 0;
    int channel_mode = 0;
    std::array<std::optional<sockaddr_in>, 4> addr;
    std::optional<media_fmt> fmt;
};

struct device_info {
    mg_device_kind kind = MG_DEVICE_AUDIO;
    std::string name;
    std::vector<media_fmt> formats;
};

struct media_gateway_info {
    std::string type;
    std::uint16_t value = 0;  // only the low byte is sent; decoded, the high byte is the device count
    std::vector<device_info> devices;
};

struct mg_event {
    int type = 0;
    int ses_id = -1;
    std::uint32_t channel_id = 0;
    std::string data;
};

// 0 for the same payload type, unless that is 255, or for the same name; otherwise -1.
int media_fmt_compare(const media_fmt& a, const media_fmt& b);

// These fail on a format without a name, an address that is not IPv4 and an unknown kind of device.
std::optional<std::string> encode_sin(const std::optional<sockaddr_in>& address);
std::optional<std::string> encode_media_fmt(const media_fmt& fmt);
std::optional<std::string> encode_channel_info(const channel_info& channel);
std::optional<std::string> encode_device_info(const device_info& device);
std::optional<std::string> encode_media_gateway_info(const media_gateway_info& info);

// Six zero bytes are no address.
std::optional<sockaddr_in> decode_sin(byte_reader& in);

// A record that is cut short fails as a whole. Formats and devices beyond the 16th are passed over.
std::optional<media_fmt> decode_media_fmt(byte_reader& in);
std::optional<device_info> decode_device_info(byte_reader& in);
std::optional<media_gateway_info> decode_media_gateway_info(byte_reader& in);
// Only its length says whether a channel carries a format, so it is always the end of its message.
std::optional<channel_info> decode_channel_info(std::string_view bytes);

// One frame each way. After a failure the stream may stand in mid-frame and must not be used again.
int mgcli_send_packet(int fd, std::string_view body, msec deadline);
std::optional<std::string> mgcli_recv_packet(int fd, msec deadline);

}  // namespace qnz
