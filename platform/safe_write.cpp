#include "platform/safe_write.h"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/exceptions.h"

namespace platform {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

std::string FolderOf(const std::string &path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool Writable(const std::string &path, const struct stat &st)
{
    return (st.st_mode & kAnyWrite) != 0 && access(path.c_str(), W_OK) == 0;
}

// Why an existing entry may not be replaced for caller: "" when it may.
std::string EntryRefusal(const std::string &path, const struct stat &st, uid_t caller)
{
    if (S_ISLNK(st.st_mode)) return path + " ist ein symbolischer Link; bitte „Speichern unter“ wählen.";
    if (!S_ISREG(st.st_mode)) return path + " ist keine gewöhnliche Datei";
    if (st.st_uid != caller) return path + ": " + kOtherUsersFileMessage;
    return {};
}

// The folder's descriptor and the temporary file in it; the file is removed unless renamed.
struct TTempFile {
    int Folder = -1;
    int Fd = -1;
    std::string Name;
    bool Kept = false;
    ~TTempFile()
    {
        if (Fd >= 0) close(Fd);
        if (!Kept && !Name.empty()) unlinkat(Folder, Name.c_str(), 0);
        if (Folder >= 0) close(Folder);
    }
};

std::string Fail(const std::string &target, int error = errno) { return target + ": " + std::strerror(error); }

// A name nobody has in the folder, claimed with O_EXCL (never through a planted symlink).
void MakeTemp(TTempFile &temp, const std::string &name, const std::string &target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) throw Exception(Fail(target));
        std::string candidate = "." + name + ".";
        for (const unsigned char byte : random) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            candidate += hex;
        }
        temp.Fd = openat(temp.Folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (temp.Fd >= 0) {
            temp.Name = std::move(candidate);
            return;
        }
        if (errno != EEXIST) throw Exception(Fail(target));
    }
    throw Exception(target + ": keine freie temporäre Datei");
}

void WriteAll(int fd, const char *data, std::size_t size, const std::string &name)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception(Fail(name));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

bool SameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool TFileStamp::operator==(const TFileStamp &other) const
{
    return Size == other.Size && Modified.tv_sec == other.Modified.tv_sec && Modified.tv_nsec == other.Modified.tv_nsec;
}

TFileStamp StampOf(const std::string &path)
{
    TFileStamp stamp;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        stamp.Size = st.st_size;
        stamp.Modified = st.st_mtim;
    }
    return stamp;
}

std::string WriteRefusal(const std::string &path, bool fileMustExist, uid_t caller)
{
    const std::string folder = FolderOf(path);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !Writable(folder, st)) return "Der Ordner " + folder + " ist schreibgeschützt";
    if (lstat(path.c_str(), &st) != 0) return fileMustExist ? path + " fehlt" : std::string();
    if (std::string reason = EntryRefusal(path, st, caller); !reason.empty()) return reason;
    if (!Writable(path, st)) return path + " ist schreibgeschützt";
    return {};
}

void WriteBeside(const std::string &target, const std::string &bytes, const TSafeWrite &how)
{
    const std::string name = std::filesystem::path(target).filename().string();
    TTempFile temp;
    temp.Folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp.Folder < 0) throw Exception(Fail(target));
    struct stat original {};
    const bool exists = fstatat(temp.Folder, name.c_str(), &original, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        if (std::string reason = EntryRefusal(target, original, how.Caller); !reason.empty()) throw Exception(reason);
        if (!how.Replace) throw Exception(target + ": existiert schon");
    }
    MakeTemp(temp, name, target);
    if (!how.PrefixFile.empty()) {
        std::ifstream in(how.PrefixFile, std::ios::binary);
        std::string prefix(how.PrefixLength, '\0');
        if (!in.read(prefix.data(), static_cast<std::streamsize>(how.PrefixLength)))
            throw Exception(how.PrefixFile + ": Datei kann nicht gelesen werden");
        WriteAll(temp.Fd, prefix.data(), prefix.size(), target);
    }
    WriteAll(temp.Fd, bytes.data(), bytes.size(), target);
    if (fsync(temp.Fd) != 0) throw Exception(Fail(target));
    // Read and write bits only: set-id and execute bits of a file someone left would make the
    // caller's copy a program that runs as the caller.
    if (fchmod(temp.Fd, exists ? (original.st_mode & 0666) : 0644) != 0) throw Exception(Fail(target));
    if (how.BeforeRename) how.BeforeRename();
    if (how.Unchanged != nullptr && !(StampOf(how.PrefixFile.empty() ? target : how.PrefixFile) == *how.Unchanged))
        throw Exception(target + ": die Datei wurde inzwischen geändert; nichts geschrieben");
    // The copy and the target must still be what was checked: in a folder others can write, either
    // may have been swapped for a file of theirs meanwhile.
    struct stat ours {}, named {}, now {};
    if (fstat(temp.Fd, &ours) != 0 || fstatat(temp.Folder, temp.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameFile(ours, named)) {
        temp.Name.clear();  // what lies under its name now is not ours to remove
        throw Exception(target + ": die temporäre Datei wurde ersetzt; nichts geschrieben");
    }
    const bool existsNow = fstatat(temp.Folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && (!existsNow || !SameFile(original, now) || now.st_uid != how.Caller))
        throw Exception(target + ": die Datei wurde inzwischen ersetzt; nichts geschrieben");
    const unsigned flags = how.Replace && exists ? 0 : RENAME_NOREPLACE;
    if (renameat2(temp.Folder, temp.Name.c_str(), temp.Folder, name.c_str(), flags) != 0)
        throw Exception(errno == EEXIST ? target + ": existiert schon" : Fail(target));
    temp.Kept = true;
}

}  // namespace platform
