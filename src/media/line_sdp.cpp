#include "media/line_sdp.h"

#include <algorithm>
#include <cstdlib>

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "media/media.h"
#include "media/streams.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"

namespace qnz {
namespace {

constexpr std::string_view HOLD_ADDRESS = "0.0.0.0";
constexpr std::string_view DECLINED_PORT = "0";

// Whether an answer lists, as a format, the telephone events that the offer did not ask for.
enum class unasked_events { listed, mapped_only };

struct rtp_endpoint {
    std::string address;
    std::string port;
};

std::optional<rtp_endpoint> local_rtp_of(const call& c) {
    const channel_info* channel = call_get_channel_info(c);
    if (!channel || !channel->addr[MG_LOCAL_RTP]) {
        LOG("cannot get channel info");
        return std::nullopt;
    }
    const sockaddr_in& rtp = *channel->addr[MG_LOCAL_RTP];
    return rtp_endpoint{ipv4_text(rtp.sin_addr.s_addr), std::to_string(port_of(rtp))};
}

call* current_call(line& ln) {
    if (!ln.call) LOG("current call is NULL");
    return ln.call.get();
}

void set_session_lines(sdp_message_t& sdp, const call& c, std::string_view address) {
    const std::string agent = one_line(phone_of(c).s_user_agent);
    // Blanks separate the origin's fields.
    std::string user = agent.empty() ? "QNZ" : agent;
    std::replace(user.begin(), user.end(), ' ', '_');
    const std::string now = std::to_string(clock_wall());
    set_origin(sdp, user, now, now, address);
    set_session_name(sdp, agent.empty() ? "QNZ Session" : agent);
    set_connection(sdp, address);
}

void announce_fast_crypt(sdp_message_t& sdp) {
    sdp_media_t* first = media_at(&sdp, 0);
    if (gi_fast_crypt && first) set_key(*first, FAST_CRYPT_KEY_TYPE);
}

struct stream_direction {
    std::string_view name;
    bool sends;
    bool receives;
};

constexpr stream_direction SENDRECV = {"sendrecv", true, true};
constexpr stream_direction stream_directions[] = {
    SENDRECV,
    {"sendonly", true, false},
    {"recvonly", false, true},
    {"inactive", false, false},
};

template <class Level>
const stream_direction* marked_direction(const Level* level) {
    for (const stream_direction& direction : stream_directions) {
        if (find_attribute(level, direction.name)) return &direction;
    }
    return nullptr;
}

// The media line's own attribute, else the session's, else sendrecv (RFC 4566 section 6).
stream_direction offered_direction(const sdp_message_t& offer, const sdp_media_t* media) {
    if (const stream_direction* own = marked_direction(media)) return *own;
    if (const stream_direction* session = marked_direction(&offer)) return *session;
    return SENDRECV;
}

// The mirror of the offer (RFC 3264 section 6.1). While we hold the call we send at most, so a peer that
// holds it too gets "inactive". The line takes any offer with a real address for the call taken back, so only
// an offer at the hold address leaves our hold standing.
void answer_direction(sdp_media_t& audio, const call& c, const sdp_message_t& offer, int pos) {
    const stream_direction offered = offered_direction(offer, media_at(&offer, pos));
    const bool we_hold = c.i_pending == PENDING_HELD && sdp_is_hold(&offer);
    if (offered.sends && offered.receives && !we_hold) return;
    for (const stream_direction& direction : stream_directions) {
        if (direction.sends == offered.receives && direction.receives == (offered.sends && !we_hold)) {
            return add_attribute(audio, direction.name);
        }
    }
}

// The line that carries the call: an answer may have declined lines before it.
sdp_media_t* call_line_of(sdp_message_t& sdp) {
    for (sdp_media_t& media : media_lines(&sdp)) {
        if (media_port(&media) != DECLINED_PORT) return &media;
    }
    return nullptr;
}

// A media line says one direction (RFC 3264 section 5.1): the new one takes the place of the one that a
// stored answer may carry.
void set_direction(sdp_media_t& media, std::string_view direction) {
    int pos = 0;
    for (const sdp_attribute_t& attribute : attributes_of(&media)) {
        const bool is_direction =
            std::any_of(std::begin(stream_directions), std::end(stream_directions),
                        [&](const stream_direction& known) { return attribute_is(attribute, known.name); });
        if (is_direction) break;
        ++pos;
    }
    list_take<sdp_attribute_t>(media.a_attributes, pos);
    add_attribute(media, direction);
}

// A line that only received, because the peer holds the call too, goes inactive (RFC 3264 section 8.4).
std::string_view hold_direction(const sdp_media_t& media) {
    const stream_direction* before = marked_direction(&media);
    return before && !before->sends ? "inactive" : "sendonly";
}

sdp_media_t& offer_line_for(sdp_message_t& sdp, const codec_entry& codec, const std::string& port) {
    if (sdp_media_t* media = find_media(&sdp, codec.media)) {
        LOG("found same media!");
        return *media;
    }
    LOG("%s %s %s %s", codec.media, port.c_str(), "", codec.proto);
    return append_media(sdp, codec.media, port, codec.proto);
}

bool add_matched_codecs(sdp_message_t& answer, const sdp_message_t& offer, const audio_match& match) {
    for (const codec_entry* codec : match.codecs) {
        LOG("media:%s:%s:%s", codec->media, codec->payload.c_str(), codec->rtpmap.c_str());
        if (osip_rfc3264_complete_answer(offer, answer, *codec, match.pos) != 0) {
            LOG("complete answer error!");
            return false;
        }
    }
    return true;
}

void add_unasked_events(sdp_media_t& audio, const call& c, unasked_events events) {
    if (gi_outband_dtmf_type != DTMF_RFC2833 || stream_payload_type(audio, TELEPHONE_EVENT) >= 0) return;
    const bool listed = events == unasked_events::listed;
    const int payload_type = listed ? c.dtmf_pt : gi_dtmf_pt;
    add_attribute(audio, "rtpmap", format("%d telephone-event/8000", payload_type));
    if (listed) add_payload(audio, std::to_string(payload_type));
}

// Even a declined line must name a format (RFC 3264 section 6).
void name_declined_formats(sdp_message_t& answer, const sdp_message_t& offer) {
    int pos = 0;
    for (sdp_media_t& media : media_lines(&answer)) {
        const auto offered = payloads_of(media_at(&offer, pos++));
        if (payloads_of(&media).empty() && !offered.empty()) add_payload(media, offered.front());
    }
}

void adopt_ptime(const sdp_message_t& offer) {
    if (const int ptime = sdp_get_ptime(offer); ptime > 0) gi_set_ptime = ptime;
}

sdp_ptr create_answer(const call& c, const sdp_message_t& offer, unasked_events events) {
    const auto local = local_rtp_of(c);
    if (!local) return nullptr;
    adopt_ptime(offer);
    const audio_match match = match_audio_stream(codecs_of(c), offer);
    if (match.pos < 0) {
        LOG("%s", match.only_events ? "only dtmf payload matched!" : "no match audio codec");
        return nullptr;
    }
    sdp_ptr answer = osip_rfc3264_prepare_answer(offer);
    if (!add_matched_codecs(*answer, offer, match)) return nullptr;

    sdp_media_t& audio = *media_at(answer.get(), match.pos);
    add_unasked_events(audio, c, events);
    name_declined_formats(*answer, offer);
    set_session_lines(*answer, c, local->address);
    media_port_set(*answer);
    set_field(audio.m_port, local->port);
    sdp_set_zudoze_key(answer.get(), &offer);
    filter_sdp(*answer);
    answer_direction(audio, c, offer, match.pos);
    return answer;
}

sdp_ptr create_offer(call& c) {
    const auto local = local_rtp_of(c);
    if (!local) return nullptr;
    sdp_ptr offer = new_sdp();
    int index = 0;
    for (const codec_entry& codec : codecs_of(c).audio) {
        LOG("ls_pos1 = %d", index++);
        sdp_media_t& media = offer_line_for(*offer, codec, local->port);
        add_payload(media, codec.payload);
        add_attribute(media, "rtpmap", codec.rtpmap);
    }
    set_session_lines(*offer, c, local->address);
    filter_sdp(*offer);
    return offer;
}

sdp_ptr stamped(call& c, sdp_ptr sdp) {
    if (sdp) call_stamp_sdp(c, *sdp);
    return sdp;
}

}  // namespace

sdp_ptr line_create_sdp(line& ln) {
    call* c = current_call(ln);
    sdp_ptr offer = c ? create_offer(*c) : nullptr;
    if (!offer) return nullptr;
    announce_fast_crypt(*offer);
    return stamped(*c, std::move(offer));
}

sdp_ptr line_create_sdp_with_call(line&, call& c) {
    return stamped(c, create_offer(c));
}

sdp_ptr call_create_local_sdp(call& c, const sdp_message_t& offer) {
    if (!is_t38(line_of(c), offer)) return stamped(c, create_answer(c, offer, unasked_events::listed));
    adopt_ptime(offer);
    return call_create_t38_sdp(c);
}

sdp_ptr line_create_local_sdp(line& ln, const sdp_message_t& offer) {
    call* c = current_call(ln);
    return c ? stamped(*c, call_create_audio_answer(*c, offer)) : nullptr;
}

sdp_ptr call_create_audio_answer(call& c, const sdp_message_t& offer) {
    return create_answer(c, offer, unasked_events::mapped_only);
}

sdp_ptr call_create_t38_sdp(call& c) {
    const auto local = local_rtp_of(c);
    if (!local) return nullptr;
    sdp_ptr sdp = new_sdp();
    add_payload(append_media(*sdp, "image", local->port, "udptl"), "t38");
    set_session_lines(*sdp, c, local->address);
    announce_fast_crypt(*sdp);
    c.i_t38 = true;
    return stamped(c, std::move(sdp));
}

sdp_ptr line_create_t38_sdp(line& ln) {
    call* c = current_call(ln);
    return c ? call_create_t38_sdp(*c) : nullptr;
}

sdp_ptr line_create_hold_sdp(sdp_message_t& local) {
    sdp_ptr hold = clone(&local);
    if (!hold) return nullptr;
    const unsigned long long version = std::strtoull(or_empty(local.o_sess_version), nullptr, 10);
    set_field(hold->o_sess_version, std::to_string(version + 1));
    set_field(local.o_sess_version, std::to_string(version + 2));
    set_connection(*hold, HOLD_ADDRESS);
    if (sdp_media_t* media = call_line_of(*hold)) set_direction(*media, hold_direction(*media));
    return hold;
}

sdp_ptr line_create_retrieve_sdp(const sdp_message_t& local) {
    sdp_ptr retrieve = clone(&local);
    sdp_media_t* media = retrieve ? call_line_of(*retrieve) : nullptr;
    if (media) set_direction(*media, "sendrecv");
    return retrieve;
}

void call_stamp_sdp(call& c, sdp_message_t& sdp) {
    if (!c.origin) {
        c.origin = sdp_origin{or_empty(sdp.o_sess_id),
                              or_empty(sdp.o_addr),
                              std::strtoull(or_empty(sdp.o_sess_version), nullptr, 10),
                              {}};
    }
    sdp_origin& origin = *c.origin;
    set_field(sdp.o_sess_id, origin.sess_id);
    set_field(sdp.o_addr, origin.address);
    set_field(sdp.o_sess_version, std::to_string(origin.version));
    std::string text = to_text(&sdp);
    if (!origin.last_sent.empty() && text != origin.last_sent) {
        set_field(sdp.o_sess_version, std::to_string(++origin.version));
        text = to_text(&sdp);
    }
    origin.last_sent = std::move(text);
}

bool sdp_is_hold(const sdp_message_t* sdp) {
    const std::string_view session = connection_address(sdp);
    return (session.empty() ? connection_address(find_media(sdp, "audio")) : session) == HOLD_ADDRESS;
}

bool is_t38(const line& ln, const sdp_message_t& sdp) {
    return ln.t38 && find_media(&sdp, "image");
}

int sdp_get_ptime(const sdp_message_t& sdp) {
    for (const sdp_media_t& media : media_lines(&sdp)) {
        const auto value = find_attribute(&media, "ptime");
        if (!media_is(&media, "audio") || !value) continue;
        LOG("ptime = %.*s", SV_ARG(*value));
        if (const int ptime = to_int(*value); ptime > 0) return ptime;
    }
    return 0;
}

int get_sdp_payload_type(const sdp_message_t& sdp, std::string_view media, std::string_view encoding) {
    for (int pos : usable_streams(&sdp, media)) {
        if (const int type = stream_payload_type(*media_at(&sdp, pos), encoding); type >= 0) return type;
    }
    return -1;
}

void filter_sdp(sdp_message_t& sdp) {
    for (sdp_media_t& media : media_lines(&sdp)) {
        if (!media_is(&media, "audio")) continue;
        const int events = stream_payload_type(media, TELEPHONE_EVENT);
        if (events >= 0) add_attribute(media, "fmtp", format("%d 0-15", events));
        if (gi_set_ptime > 0) add_attribute(media, "ptime", std::to_string(gi_set_ptime));
    }
}

void media_port_set(sdp_message_t& sdp) {
    int pos = 0;
    while (sdp_media_t* media = media_at(&sdp, pos)) {
        if (media_is(media, "video") || is_secure_rtp(*media)) {
            remove_media(sdp, pos);
        } else {
            set_field(media->m_port, DECLINED_PORT);
            ++pos;
        }
    }
}

void sdp_set_zudoze_key(sdp_message_t* answer, const sdp_message_t* offer) {
    if (!answer || !offer || !gi_fast_crypt) return;
    const std::string_view type = key_type(media_at(offer, 0)).value_or("");
    LOG("ls_ktype=%.*s", SV_ARG(type));
    if (type == FAST_CRYPT_KEY_TYPE) announce_fast_crypt(*answer);
}

}  // namespace qnz
