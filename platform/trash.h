#pragma once

// The desktop's trash as freedesktop.org lays it out: $XDG_DATA_HOME/Trash for files on the home
// folder's file system, $topdir/.Trash/$uid or $topdir/.Trash-$uid on any other (a tmpfs, a shared
// partition, a USB stick). Every folder on the way is opened once, without following a symlink,
// and its owner and mode are checked on the descriptor; the move and the info file then go
// relative to those descriptors, so nobody can swap a folder of their own in between and receive
// the file.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Where a moved file went, so it can be put back.
struct TTrashedFile {
    std::string file;  // the file inside the trash's files/ folder
    std::string info;  // its .trashinfo inside info/
};

// What the trash depends on; tests give their own.
struct TTrashEnvironment {
    uid_t uid;                 // whose trash it is
    std::string homeTrash;     // $XDG_DATA_HOME/Trash; empty: none
    // The top folder of the file system that holds a folder (its mount point).
    std::function<std::string(const std::string &folder)> topFolder;
    // The deletion time for the info file, "YYYY-MM-DDThh:mm:ss" local time.
    std::function<std::string()> now;
};

// The calling user's environment.
TTrashEnvironment CurrentTrashEnvironment();

// Moves path (a file or a folder, by its bytes) into the trash of its file system. Nothing when no
// trash there qualifies or the move failed; the file then stays where it was.
std::optional<TTrashedFile> MoveToTrash(const std::string &path, const TTrashEnvironment &env);
std::optional<TTrashedFile> MoveToTrash(const std::string &path);

// Puts a trashed file back at original, or under the first free "[n]" name beside it when that
// is taken (the trash lies on the file's file system, so this is a rename), and removes its info
// file. The path it took; empty when it could not go back (errno set: ENOENT when the file is no
// longer in the trash or its folder is gone).
std::string RestoreFromTrash(const TTrashedFile &trashed, const std::string &original);

// The Path= value of an info file: each byte outside the unreserved set and '/' as %XX.
std::string TrashInfoPath(const std::string &path);

}  // namespace platform
