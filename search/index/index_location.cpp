/*
 * Opens and vets the folder and files of an embedded index so that nothing of it is reached
 * through a link or left open to other users. DefaultIndexFile and PrepareIndexFolder pick and
 * make the folder. TIndexFolder then opens that folder once and checks its descriptor.
 * CheckDatabaseFiles and OpenOwnFile look up names relative to that descriptor, so a path swapped
 * after the check is never followed. Every refusal is a TIndexError of kind Refused with the
 * reason, and a failure to open or create is one of kind ReadOnly.
 */
#include "search/index/index_location.h"

#include "search/index/search_index.h"

#include "platform/folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace search {

namespace {

[[noreturn]] void refuse(const std::string &what, const std::string &why) {
    throw TIndexError(TIndexFault::Refused, what + " " + why + " – Index angehalten");
}

// The permission bits of others, counting the group only when it is not the user's own.
mode_t othersBits(const struct stat &st, const TIndexUser &user, mode_t groupBits, mode_t otherBits) {
    // Example: a file of mode 0660 whose group is the user's own gid yields 0, while the same mode
    // with a foreign group yields S_IWGRP|S_IRGRP.
    return (st.st_mode & otherBits) | (st.st_gid != user.gid ? st.st_mode & groupBits : 0);
}

// Why an index file may not be used: "" when it may.
std::string fileRefusal(const struct stat &st, const TIndexUser &user, bool othersMayRead) {
    // The checks run in order, so the first reason that applies is the one reported: link, then
    // not a regular file, then owner, then writable, then readable.
    if (S_ISLNK(st.st_mode))
        return "ist ein symbolischer Link";
    if (!S_ISREG(st.st_mode))
        return "ist keine gewöhnliche Datei";
    if (st.st_uid != user.uid)
        return "gehört einem anderen Benutzer";
    if (othersBits(st, user, S_IWGRP, S_IWOTH) != 0)
        return "ist für andere beschreibbar";
    if (!othersMayRead && othersBits(st, user, S_IRGRP, S_IROTH) != 0)
        return "ist für andere lesbar";
    return {};
}

}  // namespace

std::filesystem::path DefaultIndexFile() {
    std::filesystem::path base;
    // An empty XDG_DATA_HOME or HOME counts as unset. With neither, the index lies under the
    // working directory.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data)
        base = data;
    else if (const char *home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        base = ".";
    return base / "orvik" / "index.sqlite";
}

void PrepareIndexFolder(const std::filesystem::path &file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    // symlink_status makes a link at the folder's place count as existing, so nothing is created
    // through it. The constructor later refuses that link.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, ec)))
        return;
    // Errors here are ignored. Making the folder itself decides success.
    std::filesystem::create_directories(folder.parent_path().empty() ? "." : folder.parent_path(), ec);
    try {
        platform::EnsurePrivateFolder(folder);
    } catch (const std::exception &e) {
        throw TIndexError(TIndexFault::ReadOnly, "Index-Ordner kann nicht angelegt werden: " + folder.string());
    }
}

TIndexFolder::TIndexFolder(const std::filesystem::path &indexFile, TIndexUser user)
    : folder_(indexFile.parent_path().empty() ? std::string(".") : indexFile.parent_path().string()),
      name_(indexFile.filename().string()), user_(user) {
    const std::string what = "Index-Ordner " + folder_;
    // O_NOFOLLOW makes a link at the folder's place fail instead of being followed.
    fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        // With O_DIRECTORY a link says ENOTDIR, as a file would.
        struct stat st {};
        if (errno == ELOOP || errno == ENOTDIR)
            refuse(what, ::lstat(folder_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? "ist ein symbolischer Link"
                                                                                  : "ist kein Ordner");
        throw TIndexError(TIndexFault::ReadOnly, what + ": " + std::generic_category().message(errno));
    }
    struct stat st {};
    std::string why;
    // A failed fstat is reported like a foreign owner, so the folder is never used unchecked.
    if (::fstat(fd_, &st) != 0 || st.st_uid != user_.uid)
        why = "gehört einem anderen Benutzer";
    else if (othersBits(st, user_, S_IWGRP, S_IWOTH) != 0)
        why = "ist für andere beschreibbar";
    if (!why.empty()) {
        ::close(fd_);
        refuse(what, why);
    }
}

TIndexFolder::~TIndexFolder() { ::close(fd_); }

void TIndexFolder::CheckDatabaseFiles() const {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string name = name_ + suffix;
        struct stat st {};
        // Any failure, a missing file included, skips that name.
        if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (const std::string why = fileRefusal(st, user_, false); !why.empty())
            refuse("Index-Datei " + folder_ + "/" + name, why);
    }
}

int TIndexFolder::OpenOwnFile(const std::string &suffix, int flags) const {
    const std::string name = name_ + suffix;
    // Without O_TRUNC an existing file keeps its content. O_NONBLOCK keeps the open from waiting
    // on a FIFO put under the name, which fileRefusal then refuses as no plain file.
    const int fd = ::openat(fd_, name.c_str(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    const std::string what = folder_ + "/" + name;
    if (fd < 0) {
        if (errno == ELOOP)
            refuse(what, "ist ein symbolischer Link");
        throw TIndexError(TIndexFault::ReadOnly,
                          what + " kann nicht angelegt werden: " + std::generic_category().message(errno));
    }
    struct stat st {};
    // Others may read these files, unlike the database files, but not write them.
    const std::string why = ::fstat(fd, &st) != 0 ? std::string("ist nicht lesbar") : fileRefusal(st, user_, true);
    if (!why.empty()) {
        ::close(fd);
        refuse(what, why);
    }
    return fd;
}

// The result of unlinkat is ignored, so a file that is already gone raises nothing.
void TIndexFolder::Remove(const std::string &suffix) const { ::unlinkat(fd_, (name_ + suffix).c_str(), 0); }

}  // namespace search
