#include "transport/filters.h"

#include "core/bytes.h"
#include "core/log.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "osipparser2/msg_write.h"
#include "osipparser2/sdp.h"
#include "phone/phone.h"
#include "signalling/keepalive.h"
#include "signalling/resend.h"

namespace qnz {
namespace {

bool method_is(const osip_message_t& msg, std::string_view method) {
    return sip_method(msg).starts_with(method);
}

bool same_tag(const osip_from_t* a, const osip_from_t* b) {
    return !tag_of(a).empty() && tag_of(a) == tag_of(b);
}

// Both belong to one INVITE.
bool same_invite(const osip_message_t& a, const osip_message_t& b) {
    return same_tag(a.from, b.from) && cseq_number_text(a) == cseq_number_text(b) &&
           call_id_text(a) == call_id_text(b);
}

// Both belong to one answer to it.
bool same_answer(const osip_message_t& a, const osip_message_t& b) {
    return same_tag(a.to, b.to) && same_invite(a, b);
}

// An answer that must end its call when it runs out is left to its timer, which may not have had its turn
// yet.
bool resend_msg_stays(const resend_msg& record) {
    return record.sets_up_call;
}

bool rerecv_msg_stays(const rerecv_msg& /*record*/) {
    return false;
}

// The record's timer ends with it.
void resend_msg_destroy(phone& ph, const resend_msg& record) {
    LOG("Destroy resend msg");
    ph.resend_msgs.remove(&record);
}

void sweep_resend_msgs(phone& ph) {
    while (const resend_msg* record = ph.resend_msgs.first_expired(clock_now(), resend_msg_stays)) {
        LOG("transport resend timeout!");
        resend_msg_destroy(ph, *record);
        LOG("Delete 1 resend message!");
    }
}

void sweep_rerecv_msgs(phone& ph) {
    while (const rerecv_msg* record = ph.rerecv_msgs.first_expired(clock_now(), rerecv_msg_stays)) {
        LOG("find rerecv timeout item!");
        ph.rerecv_msgs.remove(record);
        LOG("Delete 1 message!");
    }
}

// A switch to fax by re-INVITE has set the channel up already, and must not be undone.
void start_answered_media(phone& ph, call& c, channel_start start) {
    if (c.i_t38) {
        phone_init_t38_media(ph, c, sdp_source::local, 0, start);
    } else if (!line_of(c).t38 || !find_media(c.local_sdp.get(), "image")) {
        phone_init_media(ph, c, sdp_source::local, start);
    }
}

// With STUN the channel stays shut until the answer is acknowledged. By then the call may be on hold or in a
// conference, which the ACK must not undo.
bool take_ack_behind_stun(phone& ph, call& c) {
    if (ph.s_stun_server.empty() || !c.i_sdp_flag) return false;
    const deferred_media left = std::exchange(c.media_at_ack, deferred_media::none);
    if (left == deferred_media::start || (is_current(c) && line_of(c).state == LS_CONNECTED)) {
        start_answered_media(ph, c, channel_start::enabled);
    } else if (left == deferred_media::set_up) {
        start_answered_media(ph, c, channel_start::disabled);
    }
    return true;
}

// An INVITE without an offer gets its session description only with the ACK.
bool take_ack_sdp(phone& ph, call* c, std::string_view body) {
    sdp_ptr sdp = parse_sdp(body);
    if (!sdp) {
        LOG("sdp errror!");
        return false;
    }
    LOG("%.*s", SV_ARG(body));
    if (!c) {
        LOG("can't find call!");
        return false;
    }
    if (c->i_sdp_flag) return true;
    c->remote_sdp = std::move(sdp);
    // The call may have been queued meanwhile. Taking it back will only switch its channel on.
    if (!is_current(*c)) LOG("call is not current call");
    phone_init_media(ph, *c, sdp_source::remote,
                     is_current(*c) ? channel_start::enabled : channel_start::disabled);
    return false;
}

bool transport_process_ack(phone& ph, const osip_message_t& ack) {
    LOG("transport process ack");
    call* c = phone_search_call_by_dialog_uas(ph, ack);
    if (c && take_ack_behind_stun(ph, *c)) return true;
    auto body = body_of(ack);
    if (!body) return false;
    if (content_type_is(ack, "application", "sdp")) return take_ack_sdp(ph, c, *body);
    LOG("no sdp in message for ack!");
    return true;
}

bool take_ack(phone& ph, const osip_message_t& ack) {
    LOG("is ack!");
    const std::string call_id = call_id_text(ack);
    const auto acknowledges = [&](const resend_msg& record) { return same_answer(*record.message, ack); };
    bool was_200 = false;
    while (const resend_msg* record = ph.resend_msgs.find(call_id, cseq_number_text(ack), acknowledges)) {
        LOG("tag & cseq matched!");
        was_200 |= record->message->status_code == SIP_OK;
        resend_msg_destroy(ph, *record);
    }
    return was_200 && transport_process_ack(ph, ack);
}

bool acknowledge_again(phone& ph, const osip_message_t& response) {
    LOG("is invite response");
    LOG("rerecv_list size = %d", ph.rerecv_msgs.count());
    rerecv_msg* ack = ph.rerecv_msgs.find(
        call_id_text(response), cseq_number_text(response),
        [&](const rerecv_msg& record) { return record.message && same_answer(*record.message, response); });
    if (ack) rerecv_send(*ack);
    return ack != nullptr;
}

// The INVITE is written out only when an answered one has its Call-ID and CSeq number.
bool is_answered_invite(const phone& ph, const osip_message_t& invite) {
    LOG("is invite msg!");
    std::optional<std::string> text;
    return ph.rerecv_msgs.find(call_id_text(invite), cseq_number_text(invite), [&](const rerecv_msg& record) {
        if (!record.invite_text) return false;
        if (!text) text = to_text(&invite);
        return record.invite_text == text;
    }) != nullptr;
}

}  // namespace

bool transport_stun_filter(phone& ph, std::string_view data) {
    if (ph.s_stun_server.empty() || byte_reader(data).be16() != STUN_BINDING_RESPONSE) return false;
    // The mapped address counts even when an attribute behind it fails the parse.
    StunMsg response;
    stunParseMessage(data, response, false);
    if (phone_stun_answered(ph, response) == 0) return true;
    LOG("stun response not accepted!");
    return false;
}

// A CANCEL is left to its transaction: only one that names a ringing INVITE ends the 180's repetition, with
// the 487 that answers that INVITE.
bool transport_resend_filter(phone& ph, const osip_message_t& msg) {
    sweep_resend_msgs(ph);
    return method_is(msg, "ACK") && take_ack(ph, msg);
}

bool transport_rerecv_filter(phone& ph, const osip_message_t& msg) {
    sweep_rerecv_msgs(ph);
    if (!is_request(msg)) return cseq_method(msg) == "INVITE" && acknowledge_again(ph, msg);
    return method_is(msg, "INVITE") && is_answered_invite(ph, msg);
}

}  // namespace qnz
