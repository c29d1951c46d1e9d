#pragma once

#include <cstdint>
#include <string>

// Which state of a file the preview read: another program (text recognition among them) may write
// the file while it is shown, in place or by a rename over it, and may even keep its time.
namespace explorer {

struct TFileVersion {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    friend bool operator==(const TFileVersion &, const TFileVersion &) = default;
};

// The file's version now; all zero when it cannot be read (gone, not a file).
TFileVersion FileVersionOf(const std::string &path);

// A short tag of the version for file names: versions of one path get different names.
std::string VersionTag(const TFileVersion &version);

}  // namespace explorer
