/*
 * Compresses data into a zlib-wrapped deflate stream as it is handed over. The constructor opens
 * the stream. Write feeds input in pieces no larger than uInt and calls Run with Z_NO_FLUSH, while
 * Finish calls Run with Z_FINISH once. out_ keeps spare room past used_, the count of bytes
 * deflate has written, and Run grows that room before each deflate call. Finish trims out_ to
 * used_ and moves it out.
 */
#include "pdf/filters/flate_stream.h"

#include "pdf/filters/flate_errors.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pdf {

namespace {
// This is the least free room out_ must have before deflate is called.
constexpr std::size_t kMinRoom = 64 * 1024;
}

TFlateStreamEncoder::TFlateStreamEncoder(int level, int strategy, std::size_t expected) {
    // Window bits 15 make deflate write the zlib header and checksum, not raw deflate.
    if (deflateInit2(&zs_, level, Z_DEFLATED, 15, 8, strategy) != Z_OK)
        throw ETarnwellCompressionError();
    out_.reserve(expected);
}

TFlateStreamEncoder::~TFlateStreamEncoder() { deflateEnd(&zs_); }

void TFlateStreamEncoder::Run(int flush) {
    for (;;) {
        // Within the room taken the output grows a step at a time (fresh pages are costly to
        // touch); beyond it, by doubling.
        if (out_.size() - used_ < kMinRoom)
            out_.resize(used_ + 4 * kMinRoom <= out_.capacity() ? used_ + 4 * kMinRoom
                                                               : std::max(out_.size() * 2, used_ + kMinRoom));
        // The room is capped at what avail_out can hold.
        const std::size_t room = std::min<std::size_t>(out_.size() - used_, std::numeric_limits<uInt>::max());
        zs_.next_out = reinterpret_cast<Bytef *>(out_.data() + used_);
        zs_.avail_out = static_cast<uInt>(room);
        const int rc = deflate(&zs_, flush);
        // used_ advances by exactly what deflate wrote into this room.
        used_ += room - zs_.avail_out;
        if (rc == Z_STREAM_END)
            return;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw ETarnwellCompressionError();
        // Input consumed and zlib left output room unused: it needs nothing more for now.
        if (zs_.avail_in == 0 && zs_.avail_out != 0 && flush == Z_NO_FLUSH)
            return;
        // Z_BUF_ERROR with room left means deflate could make no progress; with none left, the
        // loop grows out_ and tries again.
        if (rc == Z_BUF_ERROR && zs_.avail_out != 0)
            throw ETarnwellCompressionError();
    }
}

void TFlateStreamEncoder::Write(const void *data, std::size_t size) {
    const auto *bytes = static_cast<const Bytef *>(data);
    while (size > 0) {
        const std::size_t piece = std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
        zs_.next_in = const_cast<Bytef *>(bytes);
        zs_.avail_in = static_cast<uInt>(piece);
        Run(Z_NO_FLUSH);
        bytes += piece;
        size -= piece;
    }
}

std::string TFlateStreamEncoder::Finish() {
    // finished_ keeps Z_FINISH from running twice on the same stream.
    if (!finished_) {
        zs_.next_in = nullptr;
        zs_.avail_in = 0;
        Run(Z_FINISH);
        finished_ = true;
    }
    // This drops the unused room beyond the compressed bytes.
    out_.resize(used_);
    return std::move(out_);
}

}  // namespace pdf
