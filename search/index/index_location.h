#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace search {

// $XDG_DATA_HOME/orvik/index.sqlite (~/.local/share when unset); nothing is created.
std::filesystem::path DefaultIndexFile();

// Makes the database's folder (mode 0700 when it is ours to make). Raises TIndexError
// (ReadOnly) when it cannot.
void PrepareIndexFolder(const std::filesystem::path &file);

// The user an index is for. A seam: tests pass another uid or gid to see their files as someone
// else's (CI runs as root, where permissions never refuse).
struct TIndexUser {
    uid_t uid = ::geteuid();
    // Debian gives each user a group of their own: a folder writable by that group is open to
    // nobody else.
    gid_t gid = ::getegid();
};

// The folder of an index file, opened once without following a symlink and checked on its
// descriptor: the user's, writable by nobody else. Nobody else can then put a file or a link
// into it, so the index's own files (the database, its lock and its crash marker) are checked and
// made relative to it. The index holds the text of every file indexed: a database another user
// made, or one that others may read, would hand that text to them.
class TIndexFolder {
public:
    // Raises TIndexError (Refused) with the reason.
    explicit TIndexFolder(const std::filesystem::path &indexFile, TIndexUser user = {});
    ~TIndexFolder();
    TIndexFolder(const TIndexFolder &) = delete;
    TIndexFolder &operator=(const TIndexFolder &) = delete;

    // Raises TIndexError (Refused) unless the database and its -wal, -shm and -journal files,
    // where they exist, are plain files of the user that nobody else may read or write.
    void CheckDatabaseFiles() const;
    // Opens the file of the index's name plus suffix (".lock", ".current"), made with mode 0600
    // when missing, never through a symlink and never truncated. Raises TIndexError (Refused)
    // when it is no plain file of the user or others may write it; returns the descriptor.
    int OpenOwnFile(const std::string &suffix, int flags) const;
    // Removes that file; nothing when it is gone.
    void Remove(const std::string &suffix) const;

    int Fd() const { return fd_; }
    // The index file's name inside the folder.
    const std::string &Name() const { return name_; }

private:
    int fd_ = -1;
    std::string folder_, name_;
    TIndexUser user_;
};

}  // namespace search
