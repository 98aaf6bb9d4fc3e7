// The five decisions that the handset can take about a waiting call.
#include "core/log.h"
#include "line/display.h"
#include "line/handlers.h"
#include "line/steps.h"
#include "phone/app.h"
#include "signalling/calls.h"

namespace qnz {
namespace {

constexpr msec KEEP_HOLD_DELAY = 100;

// A decision is about the first queued call, and only while that one waits.
int decide(line& ln, int (*decision)(line&, call&)) {
    call* first = klist_first(ln.calls);
    if (!first) {
        LOG("No pending call");
        return -1;
    }
    return is_waiting(*first) ? decision(ln, *first) : 0;
}

int dispatching_holding(call& c) {
    if (c.i_pending != PENDING_WAITING) return -1;
    if (call_reinvite(c, REINVITE_HOLD) != 0) {
        LOG("reinvite failed!");
        return -1;
    }
    c.i_pending = PENDING_HELD;
    line& ln = line_of(c);
    return ln.state == LS_CONNECTED ? on_connected_lne_refresh(ln) : 0;
}

int keep_hold(line& ln, call& waiting) {
    call_start(waiting);
    call_connect(waiting);
    ktimer_set(timers_of(ln), KEEP_HOLD_DELAY, dispatching_holding, waiting);
    return 0;
}

// Refused like a ringing call, with the same record.
int keep_reject(line& ln, call& waiting) {
    call_unanswer(waiting, 486);
    drop_queued_call(ln, waiting, [](line& current) { send_end_record(current, call_direction::in); });
    return 0;
}

int keep_wait(line& ln, call&) {
    return on_connected_lne_refresh(ln);
}

int drop_answer(line& ln, call& waiting) {
    send_call_record(ln);
    ln.call.reset();
    resume_call(ln, &waiting);
    return on_connected_lne_refresh(ln);
}

int hold_answer(line& ln, call& waiting) {
    if (hold_current_call(ln) != 0) return -1;
    resume_call(ln, &waiting);
    return on_connected_lne_refresh(ln);
}

}  // namespace

int on_connected_dispatching_keep_hold(line& ln) {
    return decide(ln, keep_hold);
}

int on_connected_dispatching_keep_reject(line& ln) {
    return decide(ln, keep_reject);
}

int on_connected_dispatching_keep_wait(line& ln) {
    return decide(ln, keep_wait);
}

int on_connected_dispatching_drop_answer(line& ln) {
    return decide(ln, drop_answer);
}

int on_connected_dispatching_hold_answer(line& ln) {
    return decide(ln, hold_answer);
}

}  // namespace qnz
