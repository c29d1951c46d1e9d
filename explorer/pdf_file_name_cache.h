#pragma once

#include <string>
#include <unordered_map>

namespace explorer {

// The host's order file-name list: lines "order ID=full path of the order's PDF", plain or
// compressed. Read while an orders view fills its list, emptied after.
class TPDFFileNameCache {
public:
    // Replaces the cache with the file's lines; a missing, unreadable or damaged file leaves
    // whatever could be read, without a message.
    void LoadFromFile(const std::string &fileName);
    // The path of the order; empty when there is no line for it.
    void FileNameOf(int id, std::string &path) const;
    void Clear() { paths_.clear(); }

private:
    std::unordered_map<std::string, std::string> paths_;  // ID text -> path (the first line wins)
};

// The one cache of the process (created and freed by the explorer's runtime).
TPDFFileNameCache &PDFFileNameCache();

}  // namespace explorer
