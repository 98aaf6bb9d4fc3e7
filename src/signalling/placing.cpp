// Our INVITEs: the first, those after a challenge or a redirect, and the ACK.
#include <utility>

#include "core/log.h"
#include "core/settings.h"
#include "media/line_sdp.h"
#include "media/media.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/resend.h"
#include "signalling/target.h"
#include "sipmsg/auth.h"
#include "sipmsg/helpers.h"
#include "sipmsg/identity.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/requests.h"
#include "sipmsg/route.h"
#include "sipmsg/send.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr int MAX_REDIRECTS = 5;

void reset_handset_dtmf(line& ln) {
    line_ui_cmd(ln, "T_OB_DTMF 0");
}

// Takes the prefix that selects an account or a number off the digits.
contact* choose_number(const group& grp, std::string_view& digits) {
    const bool has_server = gi_p2p != P2P_WITHOUT_SERVER;
    if (gi_mul_svr && has_server) {
        const alias* acc = get_alias_by_id(grp, take_line_prefix(digits));
        return acc && acc->i_reg_state == ALIAS_REGISTERED ? &first_contact_of(*acc) : nullptr;
    }
    const alias* acc = get_registered_alias(grp);
    if (!acc) return nullptr;
    if (!gi_mul_num || !has_server) return &first_contact_of(*acc);

    LOG("contact=%.*s", SV_ARG(digits));
    const int id = take_line_prefix(digits);
    LOG("contact=%.*s", SV_ARG(digits));
    return alias_get_contact_by_id(*acc, id);
}

int open_offer(call& c) {
    if (phone_open_media(phone_of(c), c) != 0) {
        LOG("open media error!");
        return -1;
    }
    line& ln = line_of(c);
    c.local_sdp = is_current(c) ? line_create_sdp(ln) : line_create_sdp_with_call(ln, c);
    if (c.local_sdp) return 0;
    LOG("create local sdp error!");
    return -1;
}

int send_invite(call& c, message_ptr invite) {
    message_ptr copy = clone(invite.get());
    osip_transaction_t* tr = sip_send_request(phone_of(c), std::move(invite));
    if (!tr) return -1;
    c.phase = call_phase::calling;
    c.dialog.reset();
    c.remote_sdp.reset();
    c.inv_msg = std::move(copy);
    c.inv_trans = tr;
    c.alias->inv_trans = tr;
    return 0;
}

int send_reinvite(call& c, message_ptr invite) {
    c.reinv_trans = sip_send_request(phone_of(c), std::move(invite));
    c.alias->inv_trans = c.reinv_trans;
    return c.reinv_trans ? 0 : -1;
}

// To the same target (RFC 3261 section 22.2): the same user at another host is somebody else.
message_ptr repeat_invite(call& c, const osip_message_t& invite) {
    message_ptr request = build_invite_msg(c, *invite.to, invite.call_id, invite.from);
    if (request) set_replaces_header(invite, *request);
    return request;
}

// A proxy and the party called may both ask (RFC 3261 section 22.3). What the one asked before is answered
// again beside what the other asks now, or each would refuse in turn the request that answers the other.
int add_credentials(osip_message_t& request, call& c, const osip_message_t& challenge) {
    if (const auto* proxy = first_answerable(challenge.proxy_authenticates)) {
        if (gi_auth_mode) add_kept_www_auth(request, *c.contact, c.www_auth);
        if (add_proxy_auth(request, &c, *c.contact, proxy) == 0) return 0;
        LOG("add proxy auth error!");
        return -1;
    }
    if (const auto* www = first_answerable(challenge.www_authenticates)) {
        if (gi_auth_mode) add_kept_proxy_auth(request, *c.contact, c.proxy_auth);
        if (add_www_auth(request, &c, *c.contact, www) == 0) return 0;
        LOG("add www auth error!");
        return -1;
    }
    return 0;
}

}  // namespace

std::unique_ptr<call> call_create(line& ln) {
    reset_handset_dtmf(ln);
    return std::make_unique<call>(ln);
}

int phone_invite(phone&, line& ln, std::string_view digits) {
    gi_set_ptime = gi_ptime;
    const bool anonymous = digits.starts_with('_');
    if (anonymous) digits.remove_prefix(1);
    contact* num = choose_number(group_of(ln), digits);
    if (!num) {
        LOG("Alias not found!");
        return INVITE_NOT_REGISTERED;
    }
    alias& acc = alias_of(*num);
    acc.cur_contact = num;
    ln.alias = &acc;

    const from_ptr target = parse_dialled_target(digits, acc.s_proxy);
    ln.number = (anonymous ? " " : "") + std::string(digits);
    if (!target) return -1;

    ln.call = call_create(ln);
    ln.call->anonymous = anonymous;
    call_use_number(*ln.call, *num);
    if (call_invite(*ln.call, *target) == 0) return 0;
    ln.call.reset();
    return -1;
}

int call_invite(call& c, const osip_to_t& target) {
    message_ptr invite = build_invite_msg(c, target);
    if (!invite) {
        LOG("build invite message error!");
        return -1;
    }
    get_vos_key(*invite, c);
    if (open_offer(c) != 0) return -1;
    set_sdp_body(*invite, c.local_sdp.get());
    copy_call_authorization(c, *invite);
    return send_invite(c, std::move(invite));
}

int call_redirect(call& c, std::string_view target) {
    const from_ptr address = parse_target(target, c.alias->s_proxy);
    if (!address || ++c.i_redirect_count > MAX_REDIRECTS) return -1;

    phone_close_media(phone_of(c), c);
    reset_handset_dtmf(line_of(c));
    gi_set_ptime = gi_ptime;
    c.i_early_media = false;
    c.i_auth_count = 0;
    c.www_auth.reset();
    c.proxy_auth.reset();
    return call_invite(c, *address);
}

int call_answer_challenge(call& c, const osip_transaction_t& tr, const osip_message_t& challenge) {
    if (++c.i_auth_count > MAX_AUTH_RETRIES) return -1;
    const bool reinvite = c.reinv_trans == &tr;
    message_ptr request = reinvite ? build_reinvite_msg2(c) : repeat_invite(c, *tr.orig_request);
    if (!request) {
        LOG("%s", reinvite ? "build reinvite message error!" : "build invite msg error!");
        return -1;
    }
    set_body(*request, "application/sdp", body_of(*tr.orig_request).value_or(""));
    if (add_credentials(*request, c, challenge) != 0) return -1;
    if ((reinvite ? send_reinvite : send_invite)(c, std::move(request)) != 0) return -1;
    LOG("old trans(%p),new trans(%p)", static_cast<const void*>(&tr),
        static_cast<const void*>(c.alias->inv_trans.get()));
    return 0;
}

int phone_ack(phone& ph, call& c) {
    if (c.ack_cseq == 0) return 0;
    message_ptr ack = build_ack_msg(c);
    c.ack_cseq = 0;
    if (!ack) {
        LOG("build ack message error!");
        return -1;
    }
    host_port destination;
    if (sipmsg_get_destination(*ack, destination) == 0) rerecv_send_ack(ph, std::move(ack), destination);
    return 0;
}

}  // namespace qnz
