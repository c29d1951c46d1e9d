#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// A system-wide named mutex: an advisory lock (flock) on a lock file in the runtime folder.
// The kernel drops the lock when the holder's process ends, however it ends, and the
// descriptor is not inherited by started programs. Names may be Windows-style ("Global\..."):
// the scope prefix is dropped, since the runtime folder already is the scope.
class NamedMutex {
public:
    enum class Ownership {
        Owned,   // held alone by its creator: a second creator finds it existing and gets no hold
        Shared,  // held by everyone who opens it; it exists while anyone holds it
    };
    // A name is used in one mode only.

    // Opens or creates the mutex Name in Folder (which must exist). Throws platform::EOSError
    // when the lock file cannot be opened.
    static NamedMutex Create(const std::filesystem::path &Folder, std::string_view Name, Ownership Mode);
    ~NamedMutex();
    NamedMutex(NamedMutex &&other) noexcept;
    NamedMutex &operator=(NamedMutex &&other) noexcept;

    // True when another process held the mutex at creation (Windows' ERROR_ALREADY_EXISTS).
    bool AlreadyExisted() const { return alreadyExisted_; }
    // True when this handle holds the lock.
    bool Held() const { return held_; }
    const std::filesystem::path &LockFile() const { return file_; }

    // The lock file name for a mutex name: scope prefix dropped, separators replaced, long
    // names shortened with a hash so that they stay inside the file-name limit.
    static std::string LockFileName(std::string_view Name);

private:
    NamedMutex(int fd, std::filesystem::path file, bool alreadyExisted, bool held);
    int fd_;
    std::filesystem::path file_;
    bool alreadyExisted_;
    bool held_;
};

}  // namespace platform
