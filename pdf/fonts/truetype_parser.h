#pragma once

// The tables of a TrueType font held in memory, as plain records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

struct TPDFTTDirectoryEntry {
    std::uint32_t tag = 0;
    std::string tagText;
    std::uint32_t checkSum = 0, offset = 0, length = 0;
};

struct TPDFTTPoint {
    std::int32_t x = 0, y = 0;
};

struct TPDFTTComponent {
    std::uint32_t flags = 0, glyphIndex = 0;
    std::int32_t argument1 = 0, argument2 = 0;
    double xScale = 1, yScale = 1, scale01 = 0, scale10 = 0;
};

struct TPDFTTglyfTable {
    std::int32_t numberOfContours = 0;  // 0 for an empty or a composite glyph
    std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::vector<std::uint16_t> endPtsOfContours;
    std::vector<TPDFTTPoint> points;   // absolute font units
    std::vector<std::uint8_t> flags;   // one per point; bit 0 = on the curve
    std::vector<TPDFTTComponent> components;
};

struct TPDFTTmaxpTable {
    double version = 0;
    std::int32_t numGlyphs = 0;
};

struct TPDFTTheadTable {
    double version = 0, fontRevision = 0;
    std::uint16_t flags = 0, unitsPerEm = 2048;
    std::uint32_t created = 0, modified = 0;  // low halves of the 64-bit dates
    std::int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint16_t macStyle = 0;
    std::int32_t indexToLocFormat = 0, glyphDataFormat = 0;
};

// numGlyphs followed by the head values.
struct TPDFTTHeader {
    std::int32_t numGlyphs = 0;
    TPDFTTheadTable head;
};

struct TPDFTTpostTable {
    double format = 0, italicAngle = 0;
    std::int32_t underlinePosition = 0, underlineThickness = 0;
    std::uint32_t isFixedPitch = 0;
    std::vector<std::string> glyphNames;  // one per glyph, empty where the table names none
};

struct TPDFTTEncodingRecord {
    std::uint16_t platformID = 0, encodingID = 0;
    std::uint32_t offset = 0;
    std::uint16_t language = 0, format = 0;
    std::vector<std::uint32_t> codes;      // character codes (above 0xFFFF only from format 12)
    std::vector<std::uint16_t> glyphIds;   // parallel to codes
};

struct TPDFTTcmapTable {
    std::uint16_t version = 0, numTables = 0;
    std::vector<TPDFTTEncodingRecord> records;
};

// Metrics in thousandths of the em, except the caret values and the metric count.
struct TPDFTThheaTable {
    std::int32_t ascender = 0, descender = 0, lineGap = 0, advanceWidthMax = 0, minLeftSideBearing = 0,
                 minRightSideBearing = 0, xMaxExtent = 0;
    std::int32_t caretSlopeRise = 0, caretSlopeRun = 0, caretOffset = 0, numberOfHMetrics = 0;
};

struct TPDFTThmtxTable {
    std::vector<std::uint16_t> advanceWidths;  // thousandths of the em
};

class TPDFTrueTypeParser {
public:
    // Reads a font (sfnt version 1.0, "true" or "typ1"; from a collection, the face of that index).
    void LoadFromText(std::string_view data, int faceIndex = 0);
    // Index of the first directory entry with the tag, -1 when none.
    int FindTable(std::string_view tag) const;
    static std::string TagToText(std::uint32_t tag);
    void GetHeader(TPDFTTHeader &header) const;
    int GetGlyphCount() const { return static_cast<int>(Glyphs.size()); }
    // A copy of the glyph; an empty glyph outside the range.
    void GetGlyph(int index, TPDFTTglyfTable &glyph) const;
    // The glyph record itself, nullptr outside the range.
    const TPDFTTglyfTable *Glyph(int index) const;
    // Index of the last encoding record of the platform and encoding, -1 when none.
    int FindCmap(int platformID, int encodingID) const;
    void GetCmap(int index, TPDFTTEncodingRecord &record) const;
    int GetGlyphNameCount() const { return static_cast<int>(post.glyphNames.size()); }
    // The last glyph with the post name, -1 when none.
    int IndexOfGlyphName(std::string_view name) const;
    // Advance in thousandths of the em; the last width past the table, 750 without one.
    int GetAdvanceWidth(int glyphIndex) const;

    double Version = 0;
    std::uint16_t NumTables = 0, SearchRange = 0, EntrySelector = 0, RangeShift = 0;
    std::vector<TPDFTTDirectoryEntry> Tables;
    TPDFTTmaxpTable maxp;
    TPDFTTheadTable head;
    std::vector<std::uint32_t> Loca;
    std::vector<TPDFTTglyfTable> Glyphs;
    TPDFTTpostTable post;
    TPDFTTcmapTable cmap;
    TPDFTThheaTable hhea;
    TPDFTThmtxTable hmtx;
};

}  // namespace pdf
