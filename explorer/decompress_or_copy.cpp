/*
 * Reads a memory stream as zlib or gzip data when it inflates as one stream and copies it
 * unchanged otherwise. inflateAll runs zlib over the whole buffer in 64 KiB chunks under a size
 * cap. DecompressOrCopy first tries windowBits 15 (zlib header) and then 31 (gzip header), writes
 * either the inflated bytes or the original ones to the target, and rewinds both streams.
 */
#include "explorer/decompress_or_copy.h"

#include <zlib.h>

#include <string>

namespace explorer {

namespace {

// Inflates the whole input with the given header kind; false unless it ends exactly as one stream.
bool inflateAll(const std::uint8_t *data, std::size_t size, int windowBits, std::int64_t maxInflated,
                std::string &out)
{
    z_stream z{};
    // In zlib, windowBits 15 expects a zlib wrapper and 15 + 16 = 31 a gzip wrapper.
    if (inflateInit2(&z, windowBits) != Z_OK) return false;
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = static_cast<uInt>(size);
    out.clear();
    char chunk[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // Data errors and Z_BUF_ERROR end the loop with rc other than Z_STREAM_END, so the call
        // reports failure.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.append(chunk, sizeof chunk - z.avail_out);
        // The cap is checked after each chunk, so out may grow past maxInflated by up to one chunk
        // before Z_MEM_ERROR marks the failure.
        if (static_cast<std::int64_t>(out.size()) > maxInflated) {
            rc = Z_MEM_ERROR;
            break;
        }
        // No input left, output space left and no stream end means no further progress is
        // possible, so the loop stops instead of spinning.
        if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // input ended mid-stream
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

bool DecompressOrCopy(platform::TMemoryStream &source, platform::TMemoryStream &target, std::int64_t maxInflated)
{
    source.Seek(0, platform::soBeginning);
    const std::uint8_t *data = source.Memory();
    auto size = static_cast<std::size_t>(source.Size());
    std::string inflated;
    // avail_in is a uInt, so larger buffers are not tried and are copied unchanged.
    bool ok = size <= UINT32_MAX && (inflateAll(data, size, 15, maxInflated, inflated) ||
                                  inflateAll(data, size, 31, maxInflated, inflated));
    // On failure any partial output in inflated is discarded and the source bytes are copied
    // instead.
    target.Clear();
    if (ok) target.Write(inflated.data(), static_cast<std::int64_t>(inflated.size()));
    else target.Write(data, static_cast<std::int64_t>(size));
    target.Seek(0, platform::soBeginning);
    source.Seek(0, platform::soBeginning);
    return ok;
}

}  // namespace explorer
