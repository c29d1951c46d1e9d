/*
 * Implements the engine's list classes over std::vector: a string list that pairs each text with
 * an untyped pointer and can keep itself sorted, an int32 list, a sorted number list, and a
 * pointer list that tracks its own capacity. The string list's sorted mode rests on Find, whose
 * binary search AddObject and IndexOf use once Sort or SetSorted(true) has ordered the items.
 * TList7 sends range and capacity errors of Delete, SetCapacity and SetCount through the virtual
 * Error, which throws. It reports each removal of a non-null item through Notify, which
 * TObjectList uses to free what it owns.
 */
#include "pdf/base/lists.h"

#include "platform/exceptions.h"
#include "platform/quick_sort.h"

#include "pdf/base/text_helpers.h"

#include <algorithm>

namespace pdf {

namespace {

// The class library's growth: a quarter above 64, 16 above 8, else 4.
int GrowDelta(int capacity) { return capacity > 64 ? capacity / 4 : (capacity > 8 ? 16 : 4); }

}  // namespace

// Every lookup, search and sort goes through here, so the whole list follows one case rule; only
// TTarnwellCaseSensitiveStringList turns caseSensitive_ on.
int TTarnwellStringList::Compare(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? CompareTextCase(a, b) : CompareTextNoCase(a, b);
}

int TTarnwellStringList::AddObject(std::string_view text, void *object) {
    // An unsorted list appends at the end; in a sorted list Find overwrites index with the match
    // or the insertion point, so the new text lands where the order holds.
    int index = GetCount();
    if (sorted_ && Find(text, index) && !acceptDuplicates_)
        return index;
    items_.insert(items_.begin() + index, Item{std::string(text), object});
    return index;
}

void TTarnwellStringList::AddStrings(const TTarnwellStringList &list) {
    for (const auto &item : list.items_)
        AddObject(item.text, item.object);
}

void TTarnwellStringList::Clear() {
    items_.clear();
    items_.shrink_to_fit();
}

void TTarnwellStringList::Delete(int index) {
    if (index >= 0 && index < GetCount())
        items_.erase(items_.begin() + index);
}

void TTarnwellStringList::Exchange(int i, int j) {
    if (i >= 0 && j >= 0 && i < GetCount() && j < GetCount())
        std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]);
}

bool TTarnwellStringList::Find(std::string_view text, int &index) const {
    int lo = 0, hi = GetCount() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = Compare(items_[static_cast<std::size_t>(mid)].text, text);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            // On an equal text hi still moves left. Without duplicates, lo = mid ends the loop
            // with lo on the match; with duplicates the search keeps narrowing to the first equal.
            // Example: a, b, b, c searched for b: mid 1 matches and hi becomes 0; then mid 0 (a)
            // is below, so lo becomes 1, the first b.
            if (c == 0) {
                found = true;
                if (!acceptDuplicates_)
                    lo = mid;
            }
        }
    }
    // With no match, lo is where text would go to keep the order: c in a, b, d gives 2.
    index = lo;
    return found;
}

std::string TTarnwellStringList::GetString(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)].text : std::string();
}

void *TTarnwellStringList::GetObject(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)].object : nullptr;
}

void TTarnwellStringList::PutObject(int index, void *object) {
    if (index >= 0 && index < GetCount())
        items_[static_cast<std::size_t>(index)].object = object;
}

void TTarnwellStringList::InsertObject(int index, std::string_view text, void *object) {
    if (index >= 0 && index <= GetCount())
        items_.insert(items_.begin() + index, Item{std::string(text), object});
}

int TTarnwellStringList::IndexOf(std::string_view text) const {
    if (sorted_) {
        int index = -1;
        // Find sets index even when it finds nothing, so -1 is given here explicitly.
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < GetCount(); ++i)
        if (Compare(items_[static_cast<std::size_t>(i)].text, text) == 0)
            return i;
    return -1;
}

int TTarnwellStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < GetCount(); ++i) {
        const std::string &t = items_[static_cast<std::size_t>(i)].text;
        const auto eq = t.find('=');
        // Items without '=' are skipped; only the text before the first '=' is compared, under the
        // list's case rule.
        if (eq != std::string::npos && Compare(std::string_view(t).substr(0, eq), name) == 0)
            return i;
    }
    return -1;
}

std::string TTarnwellStringList::GetValue(std::string_view name) const {
    const int i = IndexOfName(name);
    if (i < 0)
        return {};
    const std::string &t = items_[static_cast<std::size_t>(i)].text;
    // Everything after the first '=' is returned, so "a=b=c" gives "b=c" for name a.
    return t.substr(t.find('=') + 1);
}

int TTarnwellStringList::IndexOfObject(const void *object) const {
    for (int i = 0; i < GetCount(); ++i)
        if (items_[static_cast<std::size_t>(i)].object == object)
            return i;
    return -1;
}

void TTarnwellStringList::SetSorted(bool sorted) {
    // The list is sorted only when the mode turns on; turning it off leaves the items where they
    // are.
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

void TTarnwellStringList::Sort() {
    if (GetCount() > 1)
        QuickSort(0, GetCount() - 1);
}

void TTarnwellStringList::QuickSort(int lo, int hi) {
    platform::IndexQuickSort(
        lo, hi,
        [&](int i, int j) { return Compare(items_[static_cast<std::size_t>(i)].text, items_[static_cast<std::size_t>(j)].text); },
        [&](int i, int j) { std::swap(items_[static_cast<std::size_t>(i)], items_[static_cast<std::size_t>(j)]); });
}

std::string TTarnwellStringList::GetText() const {
    std::string out;
    for (const auto &item : items_)
        out.append(item.text).append("\r\n");
    return out;
}

void TTarnwellStringList::SetCapacity(int n) {
    if (n >= GetCount())
        items_.reserve(static_cast<std::size_t>(n));
}

int TTarnwellIntegerList::Add(std::int32_t value) {
    values_.push_back(value);
    return GetCount() - 1;
}

std::int32_t TTarnwellIntegerList::GetValue(int index) const {
    return index >= 0 && index < GetCount() ? values_[static_cast<std::size_t>(index)] : 0;
}

int TTarnwellIntegerList::IndexOf(std::int32_t value) const {
    const auto it = std::find(values_.begin(), values_.end(), value);
    return it == values_.end() ? -1 : static_cast<int>(it - values_.begin());
}

void TTarnwellIntegerList::Sort() { std::sort(values_.begin(), values_.end()); }

std::int32_t TSortedNumberList::NextAbove(std::int32_t value) const {
    // Expects Sort to have run. The scan starts at the middle only when value is above the middle
    // number, and at the last index when even that is below value. Example: with 1, 3, 5, 7 and
    // value 4, the scan starts at 0 and returns 5; with value 9 it returns 7.
    const int count = list_.GetCount();
    if (count == 0)
        return 0;
    const int mid = count / 2, last = count - 1;
    int start = 0;
    if (value > list_.GetValue(mid))
        start = mid;
    if (list_.GetValue(last) < value)
        start = last;
    for (int i = start; i < last; ++i)
        if (list_.GetValue(i) > value)
            return list_.GetValue(i);
    return list_.GetValue(last);
}

TList7::~TList7() = default;

int TList7::Add(void *item) {
    // capacity_ is the list's own count of reserved slots, kept apart from the vector's; reaching
    // it calls the virtual Grow.
    if (GetCount() == capacity_)
        Grow();
    items_.push_back(item);
    // Null items are never reported to Notify, whether added or deleted.
    if (item)
        Notify(item, Action::Added);
    return GetCount() - 1;
}

void TList7::Delete(int index) {
    if (index < 0 || index >= GetCount())
        Error("SListIndexError", index);
    // The pointer is read before the erase, so Notify gets an item that has already left the list;
    // a TObjectList that owns it deletes it there.
    void *item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    if (item)
        Notify(item, Action::Deleted);
}

void *TList7::Get(int index) const {
    if (index < 0 || index >= GetCount())
        throw platform::EListError("SListIndexError");
    return items_[static_cast<std::size_t>(index)];
}

int TList7::IndexOf(const void *item) const {
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TList7::SetCapacity(int n) {
    // A capacity below the current count, or above kMaxListSize, goes to Error.
    if (n < GetCount() || n > kMaxListSize)
        Error("SListCapacityError", n);
    items_.reserve(static_cast<std::size_t>(n));
    capacity_ = n;
}

void TList7::SetCount(int n) {
    if (n < 0 || n > kMaxListSize)
        Error("SListCountError", n);
    if (n > capacity_)
        SetCapacity(n);
    // Growing fills the new slots with null, which is not reported. Shrinking deletes from the end
    // one item at a time, so each item removed passes through Notify.
    if (n > GetCount())
        items_.resize(static_cast<std::size_t>(n), nullptr);
    else
        for (int i = GetCount() - 1; i >= n; --i)
            Delete(i);
}

void TList7::Clear() {
    // The count is cleared first, because SetCapacity(0) raises an error while any item is left.
    SetCount(0);
    SetCapacity(0);
    items_.shrink_to_fit();
}

// Capacity runs 0, 4, 8, 12, 28, 44, 60, 76, then 95 (76 plus a quarter).
void TList7::Grow() { SetCapacity(capacity_ + GrowDelta(capacity_)); }

void TList7::Notify(void *, Action) {}

void TList7::Error(const char *message, int) { throw platform::EListError(message); }

}  // namespace pdf
