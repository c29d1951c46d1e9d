/*
 * Reads byte ranges of a file through one shared stream, with the seek and the read under a single
 * mutex. Once Close drops the stream, every read returns empty.
 */
#include "pdf/reader/file_source.h"

#include "platform/stream.h"

#include <algorithm>

namespace pdf {

std::string TPDFFileSource::ReadData(std::int64_t offset, std::size_t count) {
    const std::lock_guard hold(lock_);
    if (!stream_ || offset < 0 || offset >= size_ || count == 0)
        return {};
    // The count is first capped to INT64_MAX, then to the bytes left. For example, offset 90 in a
    // 100-byte file with count 50 reads 10 bytes.
    const std::int64_t length = std::min(static_cast<std::int64_t>(std::min<std::size_t>(count, INT64_MAX)), size_ - offset);
    std::string out(static_cast<std::size_t>(length), '\0');
    stream_->Seek(offset, platform::soBeginning);
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, stream_->Read(out.data(), length))));
    return out;
}

void TPDFFileSource::Close() {
    const std::lock_guard hold(lock_);
    stream_ = nullptr;
}

}  // namespace pdf
