// The peer's re-INVITE: hold, retrieve, new media, or the switch to fax.
#include <optional>

#include "callback/incoming.h"
#include "callback/own_requests.h"
#include "core/log.h"
#include "core/settings.h"
#include "media/line_sdp.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"
#include "signalling/resend.h"
#include "sipmsg/helpers.h"
#include "sipmsg/identity.h"
#include "sipmsg/responses.h"
#include "sipmsg/send.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

// For a 200, `sdp` is its body.
int send_answer(osip_transaction_t& tr, const group& grp, int status, const sdp_message_t* sdp = nullptr) {
    const phone& ph = phone_of(tr);
    message_ptr response = build_response_msg(*tr.orig_request, ph, status);
    if (!response) {
        LOG("build invite response error!");
        return -1;
    }
    set_answer_contact(*response, phone_search_alias_by_user(ph, uri_user(tr.orig_request->req_uri)), grp);
    set_sdp_body(*response, sdp);
    return sip_send_response(tr, std::move(response));
}

// A re-INVITE that fails ends the conversation. A queued call just stays as it was.
int fail(call& c, int status) {
    if (is_current(c)) line_change_state(line_of(c), LNE_RETRIEVE_FAIL);
    return status;
}

int renew_local_sdp(call& c, const sdp_message_t* offer) {
    if (offer) {
        LOG("sdp address:%.*s, own address:%s", SV_ARG(connection_address(offer)),
            phone_of(c).s_public_addr.c_str());
    }
    sdp_ptr local = offer ? call_create_local_sdp(c, *offer) : line_create_sdp_with_call(line_of(c), c);
    if (!local) {
        LOG("create local sdp error!");
        return -1;
    }
    c.local_sdp = std::move(local);
    if (!offer) {
        c.remote_sdp.reset();
        c.i_sdp_flag = false;
    }
    return 0;
}

bool was_answered_on_hold(const line& ln) {
    return ln.state == LS_HELD_ON_DIALING || ln.state == LS_HELD_ON_REMOTE_RINGING;
}

std::optional<line_event> event_for(const line& ln, const sdp_message_t* offer) {
    if (sdp_is_hold(offer)) {
        LOG("SDP has hold message");
        return LNE_HELD;
    }
    switch (ln.state) {
    case LS_HOLDING:
    case LS_HELD:
    case LS_HELD_ON_DIALING:
    case LS_HELD_ON_REMOTE_RINGING:
    case LS_IDLE:
    case LS_DIAL:
    case LS_CALL_END:
        return LNE_RETRIEVE;
    case LS_CONNECTED:
        return LNE_REFRESH;
    default:
        LOG("nm_state=%d", ln.state);
        return std::nullopt;
    }
}

void bring_out_of_queue(call& c) {
    LOG("have pending call");
    line& ln = line_of(c);
    c.i_pending = PENDING_NONE;
    ln.alias = c.alias;
    ln.call = call_take(c);
}

bool same_audio(const sdp_message_t* a, const sdp_message_t* b) {
    const sdp_media_t* audio_a = find_media(a, "audio");
    const sdp_media_t* audio_b = find_media(b, "audio");
    return connection_address(a, audio_a) == connection_address(b, audio_b) &&
           media_port(audio_a) == media_port(audio_b) && payloads_of(audio_a) == payloads_of(audio_b);
}

// Whether the offer moves the peer's audio elsewhere; it becomes the call's remote description.
bool take_offer(call& c, sdp_ptr offer) {
    if (!offer) return false;
    const bool moved = !same_audio(offer.get(), c.remote_sdp.get());
    c.remote_sdp = std::move(offer);
    return moved;
}

// A peer may come back from a hold at another address. The channel follows it, still silent.
void take_offer_while_held(call& c, sdp_ptr offer) {
    if (take_offer(c, std::move(offer)) && !was_answered_on_hold(line_of(c))) {
        phone_init_media(phone_of(c), c, sdp_source::local, channel_start::disabled);
    }
}

// The line has handed the call to a transfer, which keeps it silent, so the line hears nothing of it.
void take_offer_in_transfer(call& c, sdp_ptr offer) {
    if (take_offer(c, std::move(offer))) {
        phone_init_media(phone_of(c), c, sdp_source::local, channel_start::disabled);
    }
}

bool is_kept_by_line(const call& c) {
    return is_current(c) || klist_search_ex(line_of(c).calls, c, call_simple_cmp);
}

int switch_to_fax(phone& ph, call& c) {
    phone_close_media(ph, c);
    if (phone_open_media(ph, c) < 0) return 606;
    if (phone_set_t38_channel_info(ph, c, 1) < 0) {
        phone_close_media(ph, c);
        LOG_FAILED();
        return 403;
    }
    line_ui_cmd(line_of(c), "T38");
    phone_enable_media(ph, c);
    return 0;
}

int change_media(call& c, sdp_ptr offer) {
    if (!offer) return 0;
    phone& ph = phone_of(c);
    c.remote_sdp = std::move(offer);
    phone_disable_media(ph, c);
    if (is_t38(line_of(c), *c.remote_sdp)) return switch_to_fax(ph, c);
    phone_init_media(ph, c, sdp_source::local);
    return 0;
}

int refresh(call& c, sdp_ptr offer) {
    if (const int refusal = change_media(c, std::move(offer))) {
        // Its channel is gone, so the call also ends in the modes that put up with a failed re-INVITE.
        end_broken_call(c, LNE_RETRIEVE_FAIL);
        return refusal;
    }
    line_change_state(line_of(c), LNE_REFRESH);
    return 0;
}

// The line's handlers only switch the channel on. Where that is not enough, a refresh follows.
int retrieve(call& c, sdp_ptr offer) {
    line& ln = line_of(c);
    const weak_ref<call> alive(&c);
    const bool needs_refresh = ln.state == LS_DIAL || (offer && is_t38(ln, *offer));
    if (ln.state == LS_HELD_ON_REMOTE_RINGING) LOG("line state is LS_HELD_ON_REMOTE_RINGING");
    if (!needs_refresh) take_offer_while_held(c, std::exchange(offer, nullptr));
    if (ln.state == LS_DIAL) phone_enable_media(phone_of(c), c);
    line_change_state(ln, LNE_RETRIEVE);
    return alive && needs_refresh ? refresh(c, std::move(offer)) : 0;
}

int act_on_offer(call& c, sdp_ptr offer) {
    if (!is_kept_by_line(c)) {
        take_offer_in_transfer(c, std::move(offer));
        return 0;
    }
    line& ln = line_of(c);
    std::optional<line_event> event = event_for(ln, offer.get());
    if (event && !line_takes_event(ln, *event)) event.reset();
    if (event && !is_current(c)) bring_out_of_queue(c);

    if (event == LNE_RETRIEVE) return retrieve(c, std::move(offer));
    if (event == LNE_REFRESH) return refresh(c, std::move(offer));
    if (event == LNE_HELD) {
        line_change_state(ln, LNE_HELD);
    } else if (!is_current(c) && !sdp_is_hold(offer.get())) {
        take_offer_while_held(c, std::move(offer));
    }
    return 0;
}

}  // namespace

int reinvite_process(call& c, osip_transaction_t& tr, const osip_message_t& invite) {
    const line& ln = line_of(c);
    get_remote_party_outband_dtmf_type(invite, c);
    // A second INVITE for a call that still rings must not answer it.
    if (c.phase != call_phase::established || (ln.call && !is_current(c) && is_kept_by_line(c))) {
        LOG("can not reinvite pending call!");
        return 403;
    }
    sdp_ptr offer;
    if (get_sdp(invite, offer) < 0) return fail(c, 400);
    if (send_answer(tr, group_of(ln), 100) < 0) return -2;
    get_p_asserted_identity(invite, c);
    if (renew_local_sdp(c, offer.get()) < 0) return fail(c, 606);

    // A copy, since the events may end the call.
    const sdp_ptr body = gi_link_test && !offer ? nullptr : clone(c.local_sdp.get());
    if (const int refusal = act_on_offer(c, std::move(offer))) return refusal;
    if (send_answer(tr, group_of(ln), 200, body.get()) < 0) return -2;
    rerecv_remember_invite(phone_of(tr), invite);
    return 0;
}

}  // namespace qnz
