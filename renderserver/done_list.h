#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace renderserver {

// The list of finished pages: the TempFileName of every page image written and not yet reported
// to a poll. Pipe threads look names up while the main thread adds them, so every operation
// takes the list's own lock. Names match without regard to letter case; the same name may be in
// the list more than once (a page requested twice). Only the newest MaxEntries are kept: a
// client stops polling after its time-out, so older entries would never be asked for again.
class TDoneList {
public:
    static constexpr std::size_t MaxEntries = 10000;

    void Add(const std::string &tempFileName);
    // Removes the oldest entry that matches name; true when there was one.
    bool Take(const std::string &name);
    std::size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t nextAge_ = 0;
    std::map<std::uint64_t, std::string> byAge_;               // age -> case-folded name
    std::unordered_multimap<std::string, std::uint64_t> byName_;  // case-folded name -> age
};

}  // namespace renderserver
