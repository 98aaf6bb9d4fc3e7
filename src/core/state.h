// Table-driven state machines: for each state the events it takes, their handlers and where they lead.
#pragma once

#include <span>

namespace qnz {

template <class T>
struct state_op {
    int event;
    int (*handler)(T&);  // 0 accepts the event
    int next_state;
};

template <class T>
struct state_entry {
    int state;
    std::span<const state_op<T>> ops;
};

template <class T>
struct state_handle {
    std::span<const state_entry<T>> entries;
    void (*on_change)(T&);
};

// The first row that takes the event in this state, or null.
template <class T>
constexpr const state_op<T>* state_find_op(const state_handle<T>& handle, int state, int event) {
    for (const auto& entry : handle.entries) {
        if (entry.state != state) continue;
        for (const auto& op : entry.ops) {
            if (op.event == event) return &op;
        }
    }
    return nullptr;
}

// The handler runs in the old state. -1 when no row takes the event or the handler refuses it.
template <class T, class State>
int state_proc_event(const state_handle<T>& handle, int event, State& state, T& object) {
    const state_op<T>* op = state_find_op(handle, state, event);
    if (!op || op->handler(object) != 0) return -1;
    state = static_cast<State>(op->next_state);
    if (handle.on_change) handle.on_change(object);
    return 0;
}

}  // namespace qnz
