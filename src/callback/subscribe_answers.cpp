// The message-summary subscription: refreshed while it is granted, and tried ever more seldom while it fails.
#include "callback/account_answers.h"
#include "core/log.h"
#include "osipparser2/fields.h"
#include "phone/app.h"
#include "signalling/account_requests.h"
#include "sipmsg/auth.h"
#include "sipmsg/rebuild.h"

namespace qnz {
namespace {

constexpr int BACK_OFF_STEP = 10'000;
constexpr int BACK_OFF_STEPS = 30;
constexpr int LAST_BACK_OFF = 3'600'000;

alias* subscriber_of(const osip_transaction_t& tr) {
    const phone& ph = phone_of(tr);
    return ph.i_mwi ? phone_search_alias_by_sub_trans(ph, tr) : nullptr;
}

void subscribe_in(alias& acc, msec delay) {
    ktimer_rearm(timers_of(acc), delay, alias_subscriber_timer, acc);
}

void subscribed(alias& acc, const osip_message_t& response) {
    const int granted = get_expires_in_response(phone_of(acc), response, acc.i_sub_expires);
    if (const std::string_view tag = tag_of(response.to); !tag.empty()) acc.s_sub_to_tag = tag;
    if (granted > 0) acc.i_sub_expires = granted;
    if (granted == 0) acc.s_sub_to_tag.clear();
    acc.i_sub_fail_count = 0;
    subscribe_in(acc, refresh_delay(granted == 0 ? 0 : acc.i_sub_expires));

    phone_trans_finish(phone_of(acc), *acc.sub_trans);
    acc.sub_trans = nullptr;
}

void back_off(alias& acc) {
    if (acc.i_sub_fail_count < BACK_OFF_STEPS) ++acc.i_sub_fail_count;
    const int delay =
        acc.i_sub_fail_count < BACK_OFF_STEPS ? acc.i_sub_fail_count * BACK_OFF_STEP : LAST_BACK_OFF;
    LOG("l_timeout=%d", delay);
    subscribe_in(acc, delay);
}

}  // namespace

void subscribe_answered(osip_transaction_t& tr, const osip_message_t& response) {
    alias* acc = subscriber_of(tr);
    if (!acc) return;
    if (response.status_code == 200) {
        subscribed(*acc, response);
    } else if (is_challenge(response) && acc->i_sub_auth_count++ < MAX_AUTH_RETRIES) {
        build_subscribe_msg_with_auth(*tr.orig_request, response, *acc);
    }
}

// Only failures get here. The server may have forgotten the dialog, so the next try begins a new one.
void subscribe_transaction_ended(osip_transaction_t& tr) {
    alias* acc = subscriber_of(tr);
    if (!acc) return;
    acc->sub_trans = nullptr;
    acc->s_sub_to_tag.clear();

    const int status = tr.last_response ? tr.last_response->status_code : 0;
    if (status != 403 && status != 405) return back_off(*acc);
    acc->i_sub_fail_count = 0;
    ktimer_reset(timers_of(*acc), alias_subscriber_timer, *acc);
}

}  // namespace qnz
