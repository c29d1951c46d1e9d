#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/render_protocol.h"
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace renderserver {

// The list of finished pages: the TempFileName of every page image written and not yet reported
// to a poll, or of every page that failed, with its reason. Pipe threads look names up while the main thread adds them, so every operation
// takes the list's own lock. Names match without regard to letter case; the same name may be in
// the list more than once (a page requested twice). Only the newest MaxEntries are kept: a
// client stops polling after its time-out, so older entries would never be asked for again.
class TDoneList {
public:
    static constexpr std::size_t MaxEntries = 10000;

    // errorText empty: the page image was written; otherwise why the page failed, of what kind.
    void Add(const std::string &tempFileName, const std::string &errorText = {},
             foundation::RenderFailure kind = foundation::RenderFailure::Other);
    // Removes the oldest entry that matches name; true when there was one. errorText and kind,
    // when given, get that entry's reason (empty for a written page) and its kind.
    bool Take(const std::string &name, std::string *errorText = nullptr, foundation::RenderFailure *kind = nullptr);
    std::size_t Count() const;

private:
    mutable std::mutex mutex_;
    std::uint64_t nextAge_ = 0;
    struct Entry {
        std::string key;    // the case-folded name
        std::string error;  // empty for a written page
        foundation::RenderFailure kind = foundation::RenderFailure::Other;
    };
    std::map<std::uint64_t, Entry> byAge_;
    std::unordered_multimap<std::string, std::uint64_t> byName_;  // case-folded name -> age
};

}  // namespace renderserver
