#include "signalling/orphans.h"

#include <algorithm>

#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "sipmsg/auth.h"
#include "sipmsg/in_dialog.h"
#include "sipmsg/rebuild.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

using orphan_list = std::vector<orphan_request> alias::*;

orphan_request& keep(orphan_list list, const call& c, osip_transaction_t& tr) {
    auto& orphans = c.alias->*list;
    std::erase_if(orphans, [](const orphan_request& orphan) { return !orphan.trans; });
    orphan_request& orphan = orphans.emplace_back(orphan_request{&tr, &line_of(c), c.contact});
    orphan.www_auth = c.www_auth;
    orphan.proxy_auth = c.proxy_auth;
    return orphan;
}

orphan_request* find(orphan_list list, const osip_transaction_t& tr) {
    for (group& grp : phone_of(tr).groups) {
        for (alias& acc : grp.aliases) {
            for (orphan_request& orphan : acc.*list) {
                if (orphan.trans == &tr) return &orphan;
            }
        }
    }
    return nullptr;
}

// Runs `steps` on a call that stands in for the one that is gone. The handset learns nothing of it.
template <class Steps>
void with_stand_in(const orphan_request& orphan, const osip_message_t& response, Steps steps) {
    line& ln = *orphan.line;
    auto cid_override = std::move(ln.cid_override);  // the user's next call keeps it
    {
        call c(ln);
        call_use_number(c, *orphan.contact);
        c.www_auth = orphan.www_auth;
        c.proxy_auth = orphan.proxy_auth;
        c.dialog = osip_dialog_init_as_uac(response);
        steps(c);
    }
    ln.cid_override = std::move(cid_override);
}

// The answer to a re-INVITE need not repeat the route set.
void take_routes(osip_dialog_t& dialog, const osip_message_t& request) {
    dialog.route_set.clear();
    for (const osip_from_t& route : items<osip_from_t>(request.routes)) {
        dialog.route_set.push_back(clone(&route));
    }
    std::reverse(dialog.route_set.begin(), dialog.route_set.end());
}

}  // namespace

void orphan_keep_bye(const call& c, osip_transaction_t& bye) {
    keep(&alias::bye_trans, c, bye);
}

void orphan_keep_invite(const call& c, osip_transaction_t& invite, osip_transaction_t* cancel) {
    orphan_request& orphan = keep(&alias::cancelled_trans, c, invite);
    orphan.cancel_trans = cancel;
    orphan.cancelled_early = cancel && !invite.last_response;
}

void orphan_bye_answered(osip_transaction_t& tr, const osip_message_t& response) {
    orphan_request* bye = find(&alias::bye_trans, tr);
    if (!bye) return;
    const bool again = is_challenge(response) && ++bye->i_auth_count <= MAX_AUTH_RETRIES;
    bye->trans = again ? build_bye_msg_with_auth(*tr.orig_request, response, *bye->contact) : nullptr;
}

void orphan_invite_proceeding(osip_transaction_t& tr, const osip_message_t& response) {
    orphan_request* invite = find(&alias::cancelled_trans, tr);
    if (!invite || !invite->cancelled_early) return;
    if (const osip_transaction_t* cancel = invite->cancel_trans) {
        const bool refused = cancel->last_response && cancel->last_response->status_code >= 300;
        if (!refused) return;
    }

    // The peer may only repeat its refusal of the first CANCEL, so an early dialog gets a BYE as well.
    const bool early_dialog = !tag_of(response.to).empty();
    invite->cancelled_early = !early_dialog;
    with_stand_in(*invite, response, [&](call& c) {
        c.inv_trans = &tr;
        if (message_ptr cancel = build_cancel_msg(c)) sip_send_request(phone_of(c), std::move(cancel));
        if (early_dialog) c.phase = call_phase::established;
        call_hang_up(c);
    });
}

void orphan_invite_accepted(osip_transaction_t& tr, const osip_message_t& response) {
    const orphan_request* invite = find(&alias::cancelled_trans, tr);
    if (!invite) return;
    const osip_message_t& request = *tr.orig_request;
    const bool reinvite = !tag_of(request.to).empty();
    with_stand_in(*invite, response, [&](call& c) {
        if (reinvite && c.dialog) take_routes(*c.dialog, request);
        c.invite_www_auth = clone(first_item<osip_authorization_t>(request.authorizations));
        c.invite_proxy_auth = clone(first_item<osip_authorization_t>(request.proxy_authorizations));
        c.ack_cseq = cseq_number(request);
        c.phase = reinvite ? call_phase::ended : call_phase::established;
        call_hang_up(c);
    });
}

}  // namespace qnz
