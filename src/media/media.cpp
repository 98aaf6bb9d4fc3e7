#include "media/media.h"

#include "core/log.h"
#include "core/text.h"
#include "media/crypt_attr.h"
#include "media/formats.h"
#include "media/line_sdp.h"
#include "media/streams.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"

namespace qnz {
namespace {

constexpr int CHANNEL_ID = 1;
constexpr int CHANNEL_TYPE = 1;
constexpr int CHANNEL_MODE_MEDIA = 3;
constexpr int CHANNEL_MODE_EVENTS = 0;
constexpr msec NAME_LOOKUP_TIMEOUT = 5'000;

mgcli* client_of(const call& c) {
    return line_of(c).mgcli.get();
}

int failed() {
    LOG_FAILED();
    return -1;
}

channel_info channel_of(const call& c, std::optional<media_fmt> fmt, int mode = CHANNEL_MODE_MEDIA) {
    return {static_cast<std::uint32_t>(c.mg_channel), CHANNEL_TYPE, mode, {}, std::move(fmt)};
}

int set_channel(call& c, const channel_info& channel) {
    if (channel.channel_mode == CHANNEL_MODE_MEDIA) ++c.channel_settings;
    return mg_set_channel_info(client_of(c), c.mg_session.id(), c.mg_channel, channel);
}

int switch_channel(call& c, mg_enable_mode mode) {
    if (c.media_at_ack == deferred_media::start) c.media_at_ack = deferred_media::set_up;
    return mg_set_channel_enable(client_of(c), c.mg_session.id(), c.mg_channel, mode);
}

int open_session(call& c) {
    LOG("open media");
    if (c.mg_session.open(client_of(c)) < 0) return failed();
    LOG("session id = %d", c.mg_session.id());
    c.mg_channel = CHANNEL_ID;
    return 0;
}

int open_channel(const phone& ph, const call& c) {
    channel_info channel = channel_of(c, std::nullopt);
    channel.addr[MG_REMOTE_RTCP] = make_sockaddr_in(ph.server_addr.sin_addr.s_addr, port_of(ph.server_addr));
    if (mg_open_channel(client_of(c), c.mg_session.id(), channel) != -1) return 0;
    LOG("open channel error!");
    return -1;
}

// Where a media line is to be reached; nothing when it has no address or no valid port.
std::optional<host_port> endpoint_of(const sdp_ptr& sdp, const sdp_media_t* media) {
    const std::string_view host = connection_address(sdp.get(), media);
    const int port = to_int(media_port(media));
    if (host.empty() || media_port(media).empty() || port < 0 || port > UINT16_MAX) return std::nullopt;
    return host_port{std::string(host), static_cast<std::uint16_t>(port)};
}

void set_rtp_and_rtcp(channel_info& channel, mg_address_place rtp, in_addr_t address, std::uint16_t port) {
    channel.addr[rtp] = make_sockaddr_in(address, port);
    channel.addr[rtp + 1] = make_sockaddr_in(address, static_cast<std::uint16_t>(port + 1));
}

int position_of(const sdp_ptr& sdp, const sdp_media_t* media) {
    int pos = 0;
    for (const sdp_media_t& line : media_lines(sdp.get())) {
        if (&line == media) return pos;
        ++pos;
    }
    return -1;
}

// The channel leaves the stand-in for the peer's address, unless its description names another place by now,
// or the channel was set anew since.
void point_channel_at(call& c, int setting, int pos, const host_port& remote, in_addr_t address) {
    if (c.channel_settings != setting) return;
    const auto now = endpoint_of(c.remote_sdp, media_at(c.remote_sdp.get(), pos));
    if (!now || !iequals(now->host, remote.host) || now->port != remote.port) return;
    LOG("%s is %s", remote.host.c_str(), ipv4_text(address).c_str());
    channel_info channel = channel_of(c, std::nullopt);
    set_rtp_and_rtcp(channel, MG_REMOTE_RTP, address, remote.port);
    set_channel(c, channel);
}

// For the answer of a name server, which may come after the call has ended.
resolved_callback point_channel_later(call& c, const sdp_media_t* media, host_port remote) {
    // The setting that is about to use the stand-in.
    const int setting = c.channel_settings + 1;
    return [c = weak_ref<call>(&c), setting, pos = position_of(c.remote_sdp, media),
            remote = std::move(remote)](in_addr_t address) {
        if (c) point_channel_at(*c, setting, pos, remote, address);
    };
}

// Must be the last step before the channel is set.
bool add_remote_addresses(channel_info& channel, phone& ph, call& c, const sdp_media_t* media) {
    const auto remote = endpoint_of(c.remote_sdp, media);
    if (!remote) return false;
    const media_fmt& fmt = *channel.fmt;
    LOG("addr:%s  port:%d  type:%d type_name:%s rate:%d", remote->host.c_str(), remote->port,
        fmt.payload_type, fmt.name.c_str(), static_cast<int>(fmt.clock_rate));
    const in_addr_t address =
        sdp_c_addr_resolver(ph, remote->host, c.alias, point_channel_later(c, media, *remote));
    set_rtp_and_rtcp(channel, MG_REMOTE_RTP, address, remote->port);
    return true;
}

bool add_local_addresses(channel_info& channel, const call& c, const sdp_media_t* media) {
    const auto local = endpoint_of(c.local_sdp, media);
    if (local) set_rtp_and_rtcp(channel, MG_LOCAL_RTP, parse_ipv4(local->host).value_or(0), local->port);
    return local.has_value();
}

const sdp_media_t* first_audio_line(const sdp_ptr& sdp) {
    const auto streams = usable_streams(sdp.get(), "audio");
    return streams.empty() ? nullptr : media_at(sdp.get(), streams.front());
}

// The one that our answer accepts, which need not be the peer's first.
const sdp_media_t* remote_audio_line(const call& c) {
    const int pos = c.remote_sdp ? match_audio_stream(codecs_of(c), *c.remote_sdp).pos : -1;
    return pos >= 0 ? media_at(c.remote_sdp.get(), pos) : first_audio_line(c.remote_sdp);
}

const sdp_media_t* image_line(const sdp_ptr& sdp) {
    for (const sdp_media_t& media : media_lines(sdp.get())) {
        LOG("media %.*s", SV_ARG(media_kind(&media)));
        if (media_is(&media, "image")) return &media;
    }
    return nullptr;
}

channel_info t38_channel_of(const call& c, const sdp_message_t& sdp, int flag) {
    media_fmt t38_fmt = get_t38_fmt_from_sdp(sdp);
    t38_fmt.name = "t38fax";
    t38_fmt.bit_rate = static_cast<std::uint32_t>(flag);
    t38_fmt.clock_rate = 1;
    return channel_of(c, std::move(t38_fmt));
}

void take_lookup(const std::string& name, const resolved_callback& resolved, std::optional<in_addr_t> found) {
    if (found) return resolved(*found);
    LOG("get server domain %s error!", name.c_str());
}

// The account's proxy, when it is known without asking.
in_addr_t stand_in_for(const resolver& res, const alias* acc) {
    if (!acc) return 0;
    const std::string_view proxy = text_before(acc->s_proxy, ':');
    return parse_ipv4(proxy).value_or(resolver_lookup(res, proxy));
}

}  // namespace

int phone_open_media(phone& ph, call& c) {
    if (open_session(c) != 0) return -1;
    set_crypt_session_attrs(c);
    return open_channel(ph, c);
}

int call_open_media(call& c) {
    return open_session(c) == 0 ? open_channel(phone_of(c), c) : -1;
}

int phone_close_media(phone&, call& c) {
    LOG_CHECKPOINT();
    LOG("phone close media");
    c.mg_session.close();
    return 0;
}

int call_close_media(call& c) {
    LOG("call close media");
    c.mg_session.close();
    return 0;
}

int phone_close_channel(phone&, call& c) {
    if (mg_close_channel(client_of(c), c.mg_session.id(), c.mg_channel) == 0) return 0;
    LOG_CHECKPOINT();
    return -1;
}

const channel_info* call_get_channel_info(const call& c) {
    return mg_get_channel_info(client_of(c), c.mg_session.id(), c.mg_channel);
}

int phone_set_channel_info(phone& ph, call& c) {
    LOG_CHECKPOINT();
    set_crypt_session_attrs(c);
    if (!c.remote_sdp) return failed();
    const auto codec = choose_codec(*c.remote_sdp);
    if (!codec) return -1;
    channel_info channel = channel_of(c, codec->fmt);
    if (!add_local_addresses(channel, c, first_audio_line(c.local_sdp))) return failed();
    if (!add_remote_addresses(channel, ph, c, codec->media)) return failed();
    if (set_channel(c, channel) != 0) return -1;
    phone_set_rfc2833_channel_info(ph, c);
    return 0;
}

int phone_set_rfc2833_channel_info(phone&, call& c) {
    LOG_CHECKPOINT();
    const sdp_media_t* audio = remote_audio_line(c);
    const int payload_type = audio ? stream_payload_type(*audio, TELEPHONE_EVENT) : -1;
    if (payload_type < 0) return failed();
    const media_fmt fmt{"rfc2833", static_cast<std::uint8_t>(payload_type)};
    LOG("name:%s payload type:%d", fmt.name.c_str(), payload_type);
    return set_channel(c, channel_of(c, fmt, CHANNEL_MODE_EVENTS));
}

int phone_set_t38_channel_info(phone& ph, call& c, int flag) {
    LOG_CHECKPOINT();
    if (!c.remote_sdp) return failed();
    set_crypt_session_attrs(c);
    channel_info channel = t38_channel_of(c, *c.remote_sdp, flag);
    LOG("name:%s", channel.fmt->name.c_str());
    const sdp_media_t* remote = image_line(c.remote_sdp);
    if (!endpoint_of(c.remote_sdp, remote)) return failed();
    if (!add_local_addresses(channel, c, image_line(c.local_sdp))) return failed();
    add_remote_addresses(channel, ph, c, remote);
    c.i_t38 = false;
    if (set_channel(c, channel) != 0) return failed();
    LOG_CHECKPOINT();
    return 0;
}

int phone_init_media(phone& ph, call& c, sdp_source source, channel_start start) {
    LOG("phone init media");
    set_crypt_session_attrs(c);
    if (!c.remote_sdp) return failed();
    const bool stored = source == sdp_source::local;
    const sdp_ptr answer = stored ? nullptr : call_create_audio_answer(c, *c.remote_sdp);
    const sdp_ptr& sdp = stored ? c.local_sdp : answer;
    if (!sdp) return failed();

    const auto codec = choose_codec(*sdp);
    if (!codec) return -1;
    channel_info channel = channel_of(c, codec->fmt);
    if (!add_remote_addresses(channel, ph, c, remote_audio_line(c))) return failed();
    if (set_channel(c, channel) != 0) return -1;
    if (start == channel_start::enabled && switch_channel(c, MG_CHANNEL_ON) != 0) return -1;
    phone_set_rfc2833_channel_info(ph, c);
    return 0;
}

int phone_init_t38_media(phone& ph, call& c, sdp_source source, int flag, channel_start start) {
    LOG("phone init T38Fax media");
    const bool stored = source == sdp_source::local;
    LOG("%s", stored ? "use local sdp" : "use remote sdp");
    const sdp_ptr& sdp = stored ? c.local_sdp : c.remote_sdp;
    if (!sdp) return failed();

    channel_info channel = t38_channel_of(c, *sdp, flag);
    set_crypt_session_attrs(c);
    if (!add_remote_addresses(channel, ph, c, image_line(c.remote_sdp))) return failed();
    c.i_t38 = false;
    LOG("fmt.name=%s", channel.fmt->name.c_str());
    if (set_channel(c, channel) != 0) return -1;
    return start == channel_start::enabled ? switch_channel(c, MG_CHANNEL_ON) : 0;
}

int phone_enable_media(phone&, call& c) {
    LOG("enable media");
    set_crypt_session_attrs(c);
    return switch_channel(c, MG_CHANNEL_ON);
}

int phone_disable_media(phone&, call& c) {
    if (switch_channel(c, MG_CHANNEL_OFF) == 0) return 0;
    LOG_CHECKPOINT();
    return -1;
}

int phone_enable_media_conf(phone&, call& c) {
    if (switch_channel(c, MG_CHANNEL_OFF) != 0) {
        LOG("disable media error!");
        return -1;
    }
    if (switch_channel(c, MG_CHANNEL_CONFERENCE) != 0) {
        LOG("enable conference error!");
        return -1;
    }
    return 0;
}

int call_send_dtmf_event(call& c, char digit) {
    const std::string data{static_cast<char>(c.dtmf_pt), digit};
    return mg_send_event(client_of(c),
                         {MG_EVENT_DTMF, c.mg_session.id(), static_cast<std::uint32_t>(c.mg_channel), data});
}

in_addr_t sdp_c_addr_resolver(phone& ph, std::string_view address, const alias* acc,
                              resolved_callback resolved) {
    if (const auto dotted = parse_ipv4(address)) return *dotted;
    resolver& res = app_of(ph).resolver;
    if (const in_addr_t cached = resolver_lookup(res, address)) return cached;
    LOG("resolving %.*s", SV_ARG(address));
    resolver_go(res, address,
                [name = std::string(address), resolved = std::move(resolved)](
                    std::optional<in_addr_t> found) { take_lookup(name, resolved, found); });
    return stand_in_for(res, acc);
}

in_addr_t sdp_c_addr_resolver_wait(phone& ph, std::string_view address, const alias* acc) {
    if (const auto dotted = parse_ipv4(address)) return *dotted;
    resolver& res = app_of(ph).resolver;
    if (const auto found = resolver_instant_go(res, address, NAME_LOOKUP_TIMEOUT)) return *found;
    LOG("get server domain %.*s error!", SV_ARG(address));
    return stand_in_for(res, acc);
}

}  // namespace qnz
