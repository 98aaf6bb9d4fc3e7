#include "signalling/account_requests.h"

#include "core/log.h"
#include "core/settings.h"
#include "core/text.h"
#include "phone/app.h"
#include "sipmsg/auth.h"
#include "sipmsg/requests.h"
#include "sipmsg/send.h"

namespace qnz {
namespace {

constexpr msec FIRST_SUBSCRIBE_DELAY = 2000;
constexpr msec REGISTRATION_POLL = 5000;
constexpr msec OPTIONS_INTERVAL = 90'000;
constexpr size_t MAX_STATUS_BODY = 79;

osip_transaction_t* send_built(const obj_header& sender, message_ptr request, const char* kind) {
    if (!request) LOG("build %s message error!", kind);
    return sip_send_request(phone_of(sender), std::move(request));
}

struct sender_choice {
    contact* num = nullptr;
    bool named = false;  // by the user, who then gets the number's credentials too
};

sender_choice first_number_of(const alias* acc) {
    return {acc ? &first_contact_of(*acc) : nullptr};
}

// A leading '#' and digit pick the account or the number, and are taken off the destination.
sender_choice choose_sender(const group& grp, std::string_view& destination) {
    if (destination.size() >= 2 && destination[0] == '#' && destination[1] >= '0' && destination[1] <= '9') {
        const int index = destination[1] - '1';
        destination.remove_prefix(2);
        if (gi_mul_svr) return first_number_of(get_alias_by_id(grp, index));
        if (gi_mul_num) {
            const alias* primary = klist_first(grp.aliases);
            contact* num = alias_get_contact_by_id(*primary, index);
            return num ? sender_choice{num, true} : first_number_of(primary);
        }
    }
    return first_number_of(get_registered_alias(grp));
}

}  // namespace

void group_subscriber(group& grp) {
    LOG_CHECKPOINT();
    for (alias& acc : grp.aliases) alias_subscriber(acc);
}

void alias_subscriber(alias& acc) {
    ktimer_rearm(timers_of(acc), FIRST_SUBSCRIBE_DELAY, alias_subscriber_timer, acc);
}

int alias_subscriber_timer(alias& acc) {
    LOG_CHECKPOINT();
    if (acc.i_reg_state != ALIAS_REGISTERED) {
        LOG_RED("Alias not registered! state=%d", acc.i_reg_state);
        ktimer_rearm(timers_of(acc), REGISTRATION_POLL, alias_subscriber_timer, acc);
        return -1;
    }
    acc.i_sub_auth_count = 0;
    acc.sub_trans = send_built(acc, build_subscribe_msg(acc, "message-summary"), "subcriber");
    return acc.sub_trans ? 0 : -1;
}

int alias_options_timer(alias& acc) {
    const bool registered = acc.i_reg_state == ALIAS_REGISTERED;
    ktimer_rearm(timers_of(acc), registered ? OPTIONS_INTERVAL : REGISTRATION_POLL, alias_options_timer, acc);
    if (!registered) {
        LOG("Alias not registered! state=%d", acc.i_reg_state);
        return -1;
    }
    for (contact& num : acc.contacts) alias_options_send(num);
    return 0;
}

int alias_options_send(contact& num) {
    return send_built(num, build_options_msg(num), "registration") ? 0 : -1;
}

int alias_message(line& ln, std::string_view text) {
    if (text.find('\n') == std::string_view::npos) return -1;
    std::string_view destination = text_before(text, '\n');
    const sender_choice sender = choose_sender(group_of(ln), destination);
    if (!sender.num) return -1;

    message_ptr request = build_message_msg(*sender.num, destination, text_after(text, '\n'));
    if (request && sender.named) alias_message_add_auth(*sender.num, *request);
    return send_built(ln, std::move(request), "message") ? 0 : -1;
}

int alias_notify(line& ln, std::string_view text) {
    if (text.find(' ') == std::string_view::npos) return -1;
    std::string_view destination = text_before(text, ' ');
    const sender_choice sender = choose_sender(group_of(ln), destination);
    if (!sender.num) return -1;

    const std::string body = format("Messages-Read: yes\r\nMessage-ID: %.*s", SV_ARG(text_after(text, ' ')));
    message_ptr request =
        build_notify_msg2(*sender.num, destination, "message-status", "application/simple-message-status",
                          body.substr(0, MAX_STATUS_BODY));
    return send_built(ln, std::move(request), "message") ? 0 : -1;
}

void alias_message_add_auth(const contact& num, osip_message_t& request) {
    if (!gi_auth_mode) return;
    add_kept_www_auth(request, num, num.www_auth);
    add_kept_proxy_auth(request, num, num.proxy_auth);
}

}  // namespace qnz
