/*
 * Reads and writes big-endian SFNT structures. It finds a face's table directory inside a
 * collection and a table inside that directory, and it sums tables and assembles them into a
 * standalone font with padded offsets and a whole-file checksum. It decodes a Windows format 4
 * character map into arrays and looks glyphs up in them, and it reads hmtx advances and side
 * bearings. Each reader bounds its offsets by the string_view it is given.
 */
#include "platform/fonts/sfnt.h"

#include <algorithm>

namespace platform::sfnt {

std::optional<std::string_view> FindTable(std::string_view font, std::string_view tag, std::size_t directory) {
    if (directory > font.size())
        return std::nullopt;
    // numTables sits 4 bytes into the directory; a directory too short to hold it reads as 0
    // tables, so the search finds nothing.
    const std::size_t tables = U16Or0(font, directory + 4);
    // Entries are 16 bytes each after the 12-byte offset table, so with the directory at 0 entry 2
    // starts at 44. The loop also stops at the first entry that would run past the data.
    for (std::size_t t = 0; t < tables && directory + 12 + 16 * t + 16 <= font.size(); ++t) {
        const std::size_t entry = directory + 12 + 16 * t;
        if (font.substr(entry, 4) != tag)
            continue;
        const std::uint64_t offset = U32(font, entry + 8), length = U32(font, entry + 12);
        // Testing offset first keeps font.size() - offset from wrapping. A matching entry with bad
        // bounds ends the search; later entries with the same tag are not tried.
        if (offset > font.size() || length > font.size() - offset)
            return std::nullopt;
        return font.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
    }
    return std::nullopt;
}

std::optional<std::size_t> FaceDirectory(std::string_view font, int faceIndex) {
    if (font.substr(0, 4) != "ttcf")
        return faceIndex == 0 ? std::optional<std::size_t>(0) : std::nullopt;
    // numFonts is read at byte 8 and the offset array starts at 12, so face 1's directory offset
    // is read from bytes 16..19.
    if (font.size() < 12 || faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= U32(font, 8) ||
        12 + 4 * static_cast<std::uint64_t>(faceIndex) + 4 > font.size())
        return std::nullopt;
    const std::size_t directory = U32(font, 12 + 4 * static_cast<std::size_t>(faceIndex));
    // At least 12 bytes must follow the directory so the offset table's fixed header can be read.
    if (directory > font.size() || font.size() - directory < 12)
        return std::nullopt;
    return directory;
}

std::uint32_t TableChecksum(std::string_view data) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    for (; i + 4 <= data.size(); i += 4)
        sum += U32(data, i);
    // A trailing partial word is padded on the right: the bytes AA BB CC add 0xAABBCC00.
    if (i < data.size()) {
        std::uint32_t last = 0;
        for (std::size_t k = 0; k < 4; ++k)
            last = last << 8 | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0u);
        sum += last;
    }
    return sum;
}

TSearchFields SearchFields(unsigned count, unsigned entrySize) {
    // power ends as the largest power of two not above count. For count 9 and entrySize 16 it
    // gives power 8, selector 3, searchRange 128 and rangeShift 144 - 128 = 16.
    unsigned power = 1, selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    // With count 0 the loop leaves power at 1, so it is zeroed here and all three fields come out
    // 0.
    if (count == 0)
        power = 0;
    return {static_cast<std::uint16_t>(power * entrySize), static_cast<std::uint16_t>(selector),
            static_cast<std::uint16_t>(count * entrySize - power * entrySize)};
}

std::string AssembleFont(std::vector<TTable> tables) {
    const auto count = static_cast<unsigned>(tables.size());
    std::string out;
    AppendU32(out, 0x00010000);
    AppendU16(out, count);
    const TSearchFields search = SearchFields(count, 16);
    AppendU16(out, search.searchRange);
    AppendU16(out, search.entrySelector);
    AppendU16(out, search.rangeShift);
    // Table data starts after the 12-byte offset table and one 16-byte entry per table; with 3
    // tables the first table lands at 60.
    std::size_t offset = 12 + 16 * static_cast<std::size_t>(count);
    std::size_t headOffset = 0;
    for (auto &table : tables) {
        // headOffset is at least 12 whenever it is set, so 0 means no head table of 12 bytes or
        // more. A shorter head gets no adjustment.
        if (table.tag == "head" && table.data.size() >= 12) {
            SetU32(table.data, 8, 0);  // checkSumAdjustment counts as 0 in every sum
            headOffset = offset;
        }
        out.append(table.tag, 0, 4);
        AppendU32(out, TableChecksum(table.data));
        AppendU32(out, static_cast<std::uint32_t>(offset));
        AppendU32(out, static_cast<std::uint32_t>(table.data.size()));
        // Each offset advances by the length rounded up to 4: a 5-byte table moves the next one 8
        // bytes on. The checksum of the unpadded bytes equals that of the padded ones, since the
        // padding is zero bytes.
        offset += (table.data.size() + 3) & ~std::size_t{3};
    }
    out.reserve(offset);
    for (const auto &table : tables) {
        out += table.data;
        out.resize((out.size() + 3) & ~std::size_t{3}, '\0');
    }
    if (headOffset)
        SetU32(out, headOffset + 8, 0xB1B0AFBAu - TableChecksum(out));
    return out;
}

std::uint16_t TCmapFormat4::GlyphInSegment(std::uint32_t code, std::size_t segment) const {
    if (segment >= SegCount() || code < startCount[segment] || code > endCount[segment])
        return 0;
    if (idRangeOffset[segment] == 0)
        return static_cast<std::uint16_t>(code + idDelta[segment]);
    // The offset counts from the segment's own idRangeOffset entry; the glyph array follows the
    // idRangeOffset array, so subtract the entries between.
    const std::int64_t index = static_cast<std::int64_t>(idRangeOffset[segment] / 2) + static_cast<std::int64_t>(segment) +
                               (code - startCount[segment]) - static_cast<std::int64_t>(SegCount());
    if (index < 0 || index >= static_cast<std::int64_t>(glyphIdArray.size()))
        return 0;
    const std::uint16_t glyph = glyphIdArray[static_cast<std::size_t>(index)];
    return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + idDelta[segment]);
}

std::uint16_t TCmapFormat4::Glyph(std::uint32_t code) const {
    // A linear scan that takes the first segment whose range holds the code, so segments need not
    // be sorted.
    for (std::size_t s = 0; s < SegCount(); ++s)
        if (code <= endCount[s] && code >= startCount[s])
            return GlyphInSegment(code, s);
    return 0;
}

bool TCmapFormat4::Holds(std::uint32_t code) const {
    for (std::size_t s = 0; s < SegCount(); ++s)
        if (code <= endCount[s] && code >= startCount[s])
            return true;
    return false;
}

bool ReadCmapFormat4(std::string_view cmap, TCmapFormat4 &map) {
    map = {};
    if (cmap.size() < 4)
        return false;
    const std::size_t records = U16(cmap, 2);
    std::uint32_t offset = 0;
    bool found = false;
    for (std::size_t r = 0; r < records && 4 + 8 * r + 8 <= cmap.size(); ++r) {
        const std::size_t at = 4 + 8 * r;
        const std::uint16_t platform = U16(cmap, at), encoding = U16(cmap, at + 2);
        // The scan stops at the first (3,1) record; for (3,0) it goes on, so the last (3,0) record
        // wins when no (3,1) follows.
        if (platform == 3 && (encoding == 1 || encoding == 0)) {
            offset = U32(cmap, at + 4);
            map.platformId = 3;
            map.encodingId = encoding;
            found = true;
            if (encoding == 1)
                break;
        }
    }
    // 14 bytes cover the fixed header up to the first endCount entry; format, length and
    // segCountX2 are read from it.
    if (!found || offset > cmap.size() || cmap.size() - offset < 14 || U16(cmap, offset) != 4)
        return false;
    // The subtable's own length, cut to what the table holds.
    std::string_view sub = cmap.substr(offset);
    const std::size_t length = U16(sub, 2);
    // A stated length larger than the remaining bytes keeps what remains; a smaller one trims the
    // view.
    if (length < sub.size())
        sub = sub.substr(0, length);
    const std::size_t segCount = U16(sub, 6) / 2;
    // The header, the reserved pad and four segment arrays take 16 + 8 * segCount bytes, and the
    // glyph array fills the rest: 60 bytes with 4 segments leave (60 - 48) / 2 = 6 entries.
    if (sub.size() < 16 + 8 * segCount) {
        map = {};
        return false;
    }
    ReadCmapFormat4Arrays(sub, (sub.size() - 16 - 8 * segCount) / 2, map);
    return true;
}

void ReadCmapFormat4Arrays(std::string_view sub, std::size_t glyphEntries, TCmapFormat4 &map) {
    // U16Fill lets this be called on data shorter than the arrays; missing fields read as 0.
    const std::size_t segCount = U16Fill(sub, 6) / 2;
    const auto readArray = [&](std::size_t at, std::vector<std::uint16_t> &to, std::size_t n) {
        to.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            to[i] = U16Fill(sub, at + 2 * i);
    };
    readArray(14, map.endCount, segCount);
    readArray(16 + 2 * segCount, map.startCount, segCount);
    readArray(16 + 4 * segCount, map.idDelta, segCount);
    readArray(16 + 6 * segCount, map.idRangeOffset, segCount);
    readArray(16 + 8 * segCount, map.glyphIdArray, glyphEntries);
}

std::uint16_t THorizontalMetrics::Advance(unsigned glyph) const {
    // Only long entries the table actually holds count. With numberOfHMetrics 3, glyph 7 takes the
    // advance of entry 2.
    const unsigned longs = std::min<std::size_t>(numberOfHMetrics, hmtx.size() / 4);
    return longs == 0 ? 0 : StoredAdvance(std::min(glyph, longs - 1));
}

std::int16_t THorizontalMetrics::SideBearing(unsigned glyph) const {
    const unsigned longs = std::min<std::size_t>(numberOfHMetrics, hmtx.size() / 4);
    // Glyphs past the long entries read the trailing side-bearing array: with 3 long entries,
    // glyph 5 reads at 12 + 2 * 2 = 16.
    const std::size_t at = glyph < longs ? 4 * std::size_t{glyph} + 2 : 4 * std::size_t{longs} + 2 * (glyph - longs);
    return at + 2 <= hmtx.size() ? S16(hmtx, at) : 0;
}

}  // namespace platform::sfnt
