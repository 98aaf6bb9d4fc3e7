#include "mg/mgcli.h"

#include <algorithm>

#include "core/log.h"
#include "core/text.h"

namespace qnz {
namespace {

// The longest request or reply on a session's connection.
constexpr size_t MAX_SESSION_BODY = 256;

std::string begin_request(mg_message code) {
    std::string request;
    put_u8(request, code);
    return request;
}

std::string begin_request(mg_message code, std::uint32_t channel_id) {
    std::string request = begin_request(code);
    put_le32(request, channel_id);
    return request;
}

void put_counted_text(std::string& out, std::string_view text) {
    put_u8(out, static_cast<std::uint8_t>(text.size()));
    out += text;
}

// A reply that came later would be taken for the next request's. Nor is a dead peer worth lingering for.
void abandon(unique_fd& fd) {
    const linger no_linger{};
    setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
    fd.reset();
}

std::optional<std::string> round_trip(unique_fd& fd, std::string_view request) {
    if (!fd) return std::nullopt;
    const msec deadline = clock_deadline(MG_TIMEOUT);
    std::optional<std::string> reply;
    if (mgcli_send_packet(fd.get(), request, deadline) == 0) reply = mgcli_recv_packet(fd.get(), deadline);
    if (!reply) abandon(fd);
    return reply;
}

// What follows the code of a successful reply.
std::optional<std::string> ask(unique_fd& fd, std::string_view request, size_t limit = MAX_SESSION_BODY) {
    if (request.size() > limit) return std::nullopt;
    const auto reply = round_trip(fd, request);
    if (!reply || reply->empty() || reply->size() > limit) return std::nullopt;
    byte_reader in(*reply);
    const int code = in.u8();
    if (code == byte_reader(request).u8() + 1) return std::string(in.rest());
    LOG("reply code: %d", code);
    LOG("%s", one_line(text_before(in.rest(), '\0')).c_str());
    return std::nullopt;
}

int command(mgcli& client, int ses_id, std::string_view request) {
    mg_session* session = mgcli_get_session(client, ses_id);
    return session && ask(session->fd, request) ? 0 : -1;
}

// Sends the channel behind the request's head, and gives the one behind a reply head of the same length.
std::optional<channel_info> ask_with_channel(mg_session& session, const std::string& head,
                                             const channel_info& channel) {
    const auto record = encode_channel_info(channel);
    if (!record) return std::nullopt;
    const auto reply = ask(session.fd, head + *record);
    const size_t skipped = head.size() - sizeof(mg_message);
    if (!reply || reply->size() < skipped) return std::nullopt;
    return decode_channel_info(std::string_view(*reply).substr(skipped));
}

channel_info* find_channel(mg_session* session, std::uint32_t channel_id) {
    if (!session) return nullptr;
    for (channel_info& channel : session->channels.channels) {
        if (channel.channel_id == channel_id) return &channel;
    }
    return nullptr;
}

void log_info(const media_gateway_info& info) {
    LOG("type: %s", info.type.c_str());
    LOG("ndev: %zu", info.devices.size());
    for (const device_info& device : info.devices) {
        LOG("#1: %s", device.name.c_str());
        int index = 0;
        for (const media_fmt& fmt : device.formats) LOG("%d.%s", index++, fmt.name.c_str());
    }
}

int mgcli_init(mgcli& client, std::string_view address) {
    client.addr = address;
    LOG("mg_addr: %s", client.addr.c_str());
    client.fd = mgcli_connect(address);
    if (!client.fd) return -1;
    LOG("mg_addr: %s  socket=%d", client.addr.c_str(), client.fd.get());

    const auto reply = ask(client.fd, begin_request(MG_GET_INFO), MG_MAX_BODY);
    if (!reply) return -1;
    byte_reader in(*reply);
    auto info = decode_media_gateway_info(in);
    if (!info) return -1;
    client.info = std::move(*info);
    log_info(client.info);
    return 0;
}

}  // namespace

mgcli::~mgcli() {
    for (int ses_id = 0; ses_id < MG_MAX_SESSIONS; ++ses_id) {
        if (sessions[ses_id]) mgcli_close_session(*this, ses_id);
    }
}

std::unique_ptr<mgcli> create_mgcli(std::string_view address) {
    auto client = std::make_unique<mgcli>();
    if (mgcli_init(*client, address) == 0) return client;
    LOG_FAILED();
    return nullptr;
}

int mgcli_getopt(mgcli&) {
    return -1;
}

int mgcli_setopt(mgcli&) {
    return -1;
}

int mgcli_query(mgcli&) {
    return 0;
}

const media_gateway_info& mgcli_getinfo(const mgcli& client) {
    return client.info;
}

int mgcli_create_session(mgcli& client, int type) {
    const auto slot = std::find(client.sessions.begin(), client.sessions.end(), nullptr);
    unique_fd fd = slot == client.sessions.end() ? unique_fd() : mgcli_connect(client.addr);
    if (!fd) {
        LOG_FAILED();
        return -1;
    }
    const int ses_id = static_cast<int>(slot - client.sessions.begin());
    *slot = std::make_unique<mg_session>(mg_session{std::move(fd), type, {ses_id}});
    LOG("ses_id=%d", ses_id);
    return ses_id;
}

int mgcli_close_session(mgcli& client, int ses_id) {
    LOG("ses_id=%d", ses_id);
    const mg_session* session = mgcli_get_session(client, ses_id);
    if (!session) return -1;
    for (size_t i = 0; i < session->channels.channels.size(); ++i) LOG("mgcli close session");
    client.sessions[ses_id].reset();
    return 0;
}

mg_session* mgcli_get_session(mgcli& client, int ses_id) {
    if (ses_id >= 0 && ses_id < MG_MAX_SESSIONS && client.sessions[ses_id])
        return client.sessions[ses_id].get();
    LOG_FAILED();
    return nullptr;
}

const mg_channel_table* mgcli_get_session_info(mgcli& client, int ses_id) {
    const mg_session* session = mgcli_get_session(client, ses_id);
    if (!session) return nullptr;
    LOG("session: %d channels: %zu", ses_id, session->channels.channels.size());
    return &session->channels;
}

int mgcli_set_session_attr(mgcli& client, int ses_id, std::string_view name, std::string_view value) {
    LOG("name=%.*s value=%.*s", SV_ARG(name), SV_ARG(value));
    std::string request = begin_request(MG_SET_SESSION_ATTR);
    put_counted_text(request, name);
    put_counted_text(request, value);
    return command(client, ses_id, request);
}

int mgcli_open_channel(mgcli& client, int ses_id, const channel_info& channel) {
    mg_session* session = mgcli_get_session(client, ses_id);
    if (!session) return -1;
    auto& channels = session->channels.channels;
    if (channels.size() >= MG_MAX_CHANNELS) {
        LOG_FAILED();
        return -1;
    }
    LOG("KAPW_CHECKPOINT: channel id: %d", static_cast<int>(channel.channel_id));
    auto opened = ask_with_channel(*session, begin_request(MG_OPEN_CHANNEL), channel);
    if (!opened) return -1;
    channels.push_back(std::move(*opened));
    LOG("channels in session(%d): %zu", ses_id, channels.size());
    return static_cast<int>(channels.back().channel_id);
}

int mgcli_close_channel(mgcli& client, int ses_id, std::uint32_t channel_id) {
    mg_session* session = mgcli_get_session(client, ses_id);
    const channel_info* stored = find_channel(session, channel_id);
    if (!stored || !ask(session->fd, begin_request(MG_CLOSE_CHANNEL, channel_id))) return -1;
    LOG("channel_id: %d", static_cast<int>(channel_id));
    auto& channels = session->channels.channels;
    channels.erase(channels.begin() + (stored - channels.data()));
    return 0;
}

const channel_info* mgcli_get_channel_info(mgcli& client, int ses_id, std::uint32_t channel_id) {
    return find_channel(mgcli_get_session(client, ses_id), channel_id);
}

int mgcli_set_channel_info(mgcli& client, int ses_id, std::uint32_t channel_id, const channel_info& channel) {
    mg_session* session = mgcli_get_session(client, ses_id);
    channel_info* stored = find_channel(session, channel_id);
    if (!stored) {
        LOG_FAILED();
        return -1;
    }
    auto reported = ask_with_channel(*session, begin_request(MG_SET_CHANNEL_INFO, channel_id), channel);
    if (!reported) return -1;
    *stored = std::move(*reported);
    return 0;
}

int mgcli_set_channel_enable(mgcli& client, int ses_id, std::uint32_t channel_id, mg_enable_mode mode) {
    std::string request = begin_request(MG_SET_CHANNEL_ENABLE, channel_id);
    put_u8(request, mode);
    return command(client, ses_id, request);
}

int mgcli_send_event(mgcli& client, const mg_event& event) {
    std::string request = begin_request(MG_SEND_EVENT);
    put_u8(request, static_cast<std::uint8_t>(event.type));
    put_le32(request, event.channel_id);
    put_le16(request, static_cast<std::uint16_t>(event.data.size()));
    if (command(client, event.ses_id, request + event.data) == 0) return 0;
    LOG("sock=%d", client.fd.get());
    return -1;
}

}  // namespace qnz
