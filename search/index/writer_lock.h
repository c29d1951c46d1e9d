#pragma once

#include <filesystem>

namespace search {

// One writer per index: an advisory lock on "<database>.lock", dropped by the kernel however the
// holder ends. Readers never take it.
class TWriterLock {
public:
    explicit TWriterLock(const std::filesystem::path &indexFile);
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
