// Each number registers on its own. An account is registered while any of its numbers is, and its logout is
// over when that of its last number is.
#include "callback/account_answers.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/registration.h"
#include "sipmsg/auth.h"
#include "ui/ccp.h"
#include "ui/uitrans.h"

namespace qnz {
namespace {

constexpr msec REFUSED_DELAY = 5000;
constexpr msec REPEATED_CHALLENGE_DELAY = 4000;
constexpr msec NO_LOGIN_DELAY = 120'000;
constexpr int FORBIDDEN_PER_REPORT = 3;
// With gi_exp_mode a long registration is refreshed early.
constexpr int LONG_EXPIRY = 300;
constexpr int EARLY_REFRESH_PERCENT = 30;

bool has_backups() {
    return (gi_backup_svr || gi_pmode == 2) && !gi_mul_svr;
}

bool user_logs_in() {
    return gi_pmode == 2 || gi_login_logout;
}

msec retry_interval() {
    return seconds_to_msec(gi_register_retry_interval);
}

contact* number_of(const osip_transaction_t& tr) {
    const alias* acc = phone_search_alias_by_transaction(phone_of(tr), tr);
    return acc ? klist_search_ex(acc->contacts, tr, contact_transaction_cmp) : nullptr;
}

bool any_number(const alias& acc, bool contact::*flag) {
    return klist_search(acc.contacts, [flag](const contact& num) { return num.*flag; }) != nullptr;
}

bool another_account_is_registered(const alias& acc) {
    return alias_registered_count(group_of(acc)) > (acc.i_reg_state == ALIAS_REGISTERED ? 1 : 0);
}

int ui_id_of(const contact& num) {
    return gi_mul_num ? contact_ui_id(num) : alias_of(num).i_id;
}

void register_number_in(contact& num, msec delay) {
    ktimer_rearm(timers_of(num), delay, contact_register_timer, num);
}

void end_attempt(contact& num) {
    contact_register_done(num);
    num.i_auth_count = 0;
}

void tell_first_line(const contact& num, line_event event) {
    line_change_state(*klist_first(group_of(alias_of(num)).lines), event);
}

// A logout ends however the registrar takes it.
void end_logout(contact& num, bool confirmed) {
    alias& acc = alias_of(num);
    if (!confirmed) LOG("%s unregister timedout", acc.s_server.c_str());
    end_attempt(num);
    num.logging_out = false;
    if (any_number(acc, &contact::logging_out)) return;

    acc.i_reg_state = ALIAS_UNREGISTERED;
    alias_register_cancel(acc);
    if (another_account_is_registered(acc)) return;
    if (!confirmed) {
        group_ui_cmd(group_of(acc), "LOGOUT");
    } else if (gi_old_ui == UI_DIALECT_DEFAULT) {
        group_ui_cmd(group_of(acc), "logout");
    }
}

// When the lines hear that a registration is lost.
enum class loss_report { never, when_repeated, at_once };

void lose_registration(contact& num, loss_report report) {
    alias& acc = alias_of(num);
    group& grp = group_of(acc);
    const bool was_registered = acc.i_reg_state == ALIAS_REGISTERED;
    LOG("%s register timedout", acc.s_server.c_str());
    end_attempt(num);
    num.registered = false;
    if (!any_number(acc, &contact::registered)) acc.i_reg_state = ALIAS_UNREGISTERED;

    if ((gi_mul_svr || gi_mul_num) && !has_backups()) {
        if (gi_mul_num || acc.i_reg_state != ALIAS_REGISTERED) report_registering(grp, ui_id_of(num));
        report = loss_report::at_once;
    }
    const bool due =
        report == loss_report::at_once || (report == loss_report::when_repeated && !was_registered);
    if (!due || alias_registered_count(grp) > 0) return;
    group_change_state(grp,
                       gi_old_ui == UI_DIALECT_NEWUI && gi_omode == 2 ? LNE_REGISTRY_FAIL : LNE_DISCONNECT);
}

void refused(contact& num) {
    contact_forget_credentials(num);
    register_number_in(num, REFUSED_DELAY);
    lose_registration(num, loss_report::when_repeated);
}

void timed_out(contact& num) {
    alias& acc = alias_of(num);
    alias_register_within(acc, retry_interval());
    if (!has_backups()) return lose_registration(num, loss_report::when_repeated);

    LOG("register failed.  login to backup server");
    alias* backup = klist_next(group_of(acc).aliases, acc);
    if (backup && backup->i_reg_state == ALIAS_UNREGISTERED) {
        backup->i_cur_expires = backup->i_expires;
        alias_register_within(*backup, 0);
    }
    lose_registration(num, backup ? loss_report::never : loss_report::at_once);
}

void dismiss_backups(const alias& acc) {
    const auto& accounts = group_of(acc).aliases;
    for (alias* backup = klist_next(accounts, acc); backup; backup = klist_next(accounts, *backup)) {
        if (backup->i_reg_state == ALIAS_REGISTERED) {
            alias_unregister(*backup);
        } else if (backup->i_reg_state == ALIAS_UNREGISTERED) {
            alias_register_cancel(*backup);
        }
    }
}

void schedule_refresh(alias& acc, const osip_message_t& response) {
    const int granted = get_expires_in_response(phone_of(acc), response, acc.i_expires);
    if (granted > 0 && granted >= acc.i_min_expires) acc.i_expires = acc.i_cur_expires = granted;
    LOG("register_expires=%d real_expires=%d", acc.i_cur_expires, acc.i_expires);

    const int expires = granted == 0 ? 0 : acc.i_expires;
    const bool early = gi_exp_mode && expires >= LONG_EXPIRY;
    alias_register_within(acc,
                          early ? refresh_delay(expires, EARLY_REFRESH_PERCENT) : refresh_delay(expires));
}

void registered(contact& num, const osip_message_t& response) {
    alias& acc = alias_of(num);
    group& grp = group_of(acc);
    num.registered = true;
    acc.i_reg_state = ALIAS_REGISTERED;
    schedule_refresh(acc, response);
    if (has_backups()) dismiss_backups(acc);

    group_change_state(grp, LNE_CONNECT);
    if (gi_old_ui == UI_DIALECT_DEFAULT) report_registered(grp, ui_id_of(num));
    if (gi_old_ui == UI_DIALECT_NEWUI) group_ui_cmd(grp, build_register_state("LOGIN"));
}

bool removes_all_bindings(const osip_message_t& request) {
    const osip_contact_t* binding = first_contact(request);
    return binding && !uri_of(binding);
}

void accepted(contact& num, const osip_message_t& request, const osip_message_t& response) {
    if (num.logging_out) return end_logout(num, true);
    end_attempt(num);
    gi_reg_send_star = 0;
    if (removes_all_bindings(request)) return register_number_in(num, 0);
    registered(num, response);
}

void keep_registrar_challenge(contact& num, const osip_message_t& response) {
    phone& ph = phone_of(num);
    if (const auto* www = first_answerable(response.www_authenticates)) {
        num.www_authen = keep_challenge(ph, www);
        if (!num.www_authen) LOG("www authen is null");
    } else {
        num.proxy_authen = keep_challenge(ph, first_answerable(response.proxy_authenticates));
    }
    LOG("www_authen=%p proxy_authen=%p", static_cast<const void*>(num.www_authen.get()),
        static_cast<const void*>(num.proxy_authen.get()));
}

void ask_for_login(contact& num) {
    if (num.registered) lose_registration(num, loss_report::at_once);
    contact_register_done(num);
    alias_register_within(alias_of(num), NO_LOGIN_DELAY);
    tell_first_line(num, LNE_AUTH);
}

void challenged(contact& num, const osip_message_t& response) {
    const bool lacks_login = user_logs_in() && num.s_login.empty();
    const bool exhausted = num.i_auth_count >= MAX_AUTH_RETRIES;
    if (num.logging_out && (lacks_login || exhausted)) return end_logout(num, false);
    if (lacks_login) return ask_for_login(num);

    contact_register_done(num);
    contact_forget_credentials(num);
    num.reg_from = clone(response.from);
    const msec delay = exhausted ? retry_interval() : num.i_auth_count > 0 ? REPEATED_CHALLENGE_DELAY : 0;
    LOG("re-register expire is %s", std::to_string(delay).c_str());
    register_number_in(num, delay);
    if (exhausted) return lose_registration(num, loss_report::at_once);

    keep_registrar_challenge(num, response);
    ++num.i_auth_count;
}

void forbidden(contact& num) {
    int& count = phone_of(num).reg_403_count;
    if (!user_logs_in() || ++count < FORBIDDEN_PER_REPORT) return;
    count = 0;
    tell_first_line(num, num.i_auth_count ? LNE_REAUTH : LNE_ERRID);
}

void conflicting(contact& num) {
    alias& acc = alias_of(num);
    if (gi_ignore_reg_409) {
        contact_forget_credentials(num);
        alias_register_within(acc, refresh_delay(acc.i_expires));
        lose_registration(num, loss_report::when_repeated);
    } else if (!another_account_is_registered(acc)) {
        group_ui_cmd(group_of(acc), "LOGOUT");
    }
}

int expiry_asked_in(const osip_message_t& request) {
    const osip_contact_t* binding = first_contact(request);
    auto text = binding ? find_param(binding->gen_params, "expires") : std::nullopt;
    return to_int(text ? *text : header_value(request, "expires").value_or(""));
}

// Only a longer expiry is worth trying at once (RFC 3261 section 10.2.8).
void too_brief(contact& num, const osip_message_t& request, const osip_message_t& response) {
    auto text = header_value(response, "min-expires");
    if (!text) text = header_value(response, "expires");
    if (!text) return;
    const int minimum = to_int(*text);
    LOG("min-expires=%d", minimum);

    alias& acc = alias_of(num);
    if (minimum > 0) acc.i_expires = acc.i_cur_expires = acc.i_min_expires = minimum;
    if (removes_all_bindings(request) || minimum <= expiry_asked_in(request)) return refused(num);
    contact_register_done(num);
    register_number_in(num, 0);
}

}  // namespace

void register_answered(osip_transaction_t& tr, const osip_message_t& response) {
    const int status = response.status_code;
    if (status == 200 && gi_update_system_time) set_clock_from_date(response);
    contact* num = number_of(tr);
    if (!num) {
        if (status == 200) LOG("crtical error: alias not found!");
        return;
    }
    if (status == 200) return accepted(*num, *tr.orig_request, response);
    if (is_challenge(response)) return challenged(*num, response);
    if (num->logging_out) return end_logout(*num, false);
    if (status == 403) return forbidden(*num);
    if (status == 409) return conflicting(*num);
    if (status == 423) return too_brief(*num, *tr.orig_request, response);
}

void register_transaction_ended(osip_transaction_t& tr) {
    contact* num = number_of(tr);
    if (!num) return;
    if (num->logging_out) return end_logout(*num, false);
    const int status = tr.last_response ? tr.last_response->status_code : 0;
    if (status >= 200 && status != 401 && status != 407) return refused(*num);
    // A 401 or 407 that got here challenged nothing: its server is as good as silent, and a backup may do
    // better. The credentials that it refused are of no further use.
    if (status >= 200) contact_forget_credentials(*num);
    timed_out(*num);
}

}  // namespace qnz
