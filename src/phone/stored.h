// The lists of messages that the phone keeps for a while. Every received datagram sweeps them and looks
// something up in them, so both cost the same however many records are kept: a record is found among those
// of its Call-ID and CSeq number, and the sweep looks only at the oldest.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/clock.h"

namespace qnz {

// Record has a `deadline`, a `call_id` and a `cseq` (the number of its CSeq), none of which changes while the
// record is listed. Every message that a list is searched for shares those two texts with what it matches,
// so one Call-ID with many requests still costs only the records of one request.
template <class Record>
class stored_list {
public:
    Record& push(std::unique_ptr<Record> record) {
        Record& kept = *record;
        const std::uint64_t serial = ++pushed_;
        by_request_.emplace(key{kept.call_id, kept.cseq}, entry{serial, &kept});
        by_deadline_.emplace(std::pair{kept.deadline, serial}, std::move(record));
        return kept;
    }

    // The latest of those with that Call-ID and CSeq number that the predicate accepts.
    template <class Predicate>
    Record* find(std::string_view call_id, std::string_view cseq, Predicate matches) const {
        const auto [first, last] = by_request_.equal_range(key{call_id, cseq});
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
        const auto [first, last] = by_request_.equal_range(key{record->call_id, record->cseq});
        for (auto at = first; at != last; ++at) {
            if (at->second.record != record) continue;
            const auto listed = by_deadline_.find(std::pair{record->deadline, at->second.serial});
            by_request_.erase(at);
            std::unique_ptr<Record> taken = std::move(listed->second);
            by_deadline_.erase(listed);
            return taken;
        }
        return nullptr;
    }

    // The first record, oldest first, whose deadline has passed and that `stays` does not hold back.
    template <class Predicate>
    Record* first_expired(msec now, Predicate stays) const {
        for (auto at = by_deadline_.begin(); at != by_deadline_.end() && at->first.first < now; ++at) {
            if (!stays(*at->second)) return at->second.get();
        }
        return nullptr;
    }

    bool empty() const { return by_deadline_.empty(); }
    int count() const { return static_cast<int>(by_deadline_.size()); }

private:
    struct key {
        std::string_view call_id;
        std::string_view cseq;
        bool operator==(const key&) const = default;
    };
    struct key_hash {
        std::size_t operator()(const key& k) const {
            const std::hash<std::string_view> hash;
            return hash(k.call_id) ^ (hash(k.cseq) * 0x9e3779b97f4a7c15U);
        }
    };
    struct entry {
        std::uint64_t serial;  // counts the records pushed, so that the latest is known
        Record* record;
    };

    // Records of one deadline stay in the order in which they came, and each is found again by its serial.
    // A record never moves, so the keys of the second may lie in the records.
    std::map<std::pair<msec, std::uint64_t>, std::unique_ptr<Record>> by_deadline_;
    std::unordered_multimap<key, entry, key_hash> by_request_;
    std::uint64_t pushed_ = 0;
};

}  // namespace qnz
