#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace foundation {

// Walks a folder, optionally with all its sub-folders, one entry per Next call, depth first,
// without recursion on the call stack. Paths use "/"; a folder's path ends in "/".
//
// A folder is read in one go when the walk enters it, so no descriptor stays open while its
// sub-folders are walked: depth is limited by memory, not by the descriptor limit. Symlinked
// folders are walked like folders, except one that leads back to a folder on the current path
// (a loop), which is reported and read as empty. A folder that cannot be read counts as empty.
class TDICustomFileFinder {
public:
    TDICustomFileFinder() = default;
    virtual ~TDICustomFileFinder() = default;
    TDICustomFileFinder(const TDICustomFileFinder &) = delete;
    TDICustomFileFinder &operator=(const TDICustomFileFinder &) = delete;

    // Ends every search and sets the folder to walk, with "/" appended when missing.
    void SetSearchFolder(std::string Value);
    // The folder being read (the root again when no walk is under way).
    const std::string &SearchFolder() const;

    bool FileFilter = true;    // report files
    bool FolderFilter = false; // report folders
    bool Recurse = false;      // descend into sub-folders
    // Called for every entry that is not reported; the owner may set Aborted there.
    std::function<void(TDICustomFileFinder &)> OnProgress;
    // Ends the walk at the next check; a later Next goes on where it stopped.
    bool Aborted = false;

    // The next entry: true with FileName set, false when the walk is over (a later call starts
    // it again). Entries come in the order the file system returns them; "." and ".." never.
    bool Next();
    // The full path of the entry last reported.
    const std::string &FileName() const { return fileName_; }
    // Ends the walk and forgets what was read.
    void CloseAll();

protected:
    // Decides whether the current entry is reported.
    virtual bool AcceptEntry() = 0;
    // The current entry, for AcceptEntry.
    std::string_view EntryName() const;

private:
    struct Entry {
        std::uint32_t nameOffset;
        std::uint32_t nameLength;
        bool folder;
        bool dot;  // "." or ".."
    };
    struct Level {
        std::string folder;
        std::string names;  // every entry's name back to back
        std::vector<Entry> entries;
        std::size_t next = 0;
        dev_t device = 0;
        ino_t inode = 0;
    };

    void enter(std::string folder);
    void read(Level &level, std::size_t depth);

    std::string root_;
    std::vector<Level> levels_;  // kept beyond depth_ so that their buffers are reused
    std::size_t depth_ = 0;      // levels in use; 0 when no walk is under way
    bool pendingRead_ = false;   // the top level was reported and is read on the next call
    std::size_t currentLevel_ = 0;  // the current entry: levels_[currentLevel_].entries[next - 1]
    std::string fileName_;
};

// The finder that reports every entry its filters let through.
class TDIFileFinder : public TDICustomFileFinder {
protected:
    bool AcceptEntry() override { return true; }
};

}  // namespace foundation
