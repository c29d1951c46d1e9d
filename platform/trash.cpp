/*
 * Moves a file into a trash folder laid out as files/ plus info/, with one .trashinfo record per
 * entry. The home trash is used when it lies on the file's device; otherwise a shared .Trash/$uid
 * and then a .Trash-$uid under the top folder of the file's mount are tried. Folders are reached
 * through descriptors and checked for owner, and the $uid folders also for mode 0700. The uid,
 * home trash path, mount lookup and clock come in through TTrashEnvironment, which
 * CurrentTrashEnvironment fills from the process.
 */
#include "platform/trash.h"

#include "platform/file_rename.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A descriptor that closes itself.
class TFd {
public:
    explicit TFd(int fd = -1) : fd_(fd) {}
    TFd(TFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swaps rather than closes: the descriptor held before goes to other and is closed when other
    // is destroyed.
    TFd &operator=(TFd &&other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    ~TFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// O_NOFOLLOW makes the open fail when the last component is a symlink.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A folder inside dir, never through a symlink; made with mode 0700 when missing and make is set.
TFd openFolder(int dir, const char *name, bool make) {
    TFd fd(::openat(dir, name, kFolderFlags));
    // EEXIST from mkdirat still retries the open, covering a folder made by someone else in
    // between.
    if (!fd && errno == ENOENT && make && (::mkdirat(dir, name, 0700) == 0 || errno == EEXIST))
        fd = TFd(::openat(dir, name, kFolderFlags));
    return fd;
}

bool ownedBy(int fd, uid_t uid, bool privateMode) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != uid) return false;
    // The mask keeps the setuid, setgid and sticky bits, so private means exactly 0700.
    return !privateMode || (st.st_mode & 07777) == 0700;
}

// A trash folder that qualifies, with its files/ and info/ inside.
struct TTrashFolders {
    std::string path;       // for the names handed back
    std::string pathBase;   // what Path= is relative to; empty: absolute paths
    TFd files;
    TFd info;
};

std::optional<TTrashFolders> withSubfolders(TFd trash, uid_t uid, std::string path, std::string base) {
    TTrashFolders folders{std::move(path), std::move(base), openFolder(trash.get(), "files", true),
                          openFolder(trash.get(), "info", true)};
    // files/ and info/ must belong to the user but may have any mode.
    if (!folders.files || !folders.info || !ownedBy(folders.files.get(), uid, false) ||
        !ownedBy(folders.info.get(), uid, false))
        return std::nullopt;
    return folders;
}

// $topdir/.Trash/$uid: .Trash a real, sticky folder (anyone's), $uid ours and private.
std::optional<TTrashFolders> sharedTrash(int top, const std::string &topPath, uid_t uid) {
    const TFd shared(::openat(top, ".Trash", kFolderFlags));
    struct stat st {};
    // .Trash is never created here; it must already be a real folder with the sticky bit, whoever
    // owns it.
    if (!shared || ::fstat(shared.get(), &st) != 0 || (st.st_mode & S_ISVTX) == 0) return std::nullopt;
    const std::string name = std::to_string(uid);
    TFd own = openFolder(shared.get(), name.c_str(), true);
    if (!own || !ownedBy(own.get(), uid, true)) return std::nullopt;
    return withSubfolders(std::move(own), uid, topPath + "/.Trash/" + name, topPath);
}

// $topdir/.Trash-$uid: ours and private.
std::optional<TTrashFolders> userTrash(int top, const std::string &topPath, uid_t uid) {
    const std::string name = ".Trash-" + std::to_string(uid);
    TFd own = openFolder(top, name.c_str(), true);
    if (!own || !ownedBy(own.get(), uid, true)) return std::nullopt;
    return withSubfolders(std::move(own), uid, topPath + "/" + name, topPath);
}

// The home trash, made private when missing; a symlink to it is the user's own choice.
std::optional<TTrashFolders> homeTrash(const std::string &path, uid_t uid, dev_t device) {
    std::error_code ignored;
    // Errors from making the parents and the folder are ignored; the checks after the open decide.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    ::mkdir(path.c_str(), 0700);
    TFd home(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    // The device must match the entry's, since renameat2 cannot move across filesystems.
    if (!home || ::fstat(home.get(), &st) != 0 || st.st_dev != device || st.st_uid != uid) return std::nullopt;
    return withSubfolders(std::move(home), uid, path, {});
}

// With no slash the whole path is the name; a trailing slash gives an empty name, which
// MoveToTrash refuses.
std::string baseName(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

std::string folderOf(const std::string &path) {
    const auto slash = path.find_last_of('/');
    // Examples: "x" lies in ".", "/x" in "/", and "a/b" in "a".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // Interrupted writes are retried and short ones continued; a write of 0 bytes counts as
        // failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Moves the entry name of dir into the trash under a name no other entry there has: the info file
// is made first with O_EXCL (that claims the name), then the entry is renamed without replacing.
std::optional<TTrashedFile> moveInto(const TTrashFolders &trash, int dir, const std::string &name,
                                     const std::string &infoPath, const std::string &now) {
    const std::string info = "[Trash Info]\nPath=" + TrashInfoPath(infoPath) + "\nDeletionDate=" + now + "\n";
    const auto dot = name.find_last_of('.');
    // A leading dot is no extension, so .bashrc becomes .bashrc.2, while report.pdf becomes
    // report.2.pdf and a.tar.gz becomes a.tar.2.gz.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot) : std::string();
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string target = attempt == 1 ? name : stem + "." + std::to_string(attempt) + extension;
        const std::string infoName = target + ".trashinfo";
        TFd infoFile(::openat(trash.info.get(), infoName.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        // The record is flushed to disk before the entry moves, and removed again when writing it
        // fails.
        if (!writeAll(infoFile.get(), info) || ::fsync(infoFile.get()) != 0) {
            ::unlinkat(trash.info.get(), infoName.c_str(), 0);
            return std::nullopt;
        }
        // RENAME_NOREPLACE keeps an entry already in files/ under that name. The claimed record is
        // then removed: EEXIST tries the next name, and any other error ends the move.
        if (::renameat2(dir, name.c_str(), trash.files.get(), target.c_str(), RENAME_NOREPLACE) == 0)
            return TTrashedFile{trash.path + "/files/" + target, trash.path + "/info/" + infoName};
        const int error = errno;
        ::unlinkat(trash.info.get(), infoName.c_str(), 0);
        if (error != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::string mountPointOf(const std::string &folder) {
    char *real = ::realpath(folder.c_str(), nullptr);
    if (!real) return {};
    std::string path(real);
    std::free(real);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // Climbs parent by parent while the device stays the same, so the last folder on the file's
    // device is returned; an empty string means the path could not be resolved.
    while (path != "/") {
        const std::string parent = folderOf(path);
        struct stat up {};
        if (::stat(parent.c_str(), &up) != 0 || up.st_dev != st.st_dev) break;
        path = parent;
    }
    return path;
}

std::string localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&t, &local);
    char text[32];
    // Local time to the second, written with no zone suffix.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::string dataHome() {
    // XDG_DATA_HOME counts only when absolute; then HOME, then the password entry. Empty means no
    // home trash.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return data;
    if (const char *home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return std::string(pw->pw_dir) + "/.local/share";
    return {};
}

}  // namespace

std::string TrashInfoPath(const std::string &path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Each byte outside letters, digits, - _ . ~ and / becomes % and two uppercase hex digits: a
    // space becomes %20, and a two-byte UTF-8 character becomes two escapes.
    for (const unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

TTrashEnvironment CurrentTrashEnvironment() {
    const std::string data = dataHome();
    return {::geteuid(), data.empty() ? std::string() : data + "/Trash", mountPointOf, localNow};
}

std::optional<TTrashedFile> MoveToTrash(const std::string &path) {
    return MoveToTrash(path, CurrentTrashEnvironment());
}

std::optional<TTrashedFile> MoveToTrash(const std::string &path, const TTrashEnvironment &env) {
    const std::string name = baseName(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const std::string folder = folderOf(path);
    const TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat entry {};
    // AT_SYMLINK_NOFOLLOW stats a symlink itself, so a link is trashed as a link and its own
    // device is compared.
    if (!dir || ::fstatat(dir.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    const std::string now = env.now();

    // A usable home trash on the entry's device wins; if the move into it then fails, no other
    // trash is tried.
    if (!env.homeTrash.empty()) {
        if (auto home = homeTrash(env.homeTrash, env.uid, entry.st_dev)) {
            char *real = ::realpath(folder.c_str(), nullptr);
            // Path= in the home trash is absolute, built from the resolved folder and the
            // unresolved entry name.
            if (!real) return std::nullopt;
            const std::string absolute = std::string(real) + "/" + name;
            std::free(real);
            return moveInto(*home, dir.get(), name, absolute, now);
        }
    }

    const std::string topPath = env.topFolder(folder);
    if (topPath.empty()) return std::nullopt;
    const TFd top(::open(topPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat topStat {};
    if (!top || ::fstat(top.get(), &topStat) != 0 || topStat.st_dev != entry.st_dev) return std::nullopt;
    // Path= is relative to the top folder for these trashes.
    char *real = ::realpath(folder.c_str(), nullptr);
    if (!real) return std::nullopt;
    std::string relative = std::string(real) + "/" + name;
    std::free(real);
    // Example: top /mnt/d and real path /mnt/d/x/y leave x/y; a top of / only strips the leading
    // slash.
    const std::string prefix = topPath == "/" ? "/" : topPath + "/";
    if (relative.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    relative.erase(0, prefix.size());
    // An empty base for / keeps handed-back names from starting with //, giving /.Trash-$uid
    // rather than //.Trash-$uid.
    const std::string base = topPath == "/" ? std::string() : topPath;
    // The shared trash is tried first and the first that qualifies is used; a failed move there is
    // not retried in the other.
    for (auto *candidate : {&sharedTrash, &userTrash}) {
        if (auto trash = candidate(top.get(), base, env.uid)) return moveInto(*trash, dir.get(), name, relative, now);
    }
    return std::nullopt;
}

std::string RestoreFromTrash(const TTrashedFile &trashed, const std::string &original) {
    std::string restored = RenameToFreeName(trashed.file, original);
    // The record is deleted only when RenameToFreeName returned a non-empty name.
    if (!restored.empty())
        ::unlink(trashed.info.c_str());
    return restored;
}

}  // namespace platform
