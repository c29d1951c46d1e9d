#include "pdf/filters/flate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

namespace pdf {

namespace {

constexpr std::array<int, 4> kLevels = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

enum class InflateEnd { Complete, Broken, TooLarge };

// Inflates through a small scratch buffer and appends each filled piece to out, which has room
// reserved for a guess of the size and then grows geometrically. Growing a buffer by a fixed step
// would copy quadratically on highly compressed data, and resizing a zero-filled buffer touches
// every page twice; appending touches the output once. zlib takes at most UINT_MAX bytes per call.
InflateEnd Inflate(std::string_view data, std::size_t limit, std::string &out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return InflateEnd::Broken;
    out.reserve(std::min(limit, std::clamp<std::size_t>(data.size() * 4, 4096, std::size_t{64} << 20)));
    const std::size_t scratchSize = std::min<std::size_t>(std::max<std::size_t>(data.size() * 4, 4096), 256 << 10);
    const auto scratch = std::make_unique_for_overwrite<Bytef[]>(scratchSize);
    std::size_t consumed = 0;
    InflateEnd end = InflateEnd::Broken;
    while (true) {
        const std::size_t inSlice = std::min<std::size_t>(data.size() - consumed, UINT_MAX);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
        zs.avail_in = static_cast<uInt>(inSlice);
        zs.next_out = scratch.get();
        zs.avail_out = static_cast<uInt>(scratchSize);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        consumed += inSlice - zs.avail_in;
        const std::size_t produced = scratchSize - zs.avail_out;
        if (out.size() + produced > limit) {
            end = InflateEnd::TooLarge;
            break;
        }
        out.append(reinterpret_cast<const char *>(scratch.get()), produced);
        if (rc == Z_STREAM_END) {
            end = InflateEnd::Complete;
            break;
        }
        // No progress possible: the input ended before the stream did, or the data is bad.
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || (produced == 0 && consumed == data.size()))
            break;
    }
    inflateEnd(&zs);
    return end;
}

}  // namespace

std::string FlateCompressText(std::string_view data, int levelIndex) {
    const int level = kLevels[static_cast<std::size_t>(std::clamp(levelIndex, 0, 3))];
    z_stream zs{};
    if (deflateInit(&zs, level) != Z_OK)
        throw ETarnwellCompressionError();
    std::string out(deflateBound(&zs, static_cast<uLong>(data.size())), '\0');
    std::size_t consumed = 0, produced = 0;
    int rc = Z_OK;
    do {
        if (produced == out.size())
            out.resize(out.size() + out.size() / 2 + 256);
        const std::size_t inSlice = std::min<std::size_t>(data.size() - consumed, UINT_MAX);
        const std::size_t outSlice = std::min<std::size_t>(out.size() - produced, UINT_MAX);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
        zs.avail_in = static_cast<uInt>(inSlice);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(outSlice);
        rc = deflate(&zs, consumed + inSlice == data.size() ? Z_FINISH : Z_NO_FLUSH);
        consumed += inSlice - zs.avail_in;
        produced += outSlice - zs.avail_out;
    } while (rc == Z_OK || rc == Z_BUF_ERROR);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw ETarnwellCompressionError();
    out.resize(produced);
    return out;
}

std::string FlateDecompressText(std::string_view data, std::size_t limit) {
    std::string out;
    if (Inflate(data, limit, out) != InflateEnd::Complete)
        throw ETarnwellDecompressionError();
    return out;
}

std::string FlateEncode(std::string_view data) {
    if (data.empty())
        return {};
    try {
        return FlateCompressText(data, 2);
    } catch (const std::exception &) {
        return {};
    }
}

std::string FlateDecode(std::string_view data, std::size_t limit) {
    std::string out;
    if (data.empty() || Inflate(data, limit, out) != InflateEnd::Complete)
        return {};
    return out;
}

std::string FlateDecodeKeepPrefix(std::string_view data, std::size_t limit) {
    std::string out;
    if (data.empty() || Inflate(data, limit, out) == InflateEnd::TooLarge)
        return {};
    return out;
}

}  // namespace pdf
