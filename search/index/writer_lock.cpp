#include "search/index/writer_lock.h"

#include "search/index/search_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace search {

TWriterLock::TWriterLock(const std::filesystem::path &indexFile) {
    const std::string name = indexFile.string() + ".lock";
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw TIndexError(TIndexFault::ReadOnly, "Index-Sperre kann nicht angelegt werden: " + name);
}

TWriterLock::~TWriterLock() { ::close(fd_); }

bool TWriterLock::TryLock() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

void TWriterLock::Lock() {
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR)
            throw TIndexError(TIndexFault::Other, "Index-Sperre: flock fehlgeschlagen");
}

}  // namespace search
