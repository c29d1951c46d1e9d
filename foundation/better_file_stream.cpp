#include "foundation/better_file_stream.h"

#include "foundation/folders.h"
#include "foundation/str_utils.h"
#include "platform/exceptions.h"
#include "platform/scope_exit.h"
#include "platform/file_fault.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

using platform::EFCreateError;
using platform::FileOp;

namespace {

[[noreturn]] void createError(const std::string &fileName, int error) {
    throw EFCreateError(platform::FormatMessage(platform::msg::SFCreateError, fileName), error);
}

// A stream over a scratch file that is removed unless it was committed.
class ScratchFile : public platform::THandleStream {
public:
    ScratchFile(const std::string &target) {
        faultPath_ = target;
        const std::string folder = target.substr(0, target.rfind('/') + 1);
        const std::string leaf = target.substr(target.rfind('/') + 1);
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            path_ = folder + "." + leaf + "." + std::to_string(NewGuidHash()) + ".tmp";
            // Owner-only while the content goes in: the content may be private, and the folder
            // may let others look at its files. The final rights are set at commit.
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0)
            createError(target, errno);
    }
    ~ScratchFile() override {
        if (!committed_)
            ::unlink(path_.c_str());
    }
    // Flushes, gives the file its final permissions and renames it over target.
    void Commit(const std::string &target, mode_t mode) {
        Flush();
        if (::fchmod(fd_, mode) != 0 || ::rename(path_.c_str(), target.c_str()) != 0)
            createError(target, errno);
        committed_ = true;
    }

private:
    std::string path_;
    bool committed_ = false;
};

// The file a save really replaces: a symlink is followed, so the link stays a link.
std::string saveTarget(const std::string &fileName) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(fileName, ec))
        return fileName;
    const auto resolved = std::filesystem::weakly_canonical(fileName, ec);
    return ec ? fileName : resolved.string();
}

}  // namespace

void ReplaceFileContent(const std::string &fileName, platform::TStream &source, SymlinkAtTarget links, mode_t rights) {
    const bool follow = links == SymlinkAtTarget::Follow;
    const std::string target = follow ? saveTarget(fileName) : fileName;
    if (const int injected = platform::InjectedFileFault(FileOp::Create, fileName))
        createError(fileName, injected);
    struct stat st {};
    bool exists = (follow ? ::stat(target.c_str(), &st) : ::lstat(target.c_str(), &st)) == 0;
    if (exists && !follow && S_ISLNK(st.st_mode))
        exists = false;  // the rename replaces the link, not what it names
    else if (exists && !S_ISREG(st.st_mode))
        createError(fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // A file that one of our streams holds (a reader that denies writing, a writer) is locked
    // for us as it would be for a write in place; the lock is kept until the rename is done.
    int lockFd = -1;
    if (exists) {
        lockFd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
        if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(lockFd);
            createError(fileName, error);
        }
    }
    const platform::ScopeExit unlock([lockFd] {
        if (lockFd >= 0)
            ::close(lockFd);
    });
    ScratchFile scratch(target);
    source.SetPosition(0);
    scratch.CopyFrom(source, source.Size());
    // A replaced file of our own keeps its permission bits (never a set-id bit: the content is
    // new); another user's file says nothing about ours, so the new file gets what a new one gets.
    const bool ownFile = exists && st.st_uid == ::geteuid();
    const mode_t base = rights == 07777 ? 0666 : rights & 0777;
    const mode_t mode = ownFile ? st.st_mode & rights & 0777 : base & ~platform::CurrentUmask();
    scratch.Commit(target, mode);
}

TBetterFileStream::TBetterFileStream(const std::string &fileName, bool clearAttributes, int mode)
    : fileName_(fileName) {
    faultPath_ = fileName;
    if (clearAttributes && SafeFileExists(fileName)) {
        struct stat st {};
        if (::stat(fileName.c_str(), &st) == 0) {
            savedAttributes_ = st.st_mode & 07777;
            if ((savedAttributes_ & S_IWUSR) == 0 && ::chmod(fileName.c_str(), savedAttributes_ | S_IWUSR) == 0)
                attributesChanged_ = true;
        }
    }
    int error = platform::InjectedFileFault(FileOp::Create, fileName);
    if (error == 0) {
        const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (mode == CreateAlways ? O_TRUNC : 0);
        fd_ = ::open(fileName.c_str(), flags, 0666);
        error = errno;
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
            error = EINVAL;
        }
    }
    if (fd_ < 0) {
        if (attributesChanged_)
            ::chmod(fileName.c_str(), savedAttributes_);
        createError(fileName, error);
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TBetterFileStream::~TBetterFileStream() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (attributesChanged_)
        ::chmod(fileName_.c_str(), savedAttributes_);
}

void TBetterFileStream::SaveStream(platform::TStream &stream, const std::string &fileName) {
    ReplaceFileContent(fileName, stream);
}

void TBetterFileStream::SaveStrings(const platform::TStringList &list, const std::string &fileName) {
    platform::TMemoryStream bytes(list.Text());
    ReplaceFileContent(fileName, bytes);
}

}  // namespace foundation
