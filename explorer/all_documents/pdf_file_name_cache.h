#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace explorer {

// The host's order file-name list: lines "order ID=full path of the order's PDF", plain or
// compressed. Read while an orders view fills its list, emptied after.
class TPDFFileNameCache {
public:
    // What the cache keeps at most, counted as the bytes of each ID and path and a node's upkeep:
    // a list of a few kilobytes may inflate to a hundred megabytes of tiny lines.
    static constexpr std::size_t kMaxKeptBytes = std::size_t(64) << 20;
    static constexpr std::size_t kEntryUpkeep = 64;

    // Replaces the cache with the file's lines, read one at a time; a missing, unreadable or
    // damaged file leaves whatever could be read, without a message. With onlyIds, only the lines
    // of those orders are kept. Reading stops when what is kept reaches maxKept (Truncated()).
    void LoadFromFile(const std::string &fileName, const std::unordered_set<int> *onlyIds = nullptr,
                      std::size_t maxKept = kMaxKeptBytes);
    // Whether the last load stopped at a limit before the end of the list.
    bool Truncated() const { return truncated_; }
    // The path of the order; empty when there is no line for it.
    void FileNameOf(int id, std::string &path) const;
    void Clear() {
        paths_.clear();
        truncated_ = false;
    }

private:
    std::unordered_map<std::string, std::string> paths_;  // ID text -> path (the first line wins)
    bool truncated_ = false;
};

// The one cache of the process (created and freed by the explorer's runtime).
TPDFFileNameCache &PDFFileNameCache();

}  // namespace explorer
