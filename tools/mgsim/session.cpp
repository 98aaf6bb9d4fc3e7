/*
 * Works out the answer to one request of one session, without any input or output of its own. The
 * first byte picks the handler, which reads the rest in order and gives back a line for the record
 * and a reply. A missing reply means refusal, while an empty one is an acceptance without data.
 * Handlers change the session they are given, so a caller that may still refuse has to pass a
 * copy.
 */
#include "mgsim/session.h"

#include <algorithm>

#include "core/address.h"
#include "core/log.h"
#include "core/text.h"

namespace qnz::mgsim {
namespace {

// Indexed by the mode byte of the request, so the order is part of the protocol.
constexpr const char* MODE_NAMES[] = {"off", "on", "conference"};

auto find_channel(session& ses, std::uint32_t id) {
    return std::find_if(ses.channels.begin(), ses.channels.end(),
                        [&](const channel_info& channel) { return channel.channel_id == id; });
}

bool has_channel(session& ses, std::uint32_t id) {
    return find_channel(ses, id) != ses.channels.end();
}

outcome plain(std::string line, bool accepted) {
    return {std::move(line), accepted ? std::optional<std::string>("") : std::nullopt};
}

outcome open_channel(session& ses, byte_reader& in) {
    auto channel = decode_channel_info(in.rest());
    // A channel id must be unique in its session, since the other requests find their channel by
    // it.
    if (!channel || has_channel(ses, channel->channel_id)) return {"open"};
    // Whatever local addresses the client sent are replaced by the session's own pair, such as
    // 20000 and 20001.
    channel->addr[MG_LOCAL_RTP] = make_sockaddr_in(htonl(INADDR_LOOPBACK), ses.rtp_port);
    channel->addr[MG_LOCAL_RTCP] = make_sockaddr_in(htonl(INADDR_LOOPBACK), ses.rtp_port + 1);
    ses.channels.push_back(*channel);
    return {"open", encode_channel_info(*channel)};
}

std::string describe_set(const channel_info& wanted) {
    std::string line = "set";
    if (wanted.fmt) line += format(" %s/%d", wanted.fmt->name.c_str(), wanted.fmt->payload_type);
    if (const auto& remote = wanted.addr[MG_REMOTE_RTP]) line += " remote " + endpoint_text(*remote);
    return line;
}

// What a request leaves out stays as it is. Mode 0 adds telephone events beside the codec.
void update(channel_info& channel, const channel_info& wanted) {
    // The channel is left as it was, but the request is still accepted and described.
    if (wanted.channel_mode == 0) return;
    for (size_t place = 0; place < wanted.addr.size(); ++place) {
        if (wanted.addr[place]) channel.addr[place] = wanted.addr[place];
    }
    if (wanted.fmt) channel.fmt = wanted.fmt;
}

outcome set_channel(session& ses, byte_reader& in) {
    const std::uint32_t id = in.le32();
    const auto wanted = decode_channel_info(in.rest());
    if (!wanted) return {"set"};
    const auto channel = find_channel(ses, id);
    // An unknown channel is refused, yet the line tells what was asked for.
    if (channel == ses.channels.end()) return {describe_set(*wanted)};
    update(*channel, *wanted);
    auto reply = encode_channel_info(*channel);
    // The reply begins with the first four bytes of the encoded channel, followed by the whole of
    // it, as the request has an id before its channel info.
    if (reply) reply->insert(0, *reply, 0, sizeof id);
    return {describe_set(*wanted), reply};
}

outcome enable_channel(session& ses, byte_reader& in) {
    const std::uint32_t id = in.le32();
    const size_t mode = in.u8();
    // Modes 0 to 2 have names. The check comes before the lookup, so a larger byte is refused and
    // never used as an index. The mode itself is not stored.
    if (!in.ok() || mode >= std::size(MODE_NAMES)) return {"enable"};
    return plain(format("enable %s", MODE_NAMES[mode]), has_channel(ses, id));
}

outcome close_channel(session& ses, byte_reader& in) {
    const auto channel = find_channel(ses, in.le32());
    // A request that is too short must not close whichever channel happens to match the id it
    // yields.
    const bool found = in.ok() && channel != ses.channels.end();
    if (found) ses.channels.erase(channel);
    return plain("close channel", found);
}

outcome send_event(session& ses, byte_reader& in) {
    const int type = in.u8();
    const std::uint32_t id = in.le32();
    const std::string_view data = in.take(in.le16());
    // A digit's data is the payload type and then the character: the bytes 101 and '5' give "dtmf
    // 5/101". Other events show just their type.
    const bool is_digit = type == MG_EVENT_DTMF && data.size() == 2;
    return plain(is_digit ? format("dtmf %c/%d", data[1], byte_reader(data).u8()) : format("event %d", type),
                 in.ok() && has_channel(ses, id));
}

outcome set_attribute(byte_reader& in) {
    // Name and value each follow a length byte, as in 5 "crypt" 3 "YIQ". Nothing is kept in the
    // session.
    const std::string_view name = in.take(in.u8());
    const std::string_view value = in.take(in.u8());
    return plain(format("attr %.*s=%.*s", SV_ARG(name), SV_ARG(value)), in.ok());
}

}  // namespace

outcome session_handle(session& ses, std::string_view request) {
    byte_reader in(request);
    switch (const int code = in.u8()) {
    case MG_OPEN_CHANNEL:
        return open_channel(ses, in);
    case MG_SET_CHANNEL_INFO:
        return set_channel(ses, in);
    case MG_SET_CHANNEL_ENABLE:
        return enable_channel(ses, in);
    case MG_CLOSE_CHANNEL:
        return close_channel(ses, in);
    case MG_SEND_EVENT:
        return send_event(ses, in);
    case MG_SET_SESSION_ATTR:
        return set_attribute(in);
    default:
        // An unknown code is refused, but its number still shows in the line.
        return {format("request %d", code)};
    }
}

}  // namespace qnz::mgsim
