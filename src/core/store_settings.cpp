#include <cinttypes>

#include "core/cmdline.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/syscfg.h"
#include "core/text.h"

namespace qnz {
namespace {

constexpr msec MILLISECONDS = 1;
constexpr msec SECONDS = 1000;

// The limits and the fallback are in the key's own unit.
struct time_key {
    std::string_view name;
    msec unit;
    std::int64_t min;
    std::int64_t max;
    std::int64_t out_of_range;
};

constexpr time_key T1{"RETRANSMIT_T1", MILLISECONDS, 200, 2000, 500};
constexpr time_key T2{"RETRANSMIT_T2", MILLISECONDS, 2000, 8000, 4000};
constexpr time_key NON_INVITE_LIFETIME{"NON_INVITE_TS_EXP", SECONDS, 2, 180, 32};
constexpr time_key INVITE_LIFETIME{"INVITE_TS_EXP", SECONDS, 5, 360, 180};
constexpr time_key NO_ANSWER{"UNANSWER_EXP", SECONDS, 32, 600, 32};
constexpr time_key NO_ANSWER_FORWARD{"UNANSWER_FW_EXP", SECONDS, 5, 600, 30};
constexpr time_key CALLEE_NO_ANSWER{"CALLEE_UNANSWER_EXP", SECONDS, 16, INT32_MAX, 0};
constexpr time_key KEEPALIVE{"SIP_KEEPALIVE_INTERVAL", SECONDS, 1, 600, 10};

// Leaves `time` as it is when the key is absent or empty.
void read_time(const time_key& key, msec& time) {
    const std::string_view text = view_of(getsyscfg(key.name));
    if (text.empty()) return;
    const std::int64_t value = to_uint(text);
    time = key.unit * (value >= key.min && value <= key.max ? value : key.out_of_range);
}

}  // namespace

store_settings read_store_settings() {
    store_settings sip;
    read_time(T1, sip.t1);
    read_time(T2, sip.t2);
    read_time(NON_INVITE_LIFETIME, sip.non_invite_lifetime);
    read_time(INVITE_LIFETIME, sip.invite_lifetime);
    read_time(NO_ANSWER, unanswer_exp);
    read_time(NO_ANSWER_FORWARD, unanswer_fw_exp);
    LOG("t1=%" PRId64 " t2=%" PRId64 " iv_ts=%" PRId64 " non_iv_ts=%" PRId64 " unanswer_exp=%" PRId64, sip.t1,
        sip.t2, sip.invite_lifetime, sip.non_invite_lifetime, unanswer_exp);

    read_time(CALLEE_NO_ANSWER, gi_caller_drop_call_exp);
    sip.pound_as_alphanum = view_of(getsyscfg("SIP_MSG_POUND_AS_POUND")) == "1";
    msec keepalive = keepalive_exp * SECONDS;
    read_time(KEEPALIVE, keepalive);
    keepalive_exp = static_cast<int>(keepalive / SECONDS);
    return sip;
}

}  // namespace qnz
