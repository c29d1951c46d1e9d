#pragma once

#include "platform/stream.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace platform {

// The process's file-creation mask, read without changing it (other threads may be creating files).
mode_t CurrentUmask();

// File open modes of the class library: an access mode or'ed with a share mode, or fmCreate.
inline constexpr std::uint32_t fmCreate = 0xFFFF;
inline constexpr std::uint32_t fmOpenRead = 0x0000;
inline constexpr std::uint32_t fmOpenReadWrite = 0x0002;
inline constexpr std::uint32_t fmShareExclusive = 0x0010;
inline constexpr std::uint32_t fmShareDenyWrite = 0x0020;
inline constexpr std::uint32_t fmShareDenyNone = 0x0040;

// A stream over an open file descriptor; closes it on destruction.
class THandleStream : public TStream {
public:
    explicit THandleStream(int fd) : fd_(fd) {}
    ~THandleStream() override;
    THandleStream(const THandleStream &) = delete;
    THandleStream &operator=(const THandleStream &) = delete;

    std::int64_t Read(void *buffer, std::int64_t count) override;
    std::int64_t Write(const void *buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;

    int Handle() const { return fd_; }
    // Flushes the written data to the disk (for saves that replace a file).
    void Flush();

protected:
    THandleStream() = default;
    int fd_ = -1;
    std::filesystem::path faultPath_;  // for the file-fault seam
};

// A named file. Share modes are kept between the streams of all our processes through advisory
// locks (flock): exclusive and compat take an exclusive lock, deny-write a shared one, deny-none
// none. A conflicting lock fails at once with EWOULDBLOCK, as a sharing violation would.
// fmCreate creates or empties the file (only after its lock is held) and holds it exclusively.
// Only regular files open: a FIFO or a device would block or never end.
class TFileStream : public THandleStream {
public:
    // Raises EFCreateError "Datei %s kann nicht erstellt werden" or EFOpenError
    // "Datei %s kann nicht geöffnet werden".
    TFileStream(const std::filesystem::path &fileName, std::uint32_t mode, unsigned rights = 0666);

    const std::filesystem::path &FileName() const { return fileName_; }

private:
    std::filesystem::path fileName_;
};

}  // namespace platform
