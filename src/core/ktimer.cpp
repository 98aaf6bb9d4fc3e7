#include "core/ktimer.h"

namespace qnz {
namespace {

// A periodic timer that is later than this skips the periods it missed.
constexpr msec MAX_CATCH_UP = 2000;

int ktimer_item_cmp(const ktimer_item& a, const ktimer_item& b) {
    return (a.expire > b.expire) - (a.expire < b.expire);
}

int ktimer_item_op_cmp(const ktimer_item& item, const ktimer_callback& key) {
    return item.callback.fn == key.fn && item.callback.arg.get() == key.arg.get() ? 0 : 1;
}

void drop_orphans(ktimer& timers) {
    std::erase_if(timers.list.items, [](const auto& item) { return !item->callback.arg; });
}

void repeat(ktimer& timers, std::unique_ptr<ktimer_item> item, msec now) {
    const msec lateness = now - item->expire;
    item->expire = lateness > MAX_CATCH_UP ? now + item->interval : item->expire + item->interval;
    klist_insert(timers.list, std::move(item), ktimer_item_cmp);
}

}  // namespace

void ktimer_set(ktimer& timers, msec delay, const ktimer_callback& callback) {
    delay = std::max<msec>(delay, 0);
    auto item = std::make_unique<ktimer_item>(ktimer_item{clock_deadline(delay), delay, callback});
    klist_insert(timers.list, std::move(item), ktimer_item_cmp);
}

void ktimer_reset(ktimer& timers, const ktimer_callback& callback) {
    klist_delete_ex(timers.list, callback, ktimer_item_op_cmp);
}

bool ktimer_is_set(const ktimer& timers, const ktimer_callback& callback) {
    return klist_search_ex(timers.list, callback, ktimer_item_op_cmp) != nullptr;
}

msec ktimer_get_timeout(ktimer& timers) {
    drop_orphans(timers);
    const ktimer_item* first = klist_first(timers.list);
    return first ? std::max<msec>(first->expire - clock_now(), 0) : -1;
}

void ktimer_run(ktimer& timers) {
    while (ktimer_get_timeout(timers) == 0) {
        const msec now = clock_now();
        auto item = klist_pop(timers.list);
        const bool again = item->callback.invoke(item->callback) == 1;
        // Repeating a timer of 0 ms would never let the main loop go on.
        if (again && item->interval > 0) repeat(timers, std::move(item), now);
    }
}

}  // namespace qnz
