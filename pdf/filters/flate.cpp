#include "pdf/filters/flate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace pdf {

namespace {

constexpr std::array<int, 4> kLevels = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

enum class InflateEnd { Complete, Broken, TooLarge };

// Inflates into out, growing it geometrically (the output size is not known in advance; growing by
// a fixed step would copy quadratically on highly compressed data). zlib takes at most UINT_MAX
// bytes per call, so both sides are fed in slices.
InflateEnd Inflate(std::string_view data, std::size_t limit, std::string &out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return InflateEnd::Broken;
    std::size_t produced = 0;
    out.resize(std::min(limit, std::clamp<std::size_t>(data.size() * 4, 16384, std::size_t{64} << 20)));
    std::size_t consumed = 0;
    int rc = Z_OK;
    while (true) {
        if (produced == out.size()) {
            if (out.size() >= limit) {
                rc = Z_MEM_ERROR;
                break;
            }
            out.resize(std::min(limit, out.size() * 2));
        }
        const std::size_t inSlice = std::min<std::size_t>(data.size() - consumed, UINT_MAX);
        const std::size_t outSlice = std::min<std::size_t>(out.size() - produced, UINT_MAX);
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
        zs.avail_in = static_cast<uInt>(inSlice);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        zs.avail_out = static_cast<uInt>(outSlice);
        rc = inflate(&zs, Z_NO_FLUSH);
        consumed += inSlice - zs.avail_in;
        produced += outSlice - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR && zs.avail_out > 0 && consumed == data.size())
            break;  // input used up before the stream's end
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            break;
    }
    inflateEnd(&zs);
    out.resize(produced);
    if (rc == Z_STREAM_END)
        return InflateEnd::Complete;
    if (produced >= limit && rc == Z_MEM_ERROR)
        return InflateEnd::TooLarge;
    return InflateEnd::Broken;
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
