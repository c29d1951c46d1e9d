#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace pdf {

// Values by object number. The numbers below a bound the file's size sets live in an array; the
// few above it in a map. Producers that renumber objects write small files whose objects carry
// numbers far beyond their byte count; those are read whole, while no number a damaged file names
// makes the table large: the array never passes the bound and the map holds at most kMaxSparse.
template <class T>
class TObjectNumberTable {
public:
    static constexpr std::size_t kMaxSparse = 65536;

    TObjectNumberTable(std::int64_t denseBound, T none) : denseBound_(std::max<std::int64_t>(denseBound, 0)), none_(std::move(none)) {}

    // One past the highest number made reachable.
    std::size_t size() const { return size_; }
    // Slots that take memory: the array's and the map's.
    std::size_t Slots() const { return dense_.size() + sparse_.size(); }

    // The value of that number; the table's "none" where no slot holds one.
    const T &operator[](std::size_t objNum) const {
        if (objNum < dense_.size())
            return dense_[objNum];
        const auto it = sparse_.find(static_cast<std::int64_t>(objNum));
        return it == sparse_.end() ? none_ : it->second;
    }

    // Makes the numbers below end reachable; the array grows up to the bound, the numbers above
    // take memory only once a value is stored for them.
    void Extend(std::int64_t end) {
        if (end <= static_cast<std::int64_t>(size_))
            return;
        size_ = static_cast<std::size_t>(end);
        const std::int64_t dense = std::min(end, denseBound_);
        if (dense > static_cast<std::int64_t>(dense_.size()))
            dense_.resize(static_cast<std::size_t>(dense), none_);
    }

    // The slot of a reachable number for writing; nullptr when the number is not reachable or the
    // map is full.
    T *Slot(std::int64_t objNum) {
        if (objNum < 0 || objNum >= static_cast<std::int64_t>(size_))
            return nullptr;
        if (objNum < static_cast<std::int64_t>(dense_.size()))
            return &dense_[static_cast<std::size_t>(objNum)];
        if (const auto it = sparse_.find(objNum); it != sparse_.end())
            return &it->second;
        if (sparse_.size() >= kMaxSparse)
            return nullptr;
        return &sparse_.emplace(objNum, none_).first->second;
    }

    // f(number, value) for every slot that takes memory, in number order.
    template <class F>
    void ForEach(F &&f) const {
        for (std::size_t n = 0; n < dense_.size(); ++n)
            f(static_cast<std::int32_t>(n), dense_[n]);
        for (const auto &[n, value] : sparse_)
            f(static_cast<std::int32_t>(n), value);
    }

private:
    std::int64_t denseBound_;
    T none_;
    std::size_t size_ = 0;
    std::vector<T> dense_;
    std::map<std::int64_t, T> sparse_;
};

}  // namespace pdf
