#include "platform/named_mutex.h"

#include "platform/exceptions.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr std::size_t kMaxNameBytes = 200;  // leaves room for the suffix within NAME_MAX

bool lock(int fd, int operation) {
    while (flock(fd, operation) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

std::string hex64(std::uint64_t v) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        out[static_cast<std::size_t>(i)] = digits[v & 15];
    return out;
}

}  // namespace

std::string NamedMutex::LockFileName(std::string_view Name) {
    for (std::string_view scope : {"Global\\", "Local\\"}) {
        if (Name.substr(0, scope.size()) == scope) {
            Name.remove_prefix(scope.size());
            break;
        }
    }
    std::string out(Name);
    for (char &c : out) {
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    }
    if (out.empty() || out.front() == '.')
        out.insert(0, "_");
    if (out.size() > kMaxNameBytes) {
        std::uint64_t h = 14695981039346656037ull;  // FNV-1a over the whole name
        for (unsigned char c : out)
            h = (h ^ c) * 1099511628211ull;
        out = out.substr(0, kMaxNameBytes - 17) + "-" + hex64(h);
    }
    return out + ".lock";
}

NamedMutex NamedMutex::Create(const std::filesystem::path &Folder, std::string_view Name, Ownership Mode) {
    auto file = Folder / LockFileName(Name);
    // O_NOFOLLOW: a planted symlink must not make us create or lock a file elsewhere. The file
    // is never written; its contents do not matter.
    int fd;
    do {
        fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw EOSError("cannot open lock file " + file.string(), errno);

    // An exclusive lock succeeds only when nobody else holds the mutex.
    const bool first = lock(fd, LOCK_EX | LOCK_NB);
    bool held = first;
    if (Mode == Ownership::Shared) {
        // Turns the probe into a shared hold. Another shared creator holds the exclusive probe
        // only for an instant, so waiting for it is short.
        held = lock(fd, LOCK_SH);
    }
    return NamedMutex(fd, std::move(file), !first, held);
}

NamedMutex::NamedMutex(int fd, std::filesystem::path file, bool alreadyExisted, bool held)
    : fd_(fd), file_(std::move(file)), alreadyExisted_(alreadyExisted), held_(held) {}

NamedMutex::NamedMutex(NamedMutex &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), file_(std::move(other.file_)), alreadyExisted_(other.alreadyExisted_),
      held_(std::exchange(other.held_, false)) {}

NamedMutex &NamedMutex::operator=(NamedMutex &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        file_ = std::move(other.file_);
        alreadyExisted_ = other.alreadyExisted_;
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

NamedMutex::~NamedMutex() {
    // Closing the descriptor releases the lock. The file stays: removing it would race with a
    // process that has just opened it and is about to lock it.
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace platform
