#pragma once

// Big-endian SFNT (TrueType) pieces shared by everything that reads or writes installed font
// data: numbers, table checksums, a font file assembled from tables, the format 4 character map
// and the horizontal metrics. Installed font files are outside input: every reader here checks
// its offsets and lengths against the bytes it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::sfnt {

inline std::uint16_t U16(std::string_view d, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) << 8 | static_cast<unsigned char>(d[at + 1]));
}
inline std::int16_t S16(std::string_view d, std::size_t at) { return static_cast<std::int16_t>(U16(d, at)); }
inline std::uint32_t U32(std::string_view d, std::size_t at) {
    return static_cast<std::uint32_t>(U16(d, at)) << 16 | U16(d, at + 2);
}
// 0 when the field lies beyond the data.
inline std::uint16_t U16Or0(std::string_view d, std::size_t at) { return at + 2 <= d.size() ? U16(d, at) : 0; }
// Each byte past the data reads as 0: a field cut short keeps the bytes it has.
inline std::uint16_t U16Fill(std::string_view d, std::size_t at) {
    const auto byte = [&](std::size_t i) { return i < d.size() ? static_cast<unsigned>(static_cast<unsigned char>(d[i])) : 0u; };
    return static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
}

inline void AppendU16(std::string &d, std::uint32_t v) {
    d.push_back(static_cast<char>(v >> 8));
    d.push_back(static_cast<char>(v));
}
inline void AppendU32(std::string &d, std::uint32_t v) {
    AppendU16(d, v >> 16);
    AppendU16(d, v);
}
inline void SetU16(std::string &d, std::size_t at, std::uint32_t v) {
    d[at] = static_cast<char>(v >> 8);
    d[at + 1] = static_cast<char>(v);
}
inline void SetU32(std::string &d, std::size_t at, std::uint32_t v) {
    SetU16(d, at, v >> 16);
    SetU16(d, at + 2, v);
}

// The bytes of a table of a font file whose table directory starts at directory (0 for a
// standalone font); nullopt when it has none or its entry lies outside the file.
std::optional<std::string_view> FindTable(std::string_view font, std::string_view tag, std::size_t directory = 0);
// Where the table directory of a face of the file starts: 0 for a standalone font, the face's
// entry for a collection (.ttc); nullopt for a face the collection does not have.
std::optional<std::size_t> FaceDirectory(std::string_view font, int faceIndex);

// The TrueType table checksum: the sum of the big-endian 32-bit words, a last partial word filled
// with zero bytes, modulo 2^32.
std::uint32_t TableChecksum(std::string_view data);

struct TTable {
    std::string tag;  // four characters
    std::string data;
};

// A font file of the tables, in the order given (callers give ascending tag order): offset table
// with the search fields derived from the count, directory entries with the checksums of the
// bytes written, every table starting at a multiple of 4 and padded with zero bytes, and head's
// checkSumAdjustment set so that the whole file sums to 0xB1B0AFBA.
std::string AssembleFont(std::vector<TTable> tables);

// searchRange, entrySelector and rangeShift for a count of entries of the given size (16 for the
// table directory, 2 for the segments of a format 4 character map).
struct TSearchFields {
    std::uint16_t searchRange, entrySelector, rangeShift;
};
TSearchFields SearchFields(unsigned count, unsigned entrySize);

// A format 4 character map subtable of the Windows platform.
struct TCmapFormat4 {
    std::uint16_t platformId = 0, encodingId = 0;
    std::vector<std::uint16_t> endCount, startCount, idDelta, idRangeOffset, glyphIdArray;

    std::size_t SegCount() const { return endCount.size(); }
    // The (3,0) symbol map: its characters lie at U+F020..U+F0FF for the one-byte codes.
    bool Symbol() const { return platformId == 3 && encodingId == 0; }
    // The glyph of a code in one segment: 0 outside it, for a glyph array entry outside the
    // array, and for a glyph array entry 0 (the standard's "missing", which takes no idDelta).
    std::uint16_t GlyphInSegment(std::uint32_t code, std::size_t segment) const;
    // The glyph of a code through the first segment that holds it; 0 when none does.
    std::uint16_t Glyph(std::uint32_t code) const;
    // Whether some segment's start..end range holds the code.
    bool Holds(std::uint32_t code) const;
};

// Reads the cmap table's (3,1) subtable, else its last (3,0) one; false (map empty) when neither is
// there, lies outside the table or is no format 4 subtable.
bool ReadCmapFormat4(std::string_view cmap, TCmapFormat4 &map);
// The segment arrays of the format 4 subtable that starts the data, and the first glyphEntries
// entries of its glyph array; fields past the data read as 0. The platform and encoding stay.
void ReadCmapFormat4Arrays(std::string_view subtable, std::size_t glyphEntries, TCmapFormat4 &map);

// Horizontal metrics: the advance and left side bearing of a glyph, as the hmtx layout gives them
// (a glyph at or beyond numberOfHMetrics has the last advance and its own side bearing); zero for
// entries the table does not hold.
struct THorizontalMetrics {
    std::string_view hmtx;
    unsigned numberOfHMetrics = 0;

    std::uint16_t Advance(unsigned glyph) const;
    // The advance stored in long entry i, read even past numberOfHMetrics; 0 past the data.
    std::uint16_t StoredAdvance(unsigned entry) const { return U16Fill(hmtx, 4 * std::size_t{entry}); }
    std::int16_t SideBearing(unsigned glyph) const;
};

}  // namespace platform::sfnt
