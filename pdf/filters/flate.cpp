#include "pdf/filters/flate.h"

#include "pdf/filters/flate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <vector>

namespace pdf {

namespace {

constexpr std::array<int, 4> kLevels = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

enum class InflateEnd { Complete, Broken, TooLarge };

// Inflates into blocks that are never moved once filled: the first has the size the caller knows
// (expected), or a guess; further blocks have a fixed modest size, so the allocator hands the same
// warm memory back call after call. A single block (the size was known) becomes the result without
// a copy; several are joined once. Growing one buffer instead would copy its contents at every
// step, and large guesses land above the allocator's mmap threshold, so every call would touch
// fresh pages. zlib takes at most UINT_MAX bytes per call.
InflateEnd Inflate(std::string_view data, std::size_t limit, std::size_t expected, std::string &out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return InflateEnd::Broken;
    std::vector<std::string> blocks;
    std::size_t total = 0;
    constexpr std::size_t kBlock = std::size_t{256} << 10;
    std::size_t next = expected > 0 ? expected : std::clamp<std::size_t>(data.size() * 4, 4096, kBlock);
    std::size_t consumed = 0;
    InflateEnd end = InflateEnd::Broken;
    while (true) {
        // One byte past the limit is enough to tell that the output would pass it.
        const std::size_t room = std::min({next, limit - std::min(limit, total) + 1, std::size_t{UINT_MAX}});
        std::string &block = blocks.emplace_back(room, '\0');
        std::size_t filled = 0;
        int rc = Z_OK;
        while (filled < block.size()) {
            const std::size_t inSlice = std::min<std::size_t>(data.size() - consumed, UINT_MAX);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + consumed));
            zs.avail_in = static_cast<uInt>(inSlice);
            zs.next_out = reinterpret_cast<Bytef *>(block.data() + filled);
            zs.avail_out = static_cast<uInt>(block.size() - filled);
            rc = inflate(&zs, Z_NO_FLUSH);
            consumed += inSlice - zs.avail_in;
            const std::size_t produced = block.size() - filled - zs.avail_out;
            filled += produced;
            // The end, bad data, or no progress possible (the input ended before the stream did).
            if (rc != Z_OK || (produced == 0 && consumed == data.size()))
                break;
        }
        block.resize(filled);
        total += filled;
        if (total > limit) {
            end = InflateEnd::TooLarge;
            break;
        }
        if (rc == Z_STREAM_END) {
            end = InflateEnd::Complete;
            break;
        }
        if (filled < room)
            break;  // bad data, or the input ended before the stream did
        // Past a known size only a little is expected (often just the end of the stream).
        next = expected > 0 && blocks.size() == 1 ? 4096 : kBlock;
    }
    inflateEnd(&zs);
    // Output past the limit is dropped whole: joining it first would hold it twice.
    if (end == InflateEnd::TooLarge) {
        out.clear();
        return end;
    }
    if (blocks.size() == 1) {
        out = std::move(blocks.front());
    } else {
        out.clear();
        out.reserve(total);
        for (const std::string &b : blocks)
            out += b;
    }
    return end;
}

}  // namespace

int FlateLevelOf(int levelIndex) { return kLevels[static_cast<std::size_t>(std::clamp(levelIndex, 0, 3))]; }

std::string FlateCompressText(std::string_view data, int levelIndex) {
    TFlateStreamEncoder encoder(FlateLevelOf(levelIndex));
    encoder.Write(data.data(), data.size());
    return encoder.Finish();
}

std::string FlateDecompressText(std::string_view data, std::size_t limit) {
    std::string out;
    if (Inflate(data, limit, 0, out) != InflateEnd::Complete)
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

std::string FlateDecode(std::string_view data, std::size_t limit, std::size_t expected, bool *tooLarge) {
    std::string out;
    const InflateEnd end = data.empty() ? InflateEnd::Broken : Inflate(data, limit, expected, out);
    if (tooLarge)
        *tooLarge = end == InflateEnd::TooLarge;
    if (end != InflateEnd::Complete)
        return {};
    return out;
}

std::string FlateDecodeKeepPrefix(std::string_view data, std::size_t limit, std::size_t expected, bool *tooLarge) {
    std::string out;
    const InflateEnd end = data.empty() ? InflateEnd::Broken : Inflate(data, limit, expected, out);
    if (tooLarge)
        *tooLarge = end == InflateEnd::TooLarge;
    if (end == InflateEnd::TooLarge)
        return {};
    return out;
}

}  // namespace pdf
