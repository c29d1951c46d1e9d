/*
 * Implements the handle stream over a POSIX descriptor and the file stream that opens it. The
 * constructor opens the file, refuses anything but a regular file, switches back to blocking I/O,
 * takes a non-blocking flock matching the share mode and only then truncates for fmCreate. Any
 * failure there closes the descriptor and throws EFCreateError or EFOpenError carrying the errno.
 * Read and Write loop over partial transfers and EINTR; the fault hook is asked on open, create
 * and each non-empty Write.
 */
#include "platform/file_stream.h"

#include "platform/exceptions.h"
#include "platform/file_fault.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Parses the octal digits of the "Umask:" line of /proc/self/status, e.g. "Umask:\t0022" gives
// 022; without the file or the line it returns 022.
mode_t CurrentUmask() {
    // umask() can only be read by setting it, which would race with every other thread's creates.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:")) {
            mode_t mask = 0;
            for (const char c : line.substr(6))
                if (c >= '0' && c <= '7')
                    mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(c - '0'));
            return mask & 0777;
        }
    }
    return 022;
}

THandleStream::~THandleStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Returns the bytes read, fewer than count only at end of file or on an error.
std::int64_t THandleStream::Read(void *buffer, std::int64_t count) {
    auto *out = static_cast<char *>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, out + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// An injected fault writes nothing and reports 0 bytes.
std::int64_t THandleStream::Write(const void *buffer, std::int64_t count) {
    if (count > 0 && InjectedFileFault(FileOp::Write, faultPath_) != 0)
        return 0;
    const auto *in = static_cast<const char *>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, in + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Indexed by origin, so the enum must run 0, 1, 2 as set, current, end; lseek returns the new
    // position or -1.
    static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return ::lseek(fd_, offset, whence[origin]);
}

std::int64_t THandleStream::Size() {
    struct stat st {};
    return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

void THandleStream::SetSize(std::int64_t newSize) {
    // A position past the new end is moved to the end: at 100 with newSize 40 it becomes 40.
    const std::int64_t pos = Position();
    if (::ftruncate(fd_, newSize) != 0)
        throw EWriteError(msg::SWriteError);
    if (pos > newSize)
        Seek(0, soEnd);
}

void THandleStream::Flush() {
    if (::fsync(fd_) != 0)
        throw EWriteError(msg::SWriteError);
}

namespace {

// The advisory lock a share mode asks for (0 = none).
int lockFor(std::uint32_t mode) {
    // fmCreate always locks exclusively; otherwise bits 4 to 6 pick the lock: 0, 1 and 3
    // exclusive, 2 shared, 4 and above none.
    if (mode == fmCreate)
        return LOCK_EX;
    static constexpr int byShare[] = {LOCK_EX, LOCK_EX, LOCK_SH, LOCK_EX, 0};
    const std::uint32_t share = (mode >> 4) & 0x7;
    return share < std::size(byShare) ? byShare[share] : 0;
}

int openFlags(std::uint32_t mode) {
    // O_NONBLOCK keeps open from hanging on a FIFO; O_CLOEXEC keeps the descriptor out of child
    // processes.
    constexpr int common = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode == fmCreate)
        return O_RDWR | O_CREAT | common;
    static constexpr int byAccess[] = {O_RDONLY, O_WRONLY, O_RDWR, O_RDWR};
    // The low two bits pick the access; 3 opens read-write like 2.
    return byAccess[mode & 0x3] | common;
}

}  // namespace

TFileStream::TFileStream(const std::filesystem::path &fileName, std::uint32_t mode, unsigned rights)
    : fileName_(fileName) {
    faultPath_ = fileName;
    const bool create = mode == fmCreate;
    // The destructor does not run when the constructor throws, so the descriptor is closed here
    // before the exception leaves.
    auto fail = [&](int error) -> void {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        const std::string name = fileName.string();
        if (create)
            throw EFCreateError(FormatMessage(msg::SFCreateError, name), error);
        throw EFOpenError(FormatMessage(msg::SFOpenError, name), error);
    };
    if (const int injected = InjectedFileFault(create ? FileOp::Create : FileOp::Open, fileName))
        fail(injected);
    fd_ = ::open(fileName.c_str(), openFlags(mode), rights);
    if (fd_ < 0)
        fail(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        fail(errno);
    // EISDIR for a directory, EINVAL for FIFOs, devices and other non-regular files.
    if (!S_ISREG(st.st_mode))
        fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // Blocking I/O from here on: O_NONBLOCK only kept the open from hanging on a FIFO.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    // LOCK_NB makes a lock held by another stream fail at once with EWOULDBLOCK instead of
    // waiting.
    if (const int lock = lockFor(mode); lock != 0 && ::flock(fd_, lock | LOCK_NB) != 0)
        fail(errno);
    // Emptied only now, so a file held by another stream is never truncated under it.
    if (create && ::ftruncate(fd_, 0) != 0)
        fail(errno);
}

// The memory stream's file load and save read and write through a file stream: they sit here, so
// the memory stream's unit needs nothing of the file stream's.
void TMemoryStream::LoadFromFile(const std::filesystem::path &fileName) {
    // The file is read under the advisory lock this share mode selects.
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::filesystem::path &fileName) {
    // fmCreate locks before it empties the file, so a file another stream holds makes this throw
    // before any data is lost.
    TFileStream file(fileName, fmCreate);
    SaveToStream(file);
}

}  // namespace platform
