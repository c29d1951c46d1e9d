#include "foundation/file_finder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

namespace {

bool isDot(const char *name) { return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)); }

// Whether an entry is a folder. d_type answers for most file systems; a symlink (or a file
// system that leaves the type unknown) needs one stat, which follows the link. A dangling link
// counts as a file: it is an entry all the same.
bool entryIsFolder(int dirFd, const dirent &e) {
    if (e.d_type == DT_DIR)
        return true;
    if (e.d_type != DT_LNK && e.d_type != DT_UNKNOWN)
        return false;
    struct stat st;
    return fstatat(dirFd, e.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void TDICustomFileFinder::SetSearchFolder(std::string Value) {
    CloseAll();
    if (!Value.empty() && Value.back() != '/')
        Value += '/';
    root_ = std::move(Value);
}

const std::string &TDICustomFileFinder::SearchFolder() const {
    return depth_ ? levels_[depth_ - 1].folder : root_;
}

void TDICustomFileFinder::CloseAll() {
    depth_ = 0;
    pendingRead_ = false;
}

std::string_view TDICustomFileFinder::EntryName() const {
    const Level &level = levels_[currentLevel_];
    const Entry &e = level.entries[level.next - 1];
    return std::string_view(level.names).substr(e.nameOffset, e.nameLength);
}

// Pushes a level for folder; its entries are read by read().
void TDICustomFileFinder::enter(std::string folder) {
    if (levels_.size() == depth_)
        levels_.emplace_back();
    Level &level = levels_[depth_++];
    level.folder = std::move(folder);
    level.names.clear();
    level.entries.clear();
    level.next = 0;
}

void TDICustomFileFinder::read(Level &level, std::size_t depth) {
    const int fd = ::open(level.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;  // unreadable: empty
    struct stat st;
    if (fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    level.device = st.st_dev;
    level.inode = st.st_ino;
    // A folder met again on the way down from the root (through a symlink or a bind mount)
    // would repeat the walk without end.
    for (std::size_t i = 0; i + 1 < depth; ++i) {
        if (levels_[i].device == st.st_dev && levels_[i].inode == st.st_ino) {
            ::close(fd);
            return;
        }
    }
    DIR *dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *e = readdir(dir)) {
        const std::size_t length = std::strlen(e->d_name);
        level.entries.push_back({static_cast<std::uint32_t>(level.names.size()), static_cast<std::uint32_t>(length),
                                 entryIsFolder(fd, *e), isDot(e->d_name)});
        level.names.append(e->d_name, length);
    }
    closedir(dir);
}

bool TDICustomFileFinder::Next() {
    Aborted = false;
    if (root_.empty())
        return false;  // a search for "*" of an empty path would list the working folder
    if (depth_ == 0) {
        enter(root_);
        read(levels_[0], 1);
    } else if (pendingRead_) {
        pendingRead_ = false;
        read(levels_[depth_ - 1], depth_);
    }
    for (;;) {
        Level &top = levels_[depth_ - 1];
        if (top.next == top.entries.size()) {
            if (--depth_ == 0 || Aborted)
                return false;
            continue;
        }
        const Entry e = top.entries[top.next++];
        currentLevel_ = depth_ - 1;
        const std::string_view name = std::string_view(top.names).substr(e.nameOffset, e.nameLength);
        if (e.dot) {
            // "." and ".." are never reported, only passed to OnProgress
        } else if (e.folder && Recurse) {
            std::string sub;
            sub.reserve(top.folder.size() + name.size() + 1);
            sub.append(top.folder).append(name) += '/';
            if (FolderFilter) {
                fileName_ = sub;
                if (AcceptEntry()) {
                    // Reported on entering; the next call reads it.
                    enter(std::move(sub));
                    pendingRead_ = true;
                    return true;
                }
            }
            enter(std::move(sub));
            read(levels_[depth_ - 1], depth_);
        } else if (e.folder) {
            if (FolderFilter) {
                fileName_.assign(top.folder).append(name) += '/';
                if (AcceptEntry())
                    return true;
            }
        } else if (FileFilter) {
            fileName_.assign(top.folder).append(name);
            if (AcceptEntry())
                return true;
        }
        if (OnProgress)
            OnProgress(*this);
        if (Aborted)
            return false;
    }
}

}  // namespace foundation
