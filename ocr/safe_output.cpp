#include "ocr/safe_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/exceptions.h"

namespace ocr {

namespace {

bool Writable(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
           access(path.c_str(), W_OK) == 0;
}

std::string FolderOf(const std::string &path)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Removes the temporary file unless it was renamed into place.
struct TTempFile {
    std::string Path;
    int Fd = -1;
    bool Kept = false;
    ~TTempFile()
    {
        if (Fd >= 0) close(Fd);
        if (!Kept && !Path.empty()) unlink(Path.c_str());
    }
};

void WriteAll(int fd, const char *data, std::size_t size, const std::string &name)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw platform::Exception(name + ": " + std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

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

std::string ReadOnlyReason(const std::string &path, bool fileMustExist)
{
    const std::string folder = FolderOf(path);
    if (!Writable(folder)) return "Der Ordner " + folder + " ist schreibgeschützt";
    std::error_code error;
    if (std::filesystem::exists(path, error) && !Writable(path)) return path + " ist schreibgeschützt";
    if (fileMustExist && !std::filesystem::exists(path, error)) return path + " fehlt";
    return {};
}

void WriteBeside(const std::string &target, const std::string &bytes, bool replace, const std::string &prefixFile,
                 std::size_t prefixLength, const TFileStamp *unchanged)
{
    const std::filesystem::path name = std::filesystem::path(target).filename();
    TTempFile temp;
    std::string pattern = (std::filesystem::path(FolderOf(target)) / ("." + name.string() + ".XXXXXX")).string();
    temp.Fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (temp.Fd < 0) throw platform::Exception(target + ": " + std::strerror(errno));
    temp.Path = pattern;
    if (!prefixFile.empty()) {
        std::ifstream in(prefixFile, std::ios::binary);
        std::string prefix(prefixLength, '\0');
        if (!in.read(prefix.data(), static_cast<std::streamsize>(prefixLength)))
            throw platform::Exception(prefixFile + ": Datei kann nicht gelesen werden");
        WriteAll(temp.Fd, prefix.data(), prefix.size(), target);
    }
    WriteAll(temp.Fd, bytes.data(), bytes.size(), target);
    if (fsync(temp.Fd) != 0) throw platform::Exception(target + ": " + std::strerror(errno));
    // The copy keeps the original's permissions.
    struct stat st {};
    if (stat(target.c_str(), &st) == 0) fchmod(temp.Fd, st.st_mode & 07777);
    else fchmod(temp.Fd, 0644);
    close(temp.Fd);
    temp.Fd = -1;
    if (unchanged != nullptr && !(StampOf(prefixFile.empty() ? target : prefixFile) == *unchanged))
        throw platform::Exception(target + ": die Datei wurde inzwischen geändert; nichts geschrieben");
    const int flags = replace ? 0 : RENAME_NOREPLACE;
    if (renameat2(AT_FDCWD, temp.Path.c_str(), AT_FDCWD, target.c_str(), static_cast<unsigned>(flags)) != 0)
        throw platform::Exception(target + ": " + (errno == EEXIST ? std::string("existiert schon") : std::strerror(errno)));
    temp.Kept = true;
}

}  // namespace ocr
