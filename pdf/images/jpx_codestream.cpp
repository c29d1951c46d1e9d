#include "pdf/images/jpx_codestream.h"

#include <algorithm>
#include <cstdint>

namespace pdf {

namespace {

constexpr std::uint16_t kSOC = 0xff4f, kSIZ = 0xff51, kCOD = 0xff52, kCOC = 0xff53, kSOT = 0xff90, kSOD = 0xff93;

struct Bytes {
    const std::string &data;
    std::size_t begin, end;  // the codestream within data

    bool has(std::size_t at, std::size_t count) const { return at <= end && count <= end - at; }
    unsigned byte(std::size_t at) const { return static_cast<unsigned char>(data[at]); }
    std::uint32_t u16(std::size_t at) const { return byte(at) << 8 | byte(at + 1); }
    std::uint32_t u32(std::size_t at) const { return u16(at) << 16 | u16(at + 2); }
};

// Where the codestream of a JP2 file lies: the contents of its first top-level "jp2c" box.
bool codestreamOfJP2(const std::string &data, std::size_t &begin, std::size_t &end) {
    const Bytes b{data, 0, data.size()};
    std::size_t at = 0;
    while (b.has(at, 8)) {
        std::uint64_t length = b.u32(at);
        std::size_t header = 8;
        if (length == 1) {
            if (!b.has(at, 16))
                return false;
            length = std::uint64_t{b.u32(at + 8)} << 32 | b.u32(at + 12);
            header = 16;
        } else if (length == 0) {
            length = data.size() - at;
        }
        const bool codestream = data.compare(at + 4, 4, "jp2c") == 0;
        // A codestream box cut short holds what is left of the file.
        if (codestream && length > data.size() - at)
            length = data.size() - at;
        if (length < header || length > data.size() - at)
            return false;
        if (codestream) {
            begin = at + header;
            end = at + static_cast<std::size_t>(length);
            return true;
        }
        at += static_cast<std::size_t>(length);
    }
    return false;
}

// The resolution levels one COD or COC segment names (its decomposition levels plus one), or 0.
// body is the offset of the segment's contents after its length field.
int resolutionsOf(const Bytes &b, std::uint32_t marker, std::size_t body, std::size_t length,
                  std::uint32_t components) {
    // COD: style, progression order, layers (2 bytes), transform, then the levels.
    // COC: the component (2 bytes with more than 256 components), style, then the levels.
    const std::size_t at = marker == kCOD ? 5 : (components > 256 ? 3 : 2);
    return at < length ? static_cast<int>(b.byte(body + at)) + 1 : 0;
}

// The smallest code-block side exponent one COD or COC segment allows (the code-block's, or a
// precinct's when it is smaller), or -1. levelsAt is where its decomposition levels lie.
int smallestBlockOf(const Bytes &b, std::uint32_t marker, std::size_t body, std::size_t length, std::size_t levelsAt) {
    if (levelsAt + 2 >= length)
        return -1;
    int smallest = static_cast<int>(std::min(b.byte(body + levelsAt + 1) & 0xf, b.byte(body + levelsAt + 2) & 0xf)) + 2;
    // Precinct sizes follow the style byte and the transform when the style says so.
    const bool precincts = (b.byte(body + (marker == kCOD ? 0 : levelsAt - 1)) & 1) != 0;
    const std::size_t levels = b.byte(body + levelsAt);
    for (std::size_t r = 0; precincts && r <= levels && levelsAt + 5 + r < length; ++r) {
        const unsigned pp = b.byte(body + levelsAt + 5 + r);
        smallest = std::min(smallest, static_cast<int>(std::min(pp & 0xf, pp >> 4)));
    }
    return smallest;
}

// Tiles across times tiles down, from the image's far corner and the tile grid's origin and size.
std::uint64_t tilesOf(std::uint32_t width, std::uint32_t height, std::uint32_t tileWidth, std::uint32_t tileHeight,
                      std::uint32_t tileX, std::uint32_t tileY) {
    if (tileWidth == 0 || tileHeight == 0 || tileX >= width || tileY >= height)
        return 0;
    const std::uint64_t across = (std::uint64_t{width} - tileX + tileWidth - 1) / tileWidth;
    const std::uint64_t down = (std::uint64_t{height} - tileY + tileHeight - 1) / tileHeight;
    return across * down;
}

}  // namespace

bool ScanJPXCodestream(const std::string &data, TJPXCodestream &out) {
    out = {};
    std::size_t begin = 0, end = data.size();
    if (data.compare(0, 4, "\xff\x4f\xff\x51") != 0 && !codestreamOfJP2(data, begin, end))
        return false;
    const Bytes b{data, begin, end};
    if (!b.has(begin, 2) || b.u16(begin) != kSOC)
        return false;
    out.size = end - begin;
    std::uint32_t components = 0;
    std::uint64_t tileArea = 0;
    int block = -1;  // the smallest code-block side exponent
    const auto note = [&](int resolutions) {
        if (resolutions > 0 && (out.fewestResolutions == 0 || resolutions < out.fewestResolutions))
            out.fewestResolutions = resolutions;
    };
    // The marker segments from at up to the start of tile data (SOD) or the first tile-part (SOT);
    // the offset of that marker, or end when the segments run out of bounds.
    const auto segments = [&](std::size_t at) {
        while (b.has(at, 4)) {
            const std::uint32_t marker = b.u16(at);
            if (marker == kSOT || marker == kSOD)
                return at;
            const std::size_t length = b.u16(at + 2);
            if ((marker >> 8) != 0xff || length < 2 || !b.has(at + 2, length))
                return end;
            if (marker == kSIZ && length >= 38) {
                // Capabilities, then image size, image offset, tile size, tile offset (x and y
                // each, 4 bytes apiece), then the number of components. A second size marker
                // (misplaced) never lowers the count.
                out.tiles = std::max(out.tiles, tilesOf(b.u32(at + 6), b.u32(at + 10), b.u32(at + 22),
                                                        b.u32(at + 26), b.u32(at + 30), b.u32(at + 34)));
                components = b.u16(at + 38);
                const std::uint32_t width = b.u32(at + 6), height = b.u32(at + 10);
                const std::uint32_t tileX = b.u32(at + 30), tileY = b.u32(at + 34);
                if (tileX < width && tileY < height)
                    tileArea = std::max(tileArea, std::uint64_t{std::min(b.u32(at + 22), width - tileX)} *
                                                      std::min(b.u32(at + 26), height - tileY));
            } else if (marker == kCOD || marker == kCOC) {
                note(resolutionsOf(b, marker, at + 4, length - 2, components));
                const std::size_t levelsAt = marker == kCOD ? 5 : (components > 256 ? 3 : 2);
                const int smallest = smallestBlockOf(b, marker, at + 4, length - 2, levelsAt);
                if (smallest >= 0 && (block < 0 || smallest < block))
                    block = smallest;
            }
            at += 2 + length;
        }
        return end;
    };
    std::size_t at = segments(begin + 2);
    // Each tile-part: its SOT segment (length, tile, length of the whole tile-part, ...), then its
    // header up to SOD. A tile-part length of 0 runs to the end of the codestream: the last one.
    while (b.has(at, 12) && b.u16(at) == kSOT) {
        const std::uint32_t partLength = b.u32(at + 6);
        segments(at + 12);
        if (partLength < kJPXSmallestTilePart || !b.has(at, partLength))
            break;
        at += partLength;
    }
    if (block >= 0)
        out.tileCodeBlocks = tileArea * components >> (2 * std::min(block, 12));
    return true;
}

}  // namespace pdf
