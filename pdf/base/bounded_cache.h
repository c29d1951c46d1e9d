#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace pdf {

// Hash of a tuple of hashable values, for caches keyed by several numbers.
struct TTupleHash {
    template <class... T>
    std::size_t operator()(const std::tuple<T...> &key) const {
        std::size_t h = 0;
        std::apply([&h](const T &...part) { ((h = h * 1000003u ^ std::hash<T>()(part)), ...); }, key);
        return h;
    }
};

// Values kept by key within a bound: the one shape of every cache of the engine (objects, decoded
// object streams, images, inline images, glyph masks). Two bounds, each optional:
// - a count: at most that many entries; the oldest loaded goes first, and a hit does not move an
//   entry, so the cache keeps the most recently loaded values, not the most recently used;
// - a cost: when the values kept already cost more than the limit, the next insertion empties the
//   cache as a whole first (a cache of pictures is worth keeping whole or not at all); or, with
//   dropOldest, the oldest entries go until the new value fits (decoded object streams, where the
//   newest are the likeliest to be read again).
// A pointer from Find or Insert stays valid until its entry leaves the cache.
template <class Key, class Value, class Hash = std::hash<Key>>
class TBoundedCache {
public:
    struct Bounds {
        std::size_t count = 0;   // 0: no bound on the number of entries
        std::uint64_t cost = 0;  // 0: no bound on the cost
        bool dropOldest = false;
    };

    explicit TBoundedCache(Bounds bounds) : bounds_(bounds) {}
    TBoundedCache(const TBoundedCache &) = delete;
    TBoundedCache &operator=(const TBoundedCache &) = delete;

    // The value kept under key, or nullptr.
    Value *Find(const Key &key) {
        const auto it = entries_.find(key);
        return it == entries_.end() ? nullptr : &it->second.value;
    }

    // Keeps value under key (a value kept there already is replaced in place of the order) and
    // returns it; room is made first as the bounds say.
    Value &Insert(Key key, Value value, std::uint64_t cost = 0) {
        if (bounds_.cost > 0 && !bounds_.dropOldest && cost_ > bounds_.cost)
            Drop(entries_.size());
        if (auto it = entries_.find(key); it != entries_.end()) {
            cost_ = cost_ - it->second.cost + cost;
            it->second = Entry{std::move(value), cost};
            return it->second.value;
        }
        if (bounds_.count > 0 && entries_.size() >= bounds_.count)
            Drop(entries_.size() - bounds_.count + 1);
        if (bounds_.cost > 0 && bounds_.dropOldest)
            while (!order_.empty() && cost_ + cost > bounds_.cost)
                Drop(1);
        order_.push_back(key);
        cost_ += cost;
        return entries_.emplace(std::move(key), Entry{std::move(value), cost}).first->second.value;
    }

    void Clear() { Drop(entries_.size()); }

    std::size_t Count() const { return entries_.size(); }
    std::uint64_t Cost() const { return cost_; }

    // Given each value that leaves the cache, just before it goes.
    std::function<void(Value &)> OnDrop;

private:
    struct Entry {
        Value value;
        std::uint64_t cost = 0;
    };

    // Drops the n oldest entries.
    void Drop(std::size_t n) {
        for (; n > 0 && !order_.empty(); --n) {
            const auto it = entries_.find(order_.front());
            order_.pop_front();
            if (OnDrop)
                OnDrop(it->second.value);
            cost_ -= it->second.cost;
            entries_.erase(it);
        }
    }

    Bounds bounds_;
    std::unordered_map<Key, Entry, Hash> entries_;
    std::deque<Key> order_;  // oldest loaded first
    std::uint64_t cost_ = 0;
};

}  // namespace pdf
