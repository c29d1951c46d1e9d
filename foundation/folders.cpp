/*
 * Wraps POSIX stat, opendir, mkdir, unlink and rmdir into folder and file helpers for
 * "/"-separated paths whose folder forms end in "/". Every existence test goes through statFile,
 * which asks InjectedFileFault before the real call. Creating and deleting ask the same fault seam
 * before mkdir, unlink or rmdir. Folder listings come from listFolder, shared by FileExistsByFind
 * and the mask and tree deleters. GetSpecialFolder either returns a path or ends the process after
 * handing its message to the hook that SetFatalErrorHook stores in one mutex-guarded slot.
 */
#include "foundation/folders.h"

#include "platform/case_fold.h"
#include "platform/clock.h"
#include "platform/exceptions.h"
#include "platform/file_fault.h"
#include "platform/folders.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace foundation {

using platform::FileOp;
using platform::InjectedFileFault;

namespace {

// Guards fatalHook, which SetFatalErrorHook writes and GetSpecialFolder copies out before calling
// it.
std::mutex fatalMutex;
std::function<void(const std::string &)> fatalHook;

// lstat/stat through the file-fault seam; 0 or the errno value.
int statFile(const std::string &name, struct stat &st, bool followLinks) {
    // An empty name is reported as missing without asking the fault seam or the system.
    if (name.empty())
        return ENOENT;
    // A nonzero injected errno replaces the real call, so a test can make any stat fail for a
    // chosen name.
    if (const int injected = InjectedFileFault(FileOp::Stat, name))
        return injected;
    const int rc = followLinks ? ::stat(name.c_str(), &st) : ::lstat(name.c_str(), &st);
    // errno is read straight after the call, before anything else can overwrite it.
    return rc == 0 ? 0 : errno;
}

// The errors that plainly mean "there is nothing by that name".
bool meansAbsent(int error) {
    // Other errors, such as EACCES or ELOOP, are left to each caller to judge.
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == EINVAL;
}

// The entries of a folder without "." and "..". Returns false when the folder cannot be read.
struct Entry {
    std::string name;
    bool isDir;   // a real folder (never a symlink)
};
bool listFolder(const std::string &folder, std::vector<Entry> &entries) {
    // The unique_ptr with closedir as deleter closes the stream on every return path. An empty
    // folder name lists the current folder.
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!dir)
        return false;
    // The prefix is needed only for the lstat fallback below.
    const std::string prefix = IncludeBackslash(folder);
    while (const dirent *e = ::readdir(dir.get())) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir = e->d_type == DT_DIR;
        // When d_type is unknown, lstat rather than stat decides, so a symlink to a folder still
        // counts as no folder, as DT_LNK does elsewhere.
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::lstat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({name, isDir});
    }
    return true;
}

// The folder part of a path with its trailing "/" ("" for a bare name).
std::string folderPart(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    // Example: "a/b/c.txt" has its last "/" at index 3 and gives "a/b/", and "/x" gives "/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Windows wildcard matching on upper-cased code points.
bool wildcard(const std::u32string &name, std::size_t n, const std::u32string &mask, std::size_t m) {
    // Iterative with one backtrack point for the last "*": linear for ordinary masks.
    std::size_t starMask = std::u32string::npos, starName = 0;
    // Example: name "ABC" with mask "A*C". A matches, the star records starMask=1 and starName=1,
    // B fails against C so the star absorbs B (n=2), then C matches and the mask is used up.
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::u32string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest of the name.
    while (m < mask.size() && mask[m] == U'*')
        ++m;
    return m == mask.size();
}

std::u32string upperCodePoints(const std::string &s) {
    std::u32string out;
    for (std::size_t pos = 0; pos < s.size();) {
        const auto d = platform::utf8::decode(s, pos);
        // A byte that is no valid UTF-8 becomes 0xDC00 plus its value, so equal raw bytes in name
        // and mask still compare equal.
        out += d.valid ? platform::UpperCodePoint(d.cp) : static_cast<char32_t>(0xDC00 + static_cast<unsigned char>(s[pos]));
        pos += d.length;
    }
    return out;
}

}  // namespace

// ---- folders ----

std::string GetSpecialFolder(int csidl) {
    // The reason starts as the unknown-number message and is replaced only for the one folder
    // handled here.
    std::string reason = "Unbekannter Systemordner " + std::to_string(csidl);
    if (csidl == CSIDL_COMMON_DOCUMENTS) {
        const auto base = platform::CommonDocumentsFolder();
        if (!base.empty())
            return IncludeBackslash(base.string());
        reason = "Der Ordner für gemeinsame Dokumente ist unbekannt "
                 "(LARKSPAN_COMMON_DOCUMENTS, XDG_DATA_HOME und HOME fehlen).";
    }
    const std::string message = "Systemfehler:\r\n" + reason;
    // The hook is copied under the lock and called outside it, so a hook that calls
    // SetFatalErrorHook cannot deadlock on the non-recursive mutex.
    std::function<void(const std::string &)> hook;
    {
        std::lock_guard guard(fatalMutex);
        hook = fatalHook;
    }
    if (hook)
        hook(message);
    else
        std::cerr << message << std::endl;
    // Every path that reaches this line ends the process with EXIT_FAILURE.
    std::exit(EXIT_FAILURE);
}

void SetFatalErrorHook(std::function<void(const std::string &)> hook) {
    std::lock_guard guard(fatalMutex);
    fatalHook = std::move(hook);
}

std::string GetClientRootFolder() {
    // GetSpecialFolder already ends in "/", so IncludeBackslash leaves it unchanged. The path is
    // returned whatever ForceFolders reports.
    const std::string folder = IncludeBackslash(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS)) + "LK-ClientRoot/" +
                               ClientRootProfile + "/";
    ForceFolders(folder);
    return folder;
}

std::string ReadTempPath() { return IncludeBackslash(platform::SystemTempFolder().string()); }

std::string GetSystemTempFolder() { return ReadTempPath(); }

std::string GetTempDirFolder(const std::string &sub) {
    // Example: temp "/tmp/" with sub "x" gives "/tmp/LKTempDir/x/". ForceFolders also makes any
    // missing parents.
    std::string folder = IncludeBackslash(ReadTempPath()) + "LKTempDir/";
    if (!sub.empty())
        folder += sub + "/";
    ForceFolders(folder);
    return folder;
}

std::string GetAppFolder() { return IncludeBackslash(platform::ProgramFolder().string()); }

// ---- path forms ----

std::string IncludeBackslash(const std::string &s) {
    // Unlike AddBackslash, an empty string stays empty, so a bare relative name stays relative
    // when joined.
    return s.empty() || s.back() == '/' ? s : s + '/';
}

// An empty s becomes "/", the root.
std::string AddBackslash(const std::string &s) { return !s.empty() && s.back() == '/' ? s : s + '/'; }

std::string ExcludeBackslash(const std::string &s) {
    // size > 1 keeps the root "/" intact. Only one trailing "/" goes, so "a//" becomes "a/".
    return s.size() > 1 && s.back() == '/' ? s.substr(0, s.size() - 1) : s;
}

std::string StripFileExt(const std::string &name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t slash = name.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // dot <= nameStart rejects a dot in a folder part and a leading dot. "dir.v/file" and
    // ".profile" stay whole, while "a/b.txt" becomes "a/b".
    if (dot == std::string::npos || dot <= nameStart)
        return name;
    return name.substr(0, dot);
}

// ---- existence and size ----

bool SafeFileExists(const std::string &name) {
    struct stat st {};
    // lstat comes first. Plain absence or a symlink loop means no file, while any other error,
    // such as access denied, falls back to searching the parent folder's listing.
    if (const int error = statFile(name, st, false))
        return meansAbsent(error) || error == ELOOP ? false : FileExistsByFind(name);
    if (S_ISREG(st.st_mode))
        return true;
    if (!S_ISLNK(st.st_mode))
        return false;
    // A symlink counts when it leads to a regular file that can be opened for reading.
    if (statFile(name, st, true) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The open only proves that the target can be read. The descriptor is closed again at once.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == EWOULDBLOCK;
    ::close(fd);
    return true;
}

bool SafeDirectoryExists(const std::string &name) {
    struct stat st {};
    // Unlike SafeFileExists, an error other than plain absence or ELOOP counts as an existing
    // folder.
    if (const int error = statFile(name, st, false))
        return !(meansAbsent(error) || error == ELOOP);
    if (!S_ISLNK(st.st_mode))
        return S_ISDIR(st.st_mode);
    // A symlink counts only when its target is a folder, so a dangling link is no folder.
    return statFile(name, st, true) == 0 && S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string &name) {
    struct stat st {};
    return statFile(name, st, true) == 0 && S_ISDIR(st.st_mode);
}

bool PathIsDirectory(const std::string &name) { return IsDirectory(name); }

bool FileExistsByFind(const std::string &name) {
    const std::string path = ExcludeBackslash(name);
    const std::size_t slash = path.rfind('/');
    // Example: "/etc" gives folder "/" and leaf "etc", and "a/b/" gives folder "a" and leaf "b".
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<Entry> entries;
    if (leaf.empty() || !listFolder(folder, entries))
        return false;
    for (const Entry &e : entries)
        if (e.name == leaf)
            return !e.isDir;
    return false;
}

bool WaitForFile(const std::string &name, int count) {
    // A count of zero or less returns false without asking at all.
    for (int i = 0; i < count; ++i) {
        if (SafeFileExists(name))
            return true;
        platform::Sleep(10);
    }
    return false;
}

std::int64_t FileSizeByName(const std::string &name) {
    struct stat st {};
    // stat follows symlinks, so a link reports the size of its target.
    if (statFile(name, st, true) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return st.st_size;
}

// ---- creating and removing ----

bool ForceFolders(const std::string &folder) {
    if (folder.empty())
        throw platform::EInOutError(SCannotCreateFolder, 3);
    std::string name = folder;
    // Trailing slashes are dropped so that mkdir and the parent split see "a/b". The loop stops at
    // the root.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    if (name == "/" || SafeDirectoryExists(name))
        return true;
    // The recursion climbs to an existing folder or the root. For "a/b/c" with only "a" present,
    // it makes "a/b" first and then "a/b/c".
    const std::string parent = folderPart(name);
    if (!parent.empty() && !ForceFolders(parent))
        return false;
    // An injected fault fails this level without calling mkdir.
    if (InjectedFileFault(FileOp::MakeDir, name) != 0)
        return false;
    // Someone else may have made it in the meantime.
    return ::mkdir(name.c_str(), 0777) == 0 || (errno == EEXIST && IsDirectory(name));
}

void ForceFileFolder(const std::string &fileName) {
    // Example: "x/y/f.txt" gives "x/y", a bare "f.txt" gives "", and "/f.txt" gives the root "/".
    const std::string folder = ExcludeBackslash(folderPart(fileName));
    // A bare file name lives in the current folder: nothing to create.
    if (!folder.empty() && !PathIsDirectory(folder))
        ForceFolders(folder);
}

namespace {
bool unlinkFile(const std::string &name) {
    if (InjectedFileFault(FileOp::Delete, name) != 0)
        return false;
    // A file that is already gone counts as deleted.
    return ::unlink(name.c_str()) == 0 || errno == ENOENT;
}
}  // namespace

bool ForceDeleteFile(const std::string &name) {
    // Deleting needs no write permission on the file itself on Linux, so there are no
    // attributes to clear first.
    return !SafeFileExists(name) || unlinkFile(name);
}

bool MatchesMask(const std::string &name, const std::string &mask) {
    // Masks that match every name, with or without a dot, are decided before any decoding.
    if (mask == "*" || mask == "*.*")
        return true;
    const std::u32string n = upperCodePoints(name), m = upperCodePoints(mask);
    // Example: "REPORT.*" fails against "report" as a plain match, so the second try drops ".*"
    // and matches "REPORT".
    if (wildcard(n, 0, m, 0))
        return true;
    // "x.*" also matches "x", a name without extension.
    return m.size() >= 2 && m.substr(m.size() - 2) == U".*" && wildcard(n, 0, m.substr(0, m.size() - 2), 0);
}

void DeleteFilesByMask(const std::string &folder, const std::string &mask) {
    std::vector<Entry> entries;
    if (!listFolder(folder, entries))
        return;
    const std::string prefix = IncludeBackslash(folder);
    // Folders and names starting with "." are skipped. A failed unlink is ignored and the loop
    // goes on.
    for (const Entry &e : entries)
        if (!e.isDir && e.name[0] != '.' && MatchesMask(e.name, mask))
            unlinkFile(prefix + e.name);
}

void DeleteFolder(const std::string &folder) {
    // The files go first because rmdir removes only an empty folder. Hidden files or sub-folders
    // left behind make rmdir fail without notice.
    DeleteFilesByMask(folder, "*.*");
    struct stat st {};
    const std::string name = ExcludeBackslash(folder);
    // lstat means that a symlink pointing at a folder is not removed here.
    if (statFile(name, st, false) == 0 && S_ISDIR(st.st_mode) && InjectedFileFault(FileOp::Delete, name) == 0)
        ::rmdir(name.c_str());
}

// Depth first: each sub-folder is emptied and removed before its parent's own DeleteFolder runs.
void DeleteFolderTree(const std::string &folder, bool deleteRoot) {
    std::vector<Entry> entries;
    if (listFolder(folder, entries)) {
        const std::string prefix = IncludeBackslash(folder);
        // Hidden folders are left alone, as the folder search never finds them.
        for (const Entry &e : entries)
            if (e.isDir && e.name[0] != '.')
                DeleteFolderTree(prefix + e.name, true);
    }
    // Without deleteRoot, the root keeps its own files and only its sub-folders go.
    if (deleteRoot)
        DeleteFolder(folder);
}

// This is the same test and deletion as ForceDeleteFile. A missing file counts as success, and for
// a symlink the link is unlinked, not its target.
bool DeleteFileIfExists(const std::string &name) { return !SafeFileExists(name) || unlinkFile(name); }

}  // namespace foundation
