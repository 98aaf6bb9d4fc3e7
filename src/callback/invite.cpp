// A new incoming call: which line takes it, and whether it rings, waits, replaces another or is sent on.

#include "callback/incoming.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "media/line_sdp.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "osipparser2/sdp.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "sipmsg/helpers.h"
#include "sipmsg/identity.h"
#include "sipmsg/responses.h"
#include "sipmsg/send.h"
#include "ui/report.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

// What an INVITE's handling gives when it has sent the final answer itself.
constexpr int ALREADY_ANSWERED = -1;

// What an INVITE is for, as far as it has been worked out.
struct destination {
    std::string_view user;
    group& grp;
    alias* acc = nullptr;  // null in point-to-point mode, for a user that no account has
    line* ln = nullptr;
    call* replaced = nullptr;
    bool must_wait = false;
};

// Modes 2 and 5 cannot ring over a dial tone.
line* if_it_can_ring(line* ln) {
    return ln && line_takes_event(*ln, LNE_CALL_IN) ? ln : nullptr;
}

line* first_line_where(const group& grp, int (*search)(const line&)) {
    return klist_search(grp.lines, [&](line& ln) { return search(ln) == 0 && if_it_can_ring(&ln); });
}

int choose_idle_line(destination& to, const osip_message_t& invite) {
    if (const auto port = find_param(invite.req_uri->url_params, "port")) {
        if (port->empty()) return 0;
        to.ln = klist_search_ex(to.grp.lines, static_cast<int>(to_uint(*port)), match_idle_line_by_id);
        return to.ln ? 0 : 403;
    }
    if (gi_default_line) to.ln = klist_search_ex(to.grp.lines, gi_default_line, line_search_default_and_idle);
    if (!to.ln) to.ln = first_line_where(to.grp, line_search_idle);
    return 0;
}

// Nobody listens to a call that is queued, or for which the telephone rings.
bool is_in_conversation(const call& c) {
    const line_state state = line_of(c).state;
    return is_current(c) && c.phase == call_phase::established && state != LS_RETRIEVING &&
           state != LS_LOCAL_RINGING;
}

// The tags name the dialog as they would in a request of it (RFC 3891 section 3). A call that rings here is
// no dialog that a third party may take, and one that is no longer early is not taken against the header's
// will.
int choose_replaced_call(destination& to, const osip_message_t& invite) {
    const auto replaces = header_value(invite, "replaces");
    if (!replaces) return 0;
    call* replaced = group_search_call_by_replaces(to.grp, *replaces);
    if (!replaced || replaced->phase == call_phase::alerting) {
        LOG("no call to replace!");
        return 481;
    }
    LOG("call exist!");
    to.replaced = replaced;
    to.ln = &line_of(*replaced);
    if (replaced->phase == call_phase::established && replaces_early_only(*replaces)) return 486;
    return is_in_conversation(*replaced) ? 0 : 486;
}

int choose_busy_line(destination& to, osip_transaction_t& tr) {
    if (gi_p2p != P2P_OFF) to.ln = first_line_where(to.grp, line_search_error_idle);
    if (to.ln) return 0;
    LOG("all lines are busy!");
    if (gi_omode == 5) {
        LOG("operation mode 5 do not support call wait!");
        // Both answers are to one INVITE, so they carry one To tag (RFC 3261 section 8.2.6.2).
        const std::string tag = osip_call_id_new_random();
        answer_with_tag(tr, 180, tag);
        answer_with_tag(tr, 486, tag);
        return ALREADY_ANSWERED;
    }
    if (!(to.acc ? to.acc->i_call_wait : gi_is_waiting)) {
        LOG("no call waiting send busy!");
        return 486;
    }
    to.ln = line_search_min_pending(to.grp.lines);
    to.must_wait = true;
    return 0;
}

void read_caller(call& c, const destination& to, const osip_message_t& invite) {
    get_vos_key(invite, c);
    get_remote_party_id(invite, c);
    get_p_asserted_identity(invite, c);
    get_remote_party_outband_dtmf_type(invite, c);
    contact& num =
        to.acc ? get_contact_by_dial_digits(*to.acc, to.user) : first_contact_of(*to.grp.aliases.begin());
    call_use_number(c, num);
    if (gi_gateway && to.user != num.s_dial_digits) c.s_called_number = one_line(to.user);
}

// The gateway picks its own address by the route to the server, which a call from this very device must not
// take.
int open_media_for(call& c, const sdp_message_t* offer) {
    phone& ph = phone_of(c);
    const sockaddr_in server = ph.server_addr;
    if (connection_address(offer) == get_client_ip(ph)) {
        LOG("Is is local address");
        ph.server_addr.sin_addr.s_addr = INADDR_ANY;
    } else {
        LOG("call opening media...");
    }
    const int result = call_open_media(c);
    ph.server_addr = server;
    if (result < 0) LOG("open media error!");
    return result;
}

void take_dtmf_payload(call& c, const sdp_message_t* sdp) {
    const int payload = sdp ? get_sdp_payload_type(*sdp, "audio", "telephone-event") : -1;
    if (payload < 0) return;
    LOG("dtmf payload type is %d", payload);
    c.dtmf_pt = payload;
}

// Makes the answer to the INVITE's offer, or an offer of our own when it has none.
int prepare_media(call& c, const osip_message_t& invite) {
    const int sdp_result = get_sdp(invite, c.remote_sdp);
    if (open_media_for(c, c.remote_sdp.get()) < 0) return 606;
    if (sdp_result < 0) return 400;
    c.i_sdp_flag = c.remote_sdp != nullptr;
    if (c.i_sdp_flag) {
        take_dtmf_payload(c, c.remote_sdp.get());
        LOG("INVITE have SDP");
        c.local_sdp = call_create_local_sdp(c, *c.remote_sdp);
    } else {
        LOG("INVITE non SDP");
        c.local_sdp = line_create_sdp_with_call(line_of(c), c);
        take_dtmf_payload(c, c.local_sdp.get());
    }
    if (c.local_sdp) return 0;
    LOG("create local sdp error!");
    return 606;
}

message_ptr build_provisional(const destination& to, const osip_message_t& invite, int status,
                              std::string_view tag) {
    message_ptr response = build_response_msg(invite, phone_of(to.grp), status);
    if (!response) {
        LOG("build invite response error!");
        return nullptr;
    }
    set_tag(*response->to, tag);
    set_answer_contact(*response, to.acc, to.grp);
    return response;
}

int send_provisionals(call& c, const destination& to, osip_transaction_t& tr, const osip_message_t& invite) {
    const std::string tag = osip_call_id_new_random();
    message_ptr trying = build_provisional(to, invite, 100, tag);
    message_ptr ringing = build_provisional(to, invite, gi_early_media ? 183 : 180, tag);
    if (!trying || !ringing) return -1;
    c.dialog = osip_dialog_init_as_uas(invite, *trying);
    if (!c.dialog) {
        LOG("dialog init error!");
        return -1;
    }
    if (gi_early_media) {
        set_sdp_body(*ringing, c.local_sdp.get());
        // A caller who waits must not hear the conversation that keeps the line busy.
        const channel_start start = to.must_wait ? channel_start::disabled : channel_start::enabled;
        phone_init_media(phone_of(c), c, sdp_source::local, start);
    }
    sip_send_response(tr, std::move(trying));
    sip_send_response(tr, std::move(ringing));
    c.inv_trans = &tr;
    c.phase = call_phase::alerting;
    return 0;
}

call& make_current(line& ln, std::unique_ptr<call> c) {
    ln.alias = c->alias;
    ln.alias->cur_contact = c->contact;
    ln.call = std::move(c);
    return *ln.call;
}

void replace_call(line& ln, std::unique_ptr<call> incoming) {
    phone& ph = phone_of(ln);
    incoming->i_pending = ln.call->i_pending;
    // The conversation that the newcomer takes over ends here, and the line never hears of it again.
    if (ln.call->started) report_conversation(*ln.call);
    phone_bye(ph, std::move(ln.call));
    call& c = make_current(ln, std::move(incoming));
    phone_connect(ph, ln);
    call_start(c);
    if (c.i_pending == PENDING_CONFERENCE) phone_enable_media_conf(ph, c);
    // A transferor often holds the call that it is about to have replaced; the hold ends with that call.
    const bool was_held =
        ln.state == LS_HELD || ln.state == LS_HELD_ON_DIALING || ln.state == LS_HELD_ON_REMOTE_RINGING;
    if (was_held) line_change_state(ln, LNE_RETRIEVE);
    line_change_state(ln, LNE_REFRESH);
}

bool has_room_to_wait(const line& ln, const contact& num) {
    if (gi_pending_lbc) return num.i_call <= 1 || !klist_search_ex(ln.calls, num, call_contact_cmp);
    return ln.calls.count() < gi_max_pending_call - 1;
}

void queue_call(line& ln, std::unique_ptr<call> incoming) {
    const contact& num = *incoming->contact;
    LOG("number=%s i_call=%d", num.s_dial_digits.c_str(), num.i_call);
    if (!has_room_to_wait(ln, num)) {
        call_unanswer(*incoming, 486);
        return;
    }
    incoming->i_pending = PENDING_WAITING;
    call& c = klist_push_back(ln.calls, std::move(incoming));
    ktimer_set(timers_of(ln), unanswer_exp, waiting_call_timer, c);
    if (gi_dispatch) {
        line_ui_cmd(ln, format("PEND%d%s", c.alias->i_id - 1, call_get_user_name(c).c_str()));
    } else {
        line_change_state(ln, LNE_REFRESH);
    }
}

int ring_type_of(const osip_message_t& invite) {
    const osip_call_info_t* alert = first_item<osip_call_info_t>(invite.alert_infos);
    if (!alert) return 1;
    std::string_view text = view_of(alert->element);
    if (text.find('<') != std::string_view::npos) text = text_after(text, '<');
    text = text_before(text, '>');
    LOG("alert info: %.*s", SV_ARG(text));
    const int type = to_int(text);
    return type != 0 ? type : 1;
}

int take_call(const destination& to, osip_transaction_t& tr, const osip_message_t& invite) {
    line& ln = *to.ln;
    std::unique_ptr<call> c = call_create(ln);
    read_caller(*c, to, invite);
    if (const int refusal = prepare_media(*c, invite)) return refusal;
    if (send_provisionals(*c, to, tr, invite) < 0) return -1;

    if (to.replaced) {
        replace_call(ln, std::move(c));
    } else if (to.must_wait) {
        queue_call(ln, std::move(c));
    } else {
        ln.ring_type = ring_type_of(invite);
        make_current(ln, std::move(c));
        line_change_state(ln, LNE_CALL_IN);
    }
    return 0;
}

// A call that takes over another goes to that call's line, before any other rule could send it elsewhere.
int route_call(destination& to, osip_transaction_t& tr, const osip_message_t& invite) {
    if (const int refusal = choose_replaced_call(to, invite)) return refusal;
    if (to.replaced) return take_call(to, tr, invite);
    if (const int refusal = choose_idle_line(to, invite)) return refusal;

    const alias* forwarder = klist_search_ex(to.grp.aliases, to.user, alias_forward_cmp);
    const int forward = forwarder ? forwarder->i_forward_type : FORWARD_NONE;
    if (forward == FORWARD_ALWAYS) {
        LOG("unconditional forward!");
        return forward_process(tr, *forwarder, invite);
    }
    if (!to.ln && (forward == FORWARD_ON_BUSY || forward == FORWARD_ON_BUSY_OR_NO_ANSWER)) {
        LOG(" busy forward!");
        return forward_process(tr, *forwarder, invite);
    }
    if (const int refusal = to.ln ? 0 : choose_busy_line(to, tr)) return refusal;
    return take_call(to, tr, invite);
}

}  // namespace

int invite_process(osip_transaction_t& tr, const osip_message_t& invite) {
    // A request in a dialog that we do not know (RFC 3261 section 12.2.2).
    if (!tag_of(invite.to).empty()) {
        LOG("bad invite message!");
        return 481;
    }
    const std::string_view user = uri_user(invite.req_uri);
    if (user.empty()) {
        LOG("user name not found!");
        return 400;
    }
    const phone& ph = phone_of(tr);
    group* grp = phone_search_group_by_user(ph, user);
    if (!grp && gi_p2p != P2P_OFF) grp = klist_first(ph.groups);
    if (!grp) {
        LOG("no group match the user name!");
        return 404;
    }
    destination to{user, *grp, klist_search_ex(grp->aliases, user, alias_search_by_dial_digits)};
    return route_call(to, tr, invite);
}

}  // namespace qnz
