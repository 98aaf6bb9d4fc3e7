#include "line/steps.h"

#include <utility>

#include "core/log.h"
#include "core/settings.h"
#include "line/display.h"
#include "line/timers.h"
#include "phone/app.h"
#include "signalling/calls.h"
#include "signalling/session.h"
#include "ui/report.h"

namespace qnz {
namespace {

call* first_ended_call(const line& ln) {
    return klist_search(ln.calls, [](const call& c) { return c.phase == call_phase::ended; });
}

}  // namespace

void take_number(line& ln) {
    ln.number = ln.input;
    if (gi_pound_key_as_digit || gi_mul_svr || gi_mul_num || ln.number.size() <= 1) return;
    ln.number = ln.number.substr(0, ln.number.rfind('#'));
}

int place_call(line& ln) {
    const int result = phone_invite(phone_of(ln), ln, ln.number);
    if (result < 0) {
        const char* reason = result == INVITE_NOT_REGISTERED ? "NOT REGISTERED" : "LINE ERROR";
        show(ln, {.standard = {"ss", display_text(reason), "bz"}});
        return -1;
    }
    return 0;
}

bool is_waiting(const call& c) {
    return c.i_pending == PENDING_WAITING && c.phase == call_phase::alerting;
}

call* first_held_call(const line& ln) {
    return klist_search(ln.calls, [](const call& c) { return c.phase == call_phase::established; });
}

void adopt_current_call(line& ln) {
    if (!ln.call) return;
    ln.call->i_pending = PENDING_NONE;
    ln.alias = ln.call->alias;
    ln.xfer_mode = XFER_NONE;
}

void make_current(line& ln, std::unique_ptr<call> c) {
    ln.call = std::move(c);
    adopt_current_call(ln);
}

int answer_current_call(line& ln) {
    if (!ln.call) return -1;
    call_start(*ln.call);
    return phone_connect(phone_of(ln), ln);
}

int hold_current_call(line& ln) {
    if (!ln.call || call_reinvite(*ln.call, REINVITE_HOLD) != 0) {
        LOG("reinvite failed!");
        return -1;
    }
    ln.call->i_pending = PENDING_HELD;
    klist_push_back(ln.calls, std::move(ln.call));
    return 0;
}

int resume_call(line& ln, call* c) {
    if (!c) return -1;
    const bool waiting = is_waiting(*c);
    if (!waiting && call_reinvite(*c, REINVITE_RETRIEVE) != 0) {
        LOG("reinvite falied");
        c->i_pending = PENDING_HELD;
        klist_push(ln.calls, call_take(*c));
        return -1;
    }
    make_current(ln, call_take(*c));
    if (waiting) answer_current_call(ln);
    return 0;
}

int resume_and_show(line& ln, call* c) {
    if (resume_call(ln, c) != 0) return -1;
    show_conversation(ln, {"ss", callstate_text(ln)});
    return 0;
}

void drop_queued_call(line& ln, call& c, void (*report)(line&)) {
    std::unique_ptr<call> current = std::exchange(ln.call, call_take(c));
    alias* const acc = std::exchange(ln.alias, c.alias);
    report(ln);
    ln.call = std::move(current);
    ln.alias = acc;
}

int drop_ended_calls(line& ln, void (*report)(line&)) {
    while (call* ended = first_ended_call(ln)) {
        if (ended->i_pending == PENDING_WAITING) {
            klist_delete(ln.calls, ended);
        } else if (first_held_call(ln)) {
            drop_queued_call(ln, *ended, send_call_record);
        } else {
            drop_queued_call(ln, *ended, report);
            arm_call_end_timer(ln);
            ln.flash_hold = false;
            return 0;
        }
    }
    // The state stays, but the queue is not what the handset last heard.
    line_show_pending_call(ln);
    line_entered_state(ln);
    return -1;
}

void begin_transfer(line& ln, call& transferee) {
    ln.xfer_mode = XFER_PENDING;
    ln.transferee = &transferee;
}

call* pending_transferee(const line& ln) {
    if (ln.xfer_mode != XFER_PENDING) return nullptr;
    return klist_search(ln.calls, [&](const call& c) { return &c == ln.transferee.get(); });
}

call* call_to_transfer(const line& ln) {
    return ln.xfer_mode == XFER_PENDING ? pending_transferee(ln) : first_held_call(ln);
}

void transfer_blind(line& ln, call& transferee) {
    ln.xfer_mode = XFER_NONE;
    ct_session_transfer_blind(call_take(transferee), ln.number);
}

void transfer_attended(line& ln, call& transferee) {
    ln.xfer_mode = XFER_NONE;
    ct_session_transfer_attended(call_take(transferee), std::move(ln.call));
}

}  // namespace qnz
