#pragma once

#include "pdf/objects/objects.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace platform {
class TStream;
}

namespace pdf {

// The file a reader parses, as the reader and the streams that left their data in it read it: one
// lock around the file's position, so a stream may read its data on another thread than the
// reader's, and nothing read once the reader has let go of the file.
class TPDFFileSource final : public TPDFDataSource {
public:
    TPDFFileSource(platform::TStream &stream, std::int64_t size) : stream_(&stream), size_(size) {}

    // count bytes from offset, fewer where the file ends; empty once closed.
    std::string ReadData(std::int64_t offset, std::size_t count) override;
    // The file's position is the caller's while it holds the lock; Stream() is nullptr once closed.
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(lock_); }
    platform::TStream *Stream() const { return stream_; }
    // The reader lets go of the file: streams still holding data in it read nothing more.
    void Close();

private:
    std::mutex lock_;
    platform::TStream *stream_;
    const std::int64_t size_;
};

}  // namespace pdf
