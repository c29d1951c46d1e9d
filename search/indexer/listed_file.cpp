#include "search/indexer/listed_file.h"

#include "platform/file_stream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace search {

TListedFile OpenListedFile(const TFoundFile &file) {
    TListedFile out;
    const int fd = ::open(file.target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.fault = errno == ELOOP ? TFileFault::Replaced : TFileFault::Unreadable;
        return out;
    }
    auto stream = std::make_unique<platform::THandleStream>(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        out.fault = TFileFault::Unreadable;
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.fault = TFileFault::NotRegular;
        return out;
    }
    if (st.st_dev != file.device || st.st_ino != file.inode) {
        out.fault = TFileFault::Replaced;
        return out;
    }
    // Blocking reads from here on; and a file another program holds for writing is not read half
    // written (the share lock every stream of ours takes for reading).
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        out.fault = TFileFault::Unreadable;
        return out;
    }
    out.stream = std::move(stream);
    return out;
}

}  // namespace search
