/*
 * Holds the index's single writer lock as an exclusive flock on a lock file that is opened once in
 * the checked index folder and closed with the object.
 */
#include "search/index/writer_lock.h"

#include "search/index/search_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace search {

TWriterLock::TWriterLock(const std::filesystem::path &indexFile, TIndexUser user)
    : fd_(TIndexFolder(indexFile, user).OpenOwnFile(".lock", O_RDWR)) {}

TWriterLock::~TWriterLock() { ::close(fd_); }

bool TWriterLock::TryLock() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

void TWriterLock::Lock() {
    // A wait cut short by a signal is retried; any other failure throws.
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR)
            throw TIndexError(TIndexFault::Other, "Index-Sperre: flock fehlgeschlagen");
}

}  // namespace search
