#include "osip2/timers.h"

#include <algorithm>
#include <cinttypes>

#include "core/log.h"
#include "osip2/transaction.h"

namespace qnz {
namespace {

osip_timer_values values;

struct next_timeout {
    type_t type = UNKNOWN_EVT;
    msec expiry = osip_timer::STOPPED;
};

// The first that is due, else the earliest.
next_timeout pick(msec now, std::initializer_list<next_timeout> by_priority) {
    next_timeout earliest;
    for (const next_timeout& timeout : by_priority) {
        if (timeout.expiry <= now) return timeout;
        if (timeout.expiry < earliest.expiry) earliest = timeout;
    }
    return earliest;
}

// Nobody announces that a call has let its server transaction go, so every scan looks.
next_timeout watch_unanswered(osip_transaction_t& tr, msec now) {
    if (tr.is_referenced()) {
        tr.timer_unanswered.stop();
    } else if (!tr.timer_unanswered.running()) {
        tr.timer_unanswered.start(now);
    }
    return {TIMEOUT_UNANSWERED, tr.timer_unanswered.expiry};
}

// Which timers apply in which state.
next_timeout next_timeout_of(osip_transaction_t& tr, msec now) {
    switch (tr.state) {
    case ICT_CALLING:
        return pick(now, {{TIMEOUT_B, tr.ict_context->timer_b.expiry},
                          {TIMEOUT_UNANSWERED, tr.timer_unanswered.expiry},
                          {TIMEOUT_A, tr.ict_context->timer_a.expiry}});
    case ICT_PROCEEDING:
        return {TIMEOUT_UNANSWERED, tr.timer_unanswered.expiry};
    case ICT_COMPLETED:
        return {TIMEOUT_D, tr.ict_context->timer_d.expiry};
    case IST_COMPLETED:
        return pick(
            now, {{TIMEOUT_H, tr.ist_context->timer_h.expiry}, {TIMEOUT_G, tr.ist_context->timer_g.expiry}});
    case IST_CONFIRMED:
        return {TIMEOUT_I, tr.ist_context->timer_i.expiry};
    case NICT_TRYING:
    case NICT_PROCEEDING:
        return pick(now, {{TIMEOUT_F, tr.nict_context->timer_f.expiry},
                          {TIMEOUT_E, tr.nict_context->timer_e.expiry}});
    case NICT_COMPLETED:
        return {TIMEOUT_K, tr.nict_context->timer_k.expiry};
    case NIST_COMPLETED:
        return {TIMEOUT_J, tr.nist_context->timer_j.expiry};
    case IST_PROCEEDING:
    case NIST_TRYING:
    case NIST_PROCEEDING:
        return watch_unanswered(tr, now);
    default:
        return {};
    }
}

// When the first transaction of the kind needs the main loop.
msec next_work_of(osip_t& osip, osip_fsm_type_t kind, msec now) {
    if (osip.quiet_until[kind]) return *osip.quiet_until[kind];
    msec first = osip_timer::STOPPED;
    bool is_watching = false;
    for (osip_transaction_t& tr : osip.transactions[kind]) {
        if (tr.transactionff.state() != FIFO_EMPTY) return now;
        const next_timeout next = next_timeout_of(tr, now);
        first = std::min(first, next.expiry);
        is_watching |= next.type == TIMEOUT_UNANSWERED;
    }
    if (!is_watching) osip.quiet_until[kind] = first;
    return first;
}

void queue_due_timeouts(osip_t& osip, osip_fsm_type_t kind) {
    if (osip.transactions[kind].empty()) return;
    const msec now = clock_now();
    if (osip.quiet_until[kind] > now) return;
    for (osip_transaction_t& tr : osip.transactions[kind]) {
        if (kind == ICT && tr.transactionff.state() != FIFO_EMPTY) continue;
        const next_timeout next = next_timeout_of(tr, now);
        if (next.expiry <= now) osip_transaction_add_event(tr, {next.type, tr.transactionid, nullptr});
    }
}

}  // namespace

const osip_timer_values& osip_timer_settings() {
    return values;
}

void set_osip_timer_value(int t1, int t2, int non_invite_timeout, int invite_timeout) {
    if (t1 > 0) values.retransmit_t1 = t1;
    if (t2 > 0) values.retransmit_t2 = t2;
    if (non_invite_timeout > 0) values.non_invite_ts_exp = non_invite_timeout;
    if (invite_timeout > 0) values.invite_ts_exp = invite_timeout;
    log_print(log_stream::out, "t1=%" PRId64 " t2=%" PRId64 " iv_ts=%" PRId64 " non_iv_ts=%" PRId64 "\n",
              values.retransmit_t1, values.retransmit_t2, values.invite_ts_exp, values.non_invite_ts_exp);
}

void reset_osip_timer_values() {
    values = {};
}

msec osip_timers_gettimeout(osip_t& osip) {
    if (!osip.transactions[IST].empty()) {
        log_print(log_stream::err, "%s:%d:%s():ist list is not empty!\n", __FILE_NAME__, __LINE__, __func__);
    }
    const msec now = clock_now();
    msec bound = now + NO_TIMER_DELAY;
    for (const osip_fsm_type_t kind : {ICT, IST, NICT, NIST})
        bound = std::min(bound, next_work_of(osip, kind, now));
    return std::max<msec>(bound - now, 0);
}

void osip_timers_ict_execute(osip_t& osip) {
    queue_due_timeouts(osip, ICT);
}

void osip_timers_ist_execute(osip_t& osip) {
    queue_due_timeouts(osip, IST);
}

void osip_timers_nict_execute(osip_t& osip) {
    queue_due_timeouts(osip, NICT);
}

void osip_timers_nist_execute(osip_t& osip) {
    queue_due_timeouts(osip, NIST);
}

}  // namespace qnz
