#include "mg/mgproto.h"

#include <cstring>

#include "core/address.h"
#include "core/log.h"
#include "core/socket_io.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr size_t TEXT_SIZE = 32;
constexpr size_t ADDRESS_SIZE = 6;
constexpr std::uint8_t NO_PAYLOAD_TYPE = 255;
constexpr std::uint8_t UNUSED_BYTE = 0;

std::string text_field(std::string_view text) {
    std::string field(text);
    field.resize(TEXT_SIZE);
    return field;
}

std::string read_text_field(byte_reader& in) {
    return std::string(text_before(in.take(TEXT_SIZE), '\0'));
}

bool is_device_kind(int kind) {
    return kind >= MG_DEVICE_AUDIO && kind <= MG_DEVICE_DATA;
}

bool append(std::string& out, const std::optional<std::string>& part) {
    if (part) out += *part;
    return part.has_value();
}

// A count byte and the records behind it.
template <class T, class Encode>
bool append_list(std::string& out, const std::vector<T>& records, Encode encode) {
    put_u8(out, static_cast<std::uint8_t>(records.size()));
    for (const T& record : records) {
        if (!append(out, encode(record))) return false;
    }
    return true;
}

// Reads every record, kept or not, so that whatever follows is found at its own offset.
template <class T, class Decode>
bool read_list(byte_reader& in, int count, std::vector<T>& records, size_t capacity, Decode decode) {
    for (int i = 0; i < count; ++i) {
        std::optional<T> record = decode(in);
        if (!record) return false;
        if (records.size() < capacity) records.push_back(std::move(*record));
    }
    return in.ok();
}

}  // namespace

int media_fmt_compare(const media_fmt& a, const media_fmt& b) {
    if (a.payload_type == b.payload_type && a.payload_type != NO_PAYLOAD_TYPE) return 0;
    return a.name == b.name ? 0 : -1;
}

std::optional<std::string> encode_sin(const std::optional<sockaddr_in>& address) {
    if (!address) return std::string(ADDRESS_SIZE, '\0');
    if (address->sin_family != AF_INET) return std::nullopt;
    std::string out;
    put_be32(out, ntohl(address->sin_addr.s_addr));
    put_be16(out, port_of(*address));
    return out;
}

std::optional<std::string> encode_media_fmt(const media_fmt& fmt) {
    if (fmt.name.empty()) {
        LOG_FAILED();
        return std::nullopt;
    }
    std::string out = text_field(fmt.name);
    put_u8(out, fmt.payload_type);
    put_le32(out, fmt.bit_rate);
    put_u8(out, UNUSED_BYTE);
    put_le32(out, fmt.clock_rate);
    put_le16(out, fmt.frame_size);
    put_le16(out, fmt.frame_samples);
    put_le16(out, fmt.frames_per_packet);
    put_le16(out, fmt.frame_ms);
    put_u8(out, UNUSED_BYTE);
    return out;
}

std::optional<std::string> encode_channel_info(const channel_info& channel) {
    std::string out;
    put_le32(out, channel.channel_id);
    put_le32(out, static_cast<std::uint32_t>(channel.channel_type));
    put_u8(out, static_cast<std::uint8_t>(channel.channel_mode));
    for (const auto& address : channel.addr) {
        if (!append(out, encode_sin(address))) return std::nullopt;
    }
    if (channel.fmt && !append(out, encode_media_fmt(*channel.fmt))) return std::nullopt;
    return out;
}

std::optional<std::string> encode_device_info(const device_info& device) {
    std::string out;
    put_u8(out, device.kind);
    out += text_field(device.name);
    if (is_device_kind(device.kind) && append_list(out, device.formats, encode_media_fmt)) return out;
    LOG_FAILED();
    return std::nullopt;
}

std::optional<std::string> encode_media_gateway_info(const media_gateway_info& info) {
    std::string out = text_field(info.type);
    put_u8(out, UNUSED_BYTE);
    put_u8(out, static_cast<std::uint8_t>(info.value));
    if (append_list(out, info.devices, encode_device_info)) return out;
    LOG_FAILED();
    return std::nullopt;
}

std::optional<sockaddr_in> decode_sin(byte_reader& in) {
    const std::uint32_t address = in.be32();
    const std::uint16_t port = in.be16();
    if (address == 0 && port == 0) return std::nullopt;
    return make_sockaddr_in(htonl(address), port);
}

std::optional<media_fmt> decode_media_fmt(byte_reader& in) {
    media_fmt fmt;
    fmt.name = read_text_field(in);
    fmt.payload_type = in.u8();
    fmt.bit_rate = in.le32();
    in.take(sizeof UNUSED_BYTE);
    fmt.clock_rate = in.le32();
    fmt.frame_size = in.le16();
    fmt.frame_samples = in.le16();
    fmt.frames_per_packet = in.le16();
    fmt.frame_ms = in.le16();
    in.take(sizeof UNUSED_BYTE);
    if (!in.ok()) return std::nullopt;
    return fmt;
}

std::optional<channel_info> decode_channel_info(std::string_view bytes) {
    byte_reader in(bytes);
    channel_info channel;
    channel.channel_id = in.le32();
    channel.channel_type = static_cast<std::int32_t>(in.le32());
    channel.channel_mode = in.u8();
    for (auto& address : channel.addr) address = decode_sin(in);
    if (!in.rest().empty()) channel.fmt = decode_media_fmt(in);
    if (!in.ok()) return std::nullopt;
    return channel;
}

std::optional<device_info> decode_device_info(byte_reader& in) {
    const std::uint8_t kind = in.u8();
    if (!is_device_kind(kind)) return std::nullopt;
    device_info device{static_cast<mg_device_kind>(kind), read_text_field(in)};
    if (!read_list(in, in.u8(), device.formats, MG_MAX_FORMATS, decode_media_fmt)) return std::nullopt;
    return device;
}

std::optional<media_gateway_info> decode_media_gateway_info(byte_reader& in) {
    media_gateway_info info{read_text_field(in)};
    in.take(sizeof UNUSED_BYTE);
    info.value = in.le16();
    if (!read_list(in, info.value >> 8, info.devices, MG_MAX_DEVICES, decode_device_info))
        return std::nullopt;
    return info;
}

int mgcli_send_packet(int fd, std::string_view body, msec deadline) {
    if (body.size() > MG_MAX_BODY) return -1;
    std::string frame;
    put_le16(frame, static_cast<std::uint16_t>(body.size()));
    frame += body;
    const int error = send_all_by(fd, frame, deadline);
    if (error) LOG("Error:%s", std::strerror(error));
    return error ? -1 : 0;
}

std::optional<std::string> mgcli_recv_packet(int fd, msec deadline) {
    std::string length(sizeof(std::uint16_t), '\0');
    int error = recv_all_by(fd, length, deadline);
    std::string body(error ? 0 : byte_reader(length).le16(), '\0');
    if (!body.empty()) error = recv_all_by(fd, body, deadline);
    if (!error) return body;
    LOG("Error:%s", std::strerror(error));
    return std::nullopt;
}

}  // namespace qnz
