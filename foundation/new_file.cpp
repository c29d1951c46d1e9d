#include "foundation/new_file.h"

#include "platform/exceptions.h"
#include "platform/file_fault.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

std::unique_ptr<TNewFile> TNewFile::Create(const std::string &fileName) {
    int error = platform::InjectedFileFault(platform::FileOp::Create, fileName);
    if (error == 0) {
        // Owner-only until the content is complete and the copy gives it its final rights.
        const int fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (fd >= 0)
            return std::unique_ptr<TNewFile>(new TNewFile(fileName, fd));
        error = errno;
    }
    if (error == EEXIST)
        return nullptr;
    throw platform::EFCreateError(platform::FormatMessage(platform::msg::SFCreateError, fileName), error);
}

TNewFile::TNewFile(std::string fileName, int fd) : fileName_(std::move(fileName)) {
    fd_ = fd;
    faultPath_ = fileName_;
}

TNewFile::~TNewFile() {
    // Someone who swapped the name keeps what they put there.
    if (!kept_ && StillNamed())
        ::unlink(fileName_.c_str());
}

bool TNewFile::StillNamed() const {
    struct stat named {}, held {};
    return ::lstat(fileName_.c_str(), &named) == 0 && ::fstat(fd_, &held) == 0 && named.st_dev == held.st_dev &&
           named.st_ino == held.st_ino;
}

}  // namespace foundation
