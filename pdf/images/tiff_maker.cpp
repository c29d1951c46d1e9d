/*
 * Builds a single-strip little-endian TIFF around CCITT data in one string sized up front. The
 * layout is fixed: header, zero padding up to byte 128, the strip, two resolution rationals, then
 * the directory, each later section starting on a 32-byte boundary. Every directory entry holds a
 * count of one with its value stored inline.
 */
#include "pdf/images/tiff_maker.h"

#include <vector>

namespace pdf {

namespace {

enum : std::uint16_t { kShort = 3, kLong = 4, kRational = 5 };

struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;
};

void put16(std::string &out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<char>(v);
    out[at + 1] = static_cast<char>(v >> 8);
}

void put32(std::string &out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(v >> (8 * i));
}

std::size_t roundUp32(std::size_t v) { return (v + 31) / 32 * 32; }

}  // namespace

std::string TPDFTIFFMaker::WriteTIFF() const {
    constexpr std::size_t kStripOffset = 128;
    // For 100 bytes of data, rationals sit at roundUp32(228) = 256 and the directory at
    // roundUp32(256 + 48) = 320: the 16 rational bytes plus 32 spare bytes, rounded up.
    const std::size_t rationals = roundUp32(kStripOffset + Data.size());
    const std::size_t directory = roundUp32(rationals + 16 + 32);

    const bool group4 = Coding == kGroup4;
    std::vector<Entry> entries = {
        {256, kLong, Columns},
        {257, kLong, Rows},
        {258, kShort, 1},
        {259, kShort, group4 ? 4u : 3u},
        {262, kShort, 0},
        {266, kShort, 1},
        {273, kLong, static_cast<std::uint32_t>(kStripOffset)},
        {277, kShort, 1},
        {278, kLong, Rows},
        {279, kLong, static_cast<std::uint32_t>(Data.size())},
        {282, kRational, static_cast<std::uint32_t>(rationals)},
        {283, kRational, static_cast<std::uint32_t>(rationals + 8)},
    };
    if (group4)
        entries.push_back({293, kLong, 0});
    else
        entries.push_back({292, kLong, (Coding == kGroup3TwoD ? 1u : 0u) + (ByteAligned ? 4u : 0u)});
    entries.push_back({296, kShort, 2});

    // The directory is a two-byte count, 12 bytes per entry and four trailing bytes left zero, so
    // no further directory follows; 14 entries at 320 give 494 bytes.
    std::string out(directory + 2 + entries.size() * 12 + 4, '\0');
    out[0] = 'I';
    out[1] = 'I';
    put16(out, 2, 42);
    put32(out, 4, static_cast<std::uint32_t>(directory));
    // This replaces the same number of bytes, so the string does not grow, and the gap after the
    // eight header bytes stays zero.
    out.replace(kStripOffset, Data.size(), Data);
    put32(out, rationals, XResolution);
    put32(out, rationals + 4, 1);
    put32(out, rationals + 8, YResolution);
    put32(out, rationals + 12, 1);
    put16(out, directory, static_cast<std::uint32_t>(entries.size()));
    std::size_t at = directory + 2;
    for (const Entry &e : entries) {
        put16(out, at, e.tag);
        put16(out, at + 2, e.type);
        put32(out, at + 4, 1);
        // A SHORT value sits in the low two bytes of the field, little-endian: the same bytes.
        put32(out, at + 8, e.value);
        at += 12;
    }
    return out;
}

}  // namespace pdf
