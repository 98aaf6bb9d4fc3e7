// The application's timers. A timer is known by its callback and the record that it is handed, and it is
// cancelled when that record dies. A callback that returns 1 is armed again with the same interval.
#pragma once

#include "core/clock.h"
#include "core/klist.h"
#include "core/obj.h"

namespace qnz {

// A callback together with its record, their common type erased.
struct ktimer_callback {
    template <class T>
    ktimer_callback(int (*callback)(T&), T& record)
        : fn(reinterpret_cast<void (*)()>(callback)), arg(&record), invoke([](const ktimer_callback& self) {
              return reinterpret_cast<int (*)(T&)>(self.fn)(static_cast<T&>(*self.arg.get()));
          }) {}

    void (*fn)();
    weak_ref<obj_header> arg;
    int (*invoke)(const ktimer_callback&);
};

struct ktimer_item {
    msec expire;
    msec interval;
    ktimer_callback callback;
};

struct ktimer {
    klist<ktimer_item, KLIST_ASCENDING> list;
};

void ktimer_set(ktimer& timers, msec delay, const ktimer_callback& callback);
void ktimer_reset(ktimer& timers, const ktimer_callback& callback);
bool ktimer_is_set(const ktimer& timers, const ktimer_callback& callback);

// Arms one more timer; an earlier one with the same callback and record stays.
template <class T>
void ktimer_set(ktimer& timers, msec delay, int (*fn)(T&), T& arg) {
    ktimer_set(timers, delay, {fn, arg});
}

// Cancels the earliest timer with this callback and record.
template <class T>
void ktimer_reset(ktimer& timers, int (*fn)(T&), T& arg) {
    ktimer_reset(timers, {fn, arg});
}

template <class T>
void ktimer_rearm(ktimer& timers, msec delay, int (*fn)(T&), T& arg) {
    ktimer_reset(timers, fn, arg);
    ktimer_set(timers, delay, fn, arg);
}

// The time until the next timer is due; -1 when there is none.
msec ktimer_get_timeout(ktimer& timers);

// Fires every timer whose expiry is not after now.
void ktimer_run(ktimer& timers);

}  // namespace qnz
