#pragma once

#include "search/index/index_location.h"

#include <filesystem>

namespace search {

// One writer per index: an advisory lock on "<database>.lock", dropped by the kernel however the
// holder ends. Readers never take it. The lock file is made in the checked index folder, never
// through a link; one of another user's, or one that others may write, is refused (TIndexError).
class TWriterLock {
public:
    explicit TWriterLock(const std::filesystem::path &indexFile, TIndexUser user = {});
    ~TWriterLock();
    TWriterLock(const TWriterLock &) = delete;
    TWriterLock &operator=(const TWriterLock &) = delete;

    // False when another process holds it.
    bool TryLock();
    // Waits until this process holds it.
    void Lock();

private:
    int fd_ = -1;
};

}  // namespace search
