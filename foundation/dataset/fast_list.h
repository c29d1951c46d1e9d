#pragma once

#include "platform/quick_sort.h"

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace foundation {

inline constexpr int MaxListSize = 134217727;

namespace msg {
inline constexpr const char *SListCapacityError = "Die Kapazität der Liste ist erschöpft (%d)";
inline constexpr const char *SListCountError = "Zu viele Einträge in der Liste (%d)";
}  // namespace msg

// A plain list without notifications, growing in the class library's steps.
template <typename T>
class TFastList {
public:
    using TCompare = std::function<int(const T &, const T &)>;

    TFastList() = default;
    virtual ~TFastList() = default;
    TFastList(const TFastList &) = delete;
    TFastList &operator=(const TFastList &) = delete;

    T &Items(int index) {
        check(index);
        return items_[static_cast<std::size_t>(index)];
    }
    const T &Items(int index) const {
        check(index);
        return items_[static_cast<std::size_t>(index)];
    }
    // Appends; returns the new index.
    int Add(T item) {
        if (Count() == capacity_)
            Grow();
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    // Index may equal Count.
    void Insert(int index, T item) {
        if (index < 0 || index > Count())
            Error(platform::msg::SListIndexError, index);
        if (Count() == capacity_)
            Grow();
        items_.insert(items_.begin() + index, std::move(item));
    }
    // Later items move down by one.
    void Delete(int index) {
        check(index);
        items_.erase(items_.begin() + index);
    }
    int Count() const { return static_cast<int>(items_.size()); }
    // All entries at once, for walks that check their bounds once.
    std::span<const T> All() const { return items_; }
    // Growing fills new entries with empty values; shrinking deletes from the end.
    void SetCount(int value) {
        if (value < 0 || value > MaxListSize)
            Error(msg::SListCountError, value);
        if (value > capacity_)
            SetCapacity(value);
        items_.resize(static_cast<std::size_t>(value));
    }
    int Capacity() const { return capacity_; }
    void SetCapacity(int value) {
        if (value < Count() || value > MaxListSize)
            Error(msg::SListCapacityError, value);
        capacity_ = value;
        items_.reserve(static_cast<std::size_t>(value));
    }
    // Quicksort with the middle entry as pivot; Compare gives <0, 0 or >0.
    void Sort(const TCompare &compare) {
        if (Count() > 1)
            quickSort(0, Count() - 1, compare);
    }
    void Clear() {
        items_.clear();
        items_.shrink_to_fit();
        capacity_ = 0;
    }
    // Removes the entries for which drop is true, keeping the order, in one pass.
    template <typename Pred>
    void RemoveIf(Pred drop) {
        std::erase_if(items_, drop);
    }

protected:
    virtual void Grow() {
        const int delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
        SetCapacity(capacity_ + delta);
    }
    [[noreturn]] virtual void Error(const char *format, int value) {
        throw platform::EListError(platform::FormatMessage(format, std::to_string(value)));
    }

    std::vector<T> items_;

private:
    void check(int index) const {
        if (index < 0 || index >= Count())
            const_cast<TFastList *>(this)->Error(platform::msg::SListIndexError, index);
    }

    void quickSort(int l, int r, const TCompare &compare) {
        platform::IndexQuickSort(
            l, r,
            [&](int i, int j) { return compare(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]); },
            [&](int i, int j) { std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]); });
    }

    int capacity_ = 0;
};

// The 0-based record indexes of one batch deletion.
class TDeleteList : public TFastList<std::int32_t> {
public:
    void AddRecord(std::int32_t index) {
        Add(index);
        sorted_ = false;
    }
    // The smallest index, removed from the list; the remaining ones are lowered by 1 so that
    // each keeps naming its record after the one before it was deleted.
    bool PopFirst(std::int32_t &index);

private:
    bool sorted_ = false;
};

inline bool TDeleteList::PopFirst(std::int32_t &index) {
    if (Count() == 0)
        return false;
    if (!sorted_) {
        Sort([](std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; });
        sorted_ = true;
    }
    index = items_.front();
    items_.erase(items_.begin());
    for (std::int32_t &i : items_)
        --i;
    return true;
}

}  // namespace foundation
