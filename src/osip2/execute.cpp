// Runs the queued events, and keeps the number of server transactions within bounds.
#include "osip2/fsm.h"

namespace qnz {
namespace {

// The array is indexed by ctx_type, so its order has to follow the values of osip_fsm_type_t. The
// first row that fits state and event wins; no row means that the event is ignored in this state.
const transition_t* fsm_find_transition(const osip_transaction_t& tr, type_t type) {
    const osip_statemachine_t machines[] = {ict_fsm, ist_fsm, nict_fsm, nist_fsm};
    for (const transition_t& row : machines[tr.ctx_type]) {
        if (row.state == tr.state && row.type == type) return &row;
    }
    return nullptr;
}

bool counts_towards_limit(const osip_transaction_t& tr) {
    return !tr.is_referenced() && tr.state != terminated_state_of(tr.ctx_type);
}

// Counts everything first, and walks the lists only when that total is over the limit. Each
// referenced or terminated transaction then takes one off: 5 over the limit with 2 of those leaves
// an excess of 3.
int excess_server_transactions(const osip_t& osip) {
    int excess = osip.transactions[IST].count() + osip.transactions[NIST].count() -
                 MAX_UNREFERENCED_SERVER_TRANSACTIONS;
    if (excess <= 0) return 0;
    for (const osip_fsm_type_t kind : {IST, NIST}) {
        for (const osip_transaction_t& tr : osip.transactions[kind]) excess -= !counts_towards_limit(tr);
    }
    return excess;
}

// One with a queued event is spared: that may be the final answer of a call which has just let it go.
osip_transaction_t* oldest_expendable(const osip_t& osip) {
    const auto expendable = [](const osip_transaction_t& tr) {
        return counts_towards_limit(tr) && tr.transactionff.state() == FIFO_EMPTY;
    };
    osip_transaction_t* ist = klist_search(osip.transactions[IST], expendable);
    osip_transaction_t* nist = klist_search(osip.transactions[NIST], expendable);
    // The lower transaction number counts as the older. With candidates in one list only, that one
    // is taken; with none at all the result is null.
    return !nist || (ist && ist->transactionid < nist->transactionid) ? ist : nist;
}

void limit_server_transactions(osip_t& osip) {
    // A terminated transaction no longer counts towards the limit, so the next search finds a
    // different one. The loop gives up early when nothing expendable is left, even if the limit is
    // still exceeded.
    for (int excess = excess_server_transactions(osip); excess > 0; --excess) {
        osip_transaction_t* oldest = oldest_expendable(osip);
        if (!oldest) return;
        fsm_terminate(*oldest);
    }
}

void run_queued_events(osip_t& osip, osip_fsm_type_t kind) {
    // While this is set the whole kind is skipped. fsm_touch clears it, so a change that is made
    // without that call can stay unnoticed here.
    if (osip.quiet_until[kind]) return;
    const klist<osip_transaction_t>& list = osip.transactions[kind];
    // By position, because callbacks append to the list.
    for (size_t i = 0; i < list.items.size(); ++i) {  // NOLINT(modernize-loop-convert)
        osip_transaction_t& tr = *list.items[i];
        // The queue is tested again after each event, so events that an action or callback adds to
        // this transaction still run in the same pass.
        while (tr.transactionff.state() != FIFO_EMPTY) {
            osip_transaction_execute(tr, *osip_fifo_tryget(tr.transactionff));
        }
    }
    if (kind == IST || kind == NIST) limit_server_transactions(osip);
}

}  // namespace

int osip_transaction_execute(osip_transaction_t& tr, osip_event_t event) {
    if (event.type == KILL_TRANSACTION) return 0;
    fsm_touch(tr);
    // The row is chosen by the state before the action, which may change it. The event is
    // discarded afterwards, so an action has to move the message out to keep it.
    if (const transition_t* row = fsm_find_transition(tr, event.type)) row->action(tr, event);
    return 1;
}

void osip_ict_execute(osip_t& osip) {
    run_queued_events(osip, ICT);
}

void osip_nict_execute(osip_t& osip) {
    run_queued_events(osip, NICT);
}

void osip_ist_execute(osip_t& osip) {
    run_queued_events(osip, IST);
}

void osip_nist_execute(osip_t& osip) {
    run_queued_events(osip, NIST);
}

}  // namespace qnz
