/*
 * Keeps TDoneList's entries in two indexes under one lock: byAge_ maps a rising age to each entry,
 * and byName_ maps the upper-cased name to each of its ages. Add gives every entry the next age
 * and drops the oldest past MaxEntries. Take finds a name's lowest age and removes that entry from
 * both indexes, so a name added twice is taken in the order added.
 */
#include "renderserver/done_list.h"

#include "platform/case_fold.h"

namespace renderserver {

namespace {

// Erases the entry of name with age from the multimap.
void eraseAge(std::unordered_multimap<std::string, std::uint64_t> &byName, const std::string &name, std::uint64_t age) {
    // Only the first entry with that age is erased; ages are unique, so there is at most one.
    const auto [first, last] = byName.equal_range(name);
    for (auto it = first; it != last; ++it) {
        if (it->second == age) {
            byName.erase(it);
            return;
        }
    }
}

}  // namespace

void TDoneList::Add(const std::string &tempFileName, const std::string &errorText, foundation::RenderFailure kind) {
    // The name is upper-cased before the lock is taken.
    std::string key = platform::AnsiUpperCase(tempFileName);
    std::lock_guard guard(mutex_);
    const std::uint64_t age = nextAge_++;
    byName_.emplace(key, age);
    byAge_.emplace(age, Entry{std::move(key), errorText, kind});
    // Each Add adds one entry, so dropping one keeps the list at MaxEntries.
    if (byAge_.size() > MaxEntries) {
        const auto oldest = byAge_.begin();
        eraseAge(byName_, oldest->second.key, oldest->first);
        byAge_.erase(oldest);
    }
}

bool TDoneList::Take(const std::string &name, std::string *errorText, foundation::RenderFailure *kind) {
    const std::string key = platform::AnsiUpperCase(name);
    std::lock_guard guard(mutex_);
    const auto [first, last] = byName_.equal_range(key);
    if (first == last)
        return false;
    auto oldest = first;
    for (auto it = first; it != last; ++it) {
        if (it->second < oldest->second)
            oldest = it;
    }
    // Both indexes hold the same ages, so the age found by name is in byAge_.
    const auto entry = byAge_.find(oldest->second);
    if (errorText)
        *errorText = std::move(entry->second.error);
    if (kind)
        *kind = entry->second.kind;
    byAge_.erase(entry);
    byName_.erase(oldest);
    return true;
}

std::size_t TDoneList::Count() const {
    std::lock_guard guard(mutex_);
    return byAge_.size();
}

}  // namespace renderserver
