// The owning list of records. Compare functions take (element, key) and give 0 for a match, a positive
// number when the element sorts after the key and a negative one when it sorts before.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace qnz {

enum klist_mode { KLIST_UNSORTED = 0, KLIST_ASCENDING = 1, KLIST_DESCENDING = 2 };

// Elements never move in memory. A list must not grow or shrink while a loop walks it. An element is
// always unlinked before it is destroyed, so its destructor sees a sound list.
template <class T, klist_mode Mode = KLIST_UNSORTED>
struct klist {
    using items_type = std::vector<std::unique_ptr<T>>;

    struct iterator {
        typename items_type::const_iterator at;
        T& operator*() const { return **at; }
        void operator++() { ++at; }
        bool operator==(const iterator&) const = default;
    };

    iterator begin() const { return {items.begin()}; }
    iterator end() const { return {items.end()}; }
    int count() const { return static_cast<int>(items.size()); }
    bool empty() const { return items.empty(); }

    items_type items;
};

template <class T>
T& klist_push(klist<T>& list, std::unique_ptr<T> element) {
    return **list.items.insert(list.items.begin(), std::move(element));
}

template <class T>
T& klist_push_back(klist<T>& list, std::unique_ptr<T> element) {
    return *list.items.emplace_back(std::move(element));
}

// Elements that compare equal keep their order of arrival.
template <class T, klist_mode Mode, class Cmp>
T& klist_insert(klist<T, Mode>& list, std::unique_ptr<T> element, Cmp cmp) {
    static_assert(Mode != KLIST_UNSORTED);
    constexpr int direction = Mode == KLIST_ASCENDING ? 1 : -1;
    auto place = std::find_if(list.items.begin(), list.items.end(),
                              [&](const auto& item) { return direction * cmp(*item, *element) > 0; });
    return **list.items.insert(place, std::move(element));
}

template <class T, klist_mode Mode>
T* klist_first(const klist<T, Mode>& list) {
    return list.empty() ? nullptr : list.items.front().get();
}

template <class T, klist_mode Mode>
T* klist_last(const klist<T, Mode>& list) {
    return list.empty() ? nullptr : list.items.back().get();
}

// Null for the last element and for one that is not in the list.
template <class T, klist_mode Mode>
T* klist_next(const klist<T, Mode>& list, const T& element) {
    for (size_t i = 1; i < list.items.size(); ++i) {
        if (list.items[i - 1].get() == &element) return list.items[i].get();
    }
    return nullptr;
}

// The first element that the predicate accepts.
template <class T, klist_mode Mode, class Predicate>
T* klist_search(const klist<T, Mode>& list, Predicate matches) {
    for (T& element : list) {
        if (matches(element)) return &element;
    }
    return nullptr;
}

template <class T, klist_mode Mode, class Key, class Cmp>
T* klist_search_ex(const klist<T, Mode>& list, const Key& key, Cmp cmp) {
    return klist_search(list, [&](T& element) { return cmp(element, key) == 0; });
}

// Hands this very element to the caller; null when it is not in the list.
template <class T, klist_mode Mode>
std::unique_ptr<T> klist_remove_get(klist<T, Mode>& list, const T* element) {
    auto place = std::find_if(list.items.begin(), list.items.end(),
                              [&](const auto& item) { return item.get() == element; });
    if (place == list.items.end()) return nullptr;
    std::unique_ptr<T> taken = std::move(*place);
    list.items.erase(place);
    return taken;
}

template <class T, klist_mode Mode, class Key, class Cmp>
std::unique_ptr<T> klist_remove_get(klist<T, Mode>& list, const Key& key, Cmp cmp) {
    return klist_remove_get(list, klist_search_ex(list, key, cmp));
}

template <class T, klist_mode Mode>
std::unique_ptr<T> klist_pop(klist<T, Mode>& list) {
    return klist_remove_get(list, klist_first(list));
}

template <class T, klist_mode Mode>
std::unique_ptr<T> klist_pop_back(klist<T, Mode>& list) {
    return klist_remove_get(list, klist_last(list));
}

template <class T, klist_mode Mode>
int klist_delete(klist<T, Mode>& list, const T* element) {
    return klist_remove_get(list, element) ? 0 : -1;
}

template <class T, klist_mode Mode, class Key, class Cmp>
int klist_delete_ex(klist<T, Mode>& list, const Key& key, Cmp cmp) {
    return klist_remove_get(list, key, cmp) ? 0 : -1;
}

template <class T, klist_mode Mode>
void klist_empty(klist<T, Mode>& list) {
    while (!list.empty()) klist_pop(list);
}

// Stops with -1 at the first element for which fn gives a non-zero result.
template <class T, klist_mode Mode, class Fn>
int klist_do(const klist<T, Mode>& list, Fn fn) {
    return klist_search(list, [&](T& element) { return fn(element) != 0; }) ? -1 : 0;
}

}  // namespace qnz
