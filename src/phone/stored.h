// The lists of messages that the phone keeps for a while. Every received datagram sweeps them and looks
// something up in them, so both cost the same however many records are kept: a record is found among those
// of its Call-ID, and the sweep looks only at the oldest.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/clock.h"

namespace qnz {

// Record has a `deadline` and a `call_id`, neither of which changes while the record is listed.
template <class Record>
class stored_list {
public:
    Record& push(std::unique_ptr<Record> record) {
        Record& kept = *record;
        by_call_id_.emplace(kept.call_id, entry{++pushed_, &kept});
        by_deadline_.emplace(kept.deadline, std::move(record));
        return kept;
    }

    // The latest of those with that Call-ID that the predicate accepts.
    template <class Predicate>
    Record* find(std::string_view call_id, Predicate matches) const {
        const auto [first, last] = by_call_id_.equal_range(call_id);
        const entry* found = nullptr;
        for (auto at = first; at != last; ++at) {
            if ((!found || at->second.serial > found->serial) && matches(*at->second.record))
                found = &at->second;
        }
        return found ? found->record : nullptr;
    }

    // Null when it is not listed.
    std::unique_ptr<Record> remove(const Record* record) {
        if (!record) return nullptr;
        const auto [first, last] = by_call_id_.equal_range(record->call_id);
        for (auto at = first; at != last; ++at) {
            if (at->second.record != record) continue;
            by_call_id_.erase(at);
            break;
        }
        const auto [oldest, newest] = by_deadline_.equal_range(record->deadline);
        for (auto at = oldest; at != newest; ++at) {
            if (at->second.get() != record) continue;
            std::unique_ptr<Record> taken = std::move(at->second);
            by_deadline_.erase(at);
            return taken;
        }
        return nullptr;
    }

    // The first record, oldest first, whose deadline has passed and that `stays` does not hold back.
    template <class Predicate>
    Record* first_expired(msec now, Predicate stays) const {
        for (auto at = by_deadline_.begin(); at != by_deadline_.end() && at->first < now; ++at) {
            if (!stays(*at->second)) return at->second.get();
        }
        return nullptr;
    }

    bool empty() const { return by_deadline_.empty(); }
    int count() const { return static_cast<int>(by_deadline_.size()); }

private:
    struct entry {
        std::uint64_t serial;  // counts the records pushed, so that the latest is known
        Record* record;
    };

    // Records of one deadline stay in the order in which they came. A record never moves, so the keys of
    // the second may lie in the records.
    std::multimap<msec, std::unique_ptr<Record>> by_deadline_;
    std::unordered_multimap<std::string_view, entry> by_call_id_;
    std::uint64_t pushed_ = 0;
};

}  // namespace qnz
