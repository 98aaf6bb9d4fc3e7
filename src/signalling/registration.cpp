#include "signalling/registration.h"

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/account_requests.h"
#include "sipmsg/auth.h"
#include "sipmsg/compose.h"
#include "sipmsg/requests.h"
#include "sipmsg/route.h"
#include "sipmsg/send.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr msec FIRST_OPTIONS_DELAY = 1000;
constexpr int FIRST_UI_ID = 2;

// A login and a logout each supersede whatever the other has under way.
void change_course(alias& acc, bool logout) {
    alias_register_cancel(acc);
    for (contact& num : acc.contacts) {
        contact_register_done(num);
        num.i_auth_count = 0;
        num.logging_out = logout;
        if (logout) num.registered = false;
    }
    if (logout) {
        acc.i_reg_state = ALIAS_UNREGISTERING;
    } else if (acc.i_reg_state == ALIAS_UNREGISTERING) {
        acc.i_reg_state = ALIAS_UNREGISTERED;
    }
    acc.i_cur_expires = logout ? 0 : acc.i_expires;
}

// For an account that is configured not to register.
void assume_registered(alias& acc) {
    group& grp = group_of(acc);
    acc.i_reg_state = ALIAS_REGISTERED;
    if (gi_mul_svr) {
        report_registered(grp, acc.i_id);
    } else if (gi_mul_num) {
        for (const contact& num : acc.contacts) report_registered(grp, contact_ui_id(num));
    }
    if (gi_mul_svr || gi_mul_num) group_change_state(grp, LNE_CONNECT);
}

// Every REGISTER answers the registrar's challenge afresh, until the next challenge replaces it. The
// number's requests answer the same challenge, and count its nonce along.
void add_credentials(osip_message_t& request, contact& num) {
    if (num.www_authen) {
        add_kept_www_auth(request, num, num.www_authen);
        num.www_auth = num.www_authen;
    } else if (num.proxy_authen) {
        add_kept_proxy_auth(request, num, num.proxy_authen);
        num.proxy_auth = num.proxy_authen;
    }
}

// The first REGISTER removes all bindings (RFC 3261 section 10.2.2), unless the registrar challenges it.
void add_star_binding(osip_message_t& request, const contact& num) {
    const bool challenged = num.www_authen || num.proxy_authen;
    if (challenged) {
        set_contact_by_number(request, num);
    } else {
        add_header(request, "Contact", "*");
    }
    add_header(request, "Expires",
               std::to_string(challenged && !num.logging_out ? alias_of(num).i_expires : 0));
}

}  // namespace

void group_register(group& grp) {
    if (gi_p2p == P2P_WITHOUT_SERVER) return;
    if (gi_mul_svr) {
        for (alias& acc : grp.aliases) alias_register(acc);
        return;
    }
    alias& primary = *klist_first(grp.aliases);
    primary.i_cur_expires = primary.i_expires;
    alias_register_within(primary, 0);
    if (gi_reg_mode) ktimer_rearm(timers_of(grp), FIRST_OPTIONS_DELAY, alias_options_timer, primary);
}

void alias_register(alias& acc) {
    change_course(acc, false);
    if (acc.i_expires == 0) return assume_registered(acc);

    if (gi_mul_svr && !acc.i_reg_started) report_registering(group_of(acc), acc.i_id);
    acc.i_reg_started = true;
    alias_register_within(acc, 0);
}

void alias_unregister(alias& acc) {
    change_course(acc, true);
    alias_register_within(acc, 0);
}

void alias_register_within(alias& acc, msec delay) {
    const msec due = clock_deadline(delay);
    if (ktimer_is_set(timers_of(acc), {alias_register_timer, acc}) && acc.reg_due <= due) return;
    acc.reg_due = due;
    ktimer_rearm(timers_of(acc), delay, alias_register_timer, acc);
}

void alias_register_cancel(alias& acc) {
    ktimer_reset(timers_of(acc), alias_register_timer, acc);
    for (contact& num : acc.contacts) ktimer_reset(timers_of(acc), contact_register_timer, num);
}

void contact_register_done(contact& num) {
    if (num.reg_trans) phone_trans_finish(phone_of(num), *num.reg_trans);
    num.reg_trans = nullptr;
}

void contact_forget_credentials(contact& num) {
    num.www_authen.reset();
    num.proxy_authen.reset();
    num.www_auth.reset();
    num.proxy_auth.reset();
}

int contact_ui_id(const contact& num) {
    return num.i_id + FIRST_UI_ID;
}

void report_registering(group& grp, int ui_id) {
    group_ui_cmd(grp, format("RSIP%d", ui_id));
}

void report_registered(group& grp, int ui_id) {
    group_ui_cmd(grp, format("SVRD%d", ui_id));
}

int alias_register_timer(alias& acc) {
    for (contact& num : acc.contacts) {
        if (gi_mul_num && !num.i_registering) report_registering(group_of(acc), contact_ui_id(num));
        ktimer_reset(timers_of(acc), contact_register_timer, num);
        contact_register_timer(num);
    }
    return 0;
}

int contact_register_timer(contact& num) {
    num.i_registering = true;
    alias_register_send(num);
    return 0;
}

int alias_register_send(contact& num, std::string_view target) {
    const from_ptr from = std::move(num.reg_from);
    message_ptr request = build_register_msg(num, target, from.get());
    if (!request) {
        LOG("build registration message error!");
        return -1;
    }
    add_credentials(*request, num);
    if (gi_reg_send_star == 1) add_star_binding(*request, num);

    osip_transaction_t* tr = sip_send_request(phone_of(num), std::move(request));
    if (!tr) return -1;
    if (!gi_auth_mode) contact_forget_credentials(num);

    const alias& acc = alias_of(num);
    LOG("alias addr:%p reg_trans addr:%p, digits:%s server:%s", static_cast<const void*>(&acc),
        static_cast<const void*>(tr), num.s_dial_digits.c_str(), acc.s_server.c_str());
    contact_register_done(num);
    num.reg_trans = tr;
    return 0;
}

}  // namespace qnz
