/*
 * Reads the sfnt tables of a TrueType font, or of one face of a collection, into the parser's
 * members. LoadFromText reads them in an order that later tables rely on. maxp's glyph count
 * bounds loca, glyf and post, head's indexToLocFormat decides how loca reads, and unitsPerEm
 * scales hhea and hmtx to thousandths of the em. Budgets tied to the data size bound the points,
 * components and cmap entries that overlapping or oversized tables could claim.
 */
#include "pdf/fonts/truetype_parser.h"

#include <algorithm>

#include "pdf/base/byte_reader.h"
#include "pdf/fonts/standard_font_data.h"
#include "platform/fonts/sfnt.h"
#include "platform/numeric.h"

namespace pdf {

namespace {

// 16.16 fixed point: 0x00010000 is 1.0 and 0x00028000 is 2.5.
double readFixed(ByteReader &r) { return r.s32() / 65536.0; }

// 2.14: the two top bits are the signed integer part.
double readF2Dot14(ByteReader &r) { return r.s16() / 16384.0; }

// Composite glyph flags.
enum : std::uint16_t {
    kArgsAreWords = 0x0001, kArgsAreXY = 0x0002, kHaveScale = 0x0008, kMoreComponents = 0x0020,
    kHaveXYScale = 0x0040, kHaveTwoByTwo = 0x0080,
};

// Simple glyph point flags.
enum : std::uint8_t { kOnCurve = 1, kXShort = 2, kYShort = 4, kRepeat = 8, kXSame = 16, kYSame = 32 };

void readCoordinates(ByteReader &r, std::vector<TPDFTTPoint> &points, const std::vector<std::uint8_t> &flags,
                     bool yAxis) {
    // Each value is a delta from the previous point. With the short bit it is one unsigned byte,
    // positive when the same bit is set. Without the short bit, the same bit means no change;
    // otherwise a signed 16-bit delta follows. Deltas +5 then -3 give 5, then 2.
    const std::uint8_t shortBit = yAxis ? kYShort : kXShort, sameBit = yAxis ? kYSame : kXSame;
    std::int32_t value = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::uint8_t f = flags[i];
        if (f & shortBit) {
            const int delta = r.u8();
            value += (f & sameBit) ? delta : -delta;
        } else if (!(f & sameBit)) {
            value += r.s16();
        }
        (yAxis ? points[i].y : points[i].x) = value;
    }
}

// budget: points and components the rest of the font may still hold. Glyph data may overlap
// through loca, so the total is bounded by the font size, which no honest font exceeds.
void readGlyph(ByteReader &r, TPDFTTglyfTable &g, std::size_t &budget) {
    // Any contour count below one, zero included, is read as a composite below.
    const int contours = r.s16();
    g.xMin = r.s16();
    g.yMin = r.s16();
    g.xMax = r.s16();
    g.yMax = r.s16();
    if (contours >= 1) {
        g.numberOfContours = contours;
        g.endPtsOfContours.resize(static_cast<std::size_t>(contours));
        for (auto &end : g.endPtsOfContours)
            end = r.u16();
        r.skip(r.u16());  // instructions
        // Contour ends must rise; every point takes at least a byte of flags or coordinates.
        const std::size_t count = static_cast<std::size_t>(g.endPtsOfContours.back()) + 1;
        if (!std::is_sorted(g.endPtsOfContours.begin(), g.endPtsOfContours.end()) || count > r.remaining() ||
            count > budget) {
            // A glyph failing a check becomes an empty record.
            g = {};
            return;
        }
        budget -= count;
        g.flags.reserve(count);
        while (g.flags.size() < count && !r.atEnd()) {
            const std::uint8_t f = r.u8();
            g.flags.push_back(f);
            if (f & kRepeat)
                for (int n = r.u8(); n > 0 && g.flags.size() < count; --n)
                    g.flags.push_back(f);
        }
        // A repeat flag is followed by a count of extra copies, capped at the point count. Flags
        // the data lacks are filled with zero, which reads as off-curve with 16-bit deltas.
        g.flags.resize(count, 0);
        g.points.resize(count);
        // All x coordinates precede all y coordinates in the data, so the two passes run in this
        // order.
        readCoordinates(r, g.points, g.flags, false);
        readCoordinates(r, g.points, g.flags, true);
        return;
    }
    g.numberOfContours = 0;
    // Each component spends one from the budget. Reading stops at a component without the
    // more-components flag, at the end of the data, or when the budget is spent.
    for (std::uint16_t flags = kMoreComponents; (flags & kMoreComponents) && !r.atEnd() && budget > 0; --budget) {
        flags = r.u16();
        TPDFTTComponent c;
        c.flags = flags;
        c.glyphIndex = r.u16();
        // Word arguments are signed; byte arguments are signed as offsets and unsigned as point
        // numbers.
        if (flags & kArgsAreWords) {
            c.argument1 = r.s16();
            c.argument2 = r.s16();
        } else if (flags & kArgsAreXY) {
            c.argument1 = r.s8();
            c.argument2 = r.s8();
        } else {
            c.argument1 = r.u8();
            c.argument2 = r.u8();
        }
        // Without a scale flag, the component keeps TPDFTTComponent's default scale.
        if (flags & kHaveScale) {
            c.xScale = c.yScale = readF2Dot14(r);
        } else if (flags & kHaveXYScale) {
            c.xScale = readF2Dot14(r);
            c.yScale = readF2Dot14(r);
        } else if (flags & kHaveTwoByTwo) {
            c.xScale = readF2Dot14(r);
            c.scale01 = readF2Dot14(r);
            c.scale10 = readF2Dot14(r);
            c.yScale = readF2Dot14(r);
        }
        g.components.push_back(c);
    }
}

constexpr std::size_t kCmapBaseEntries = 0x20000;
constexpr std::size_t kCmapEntriesPerByte = 64;

// budget: codes all subtables together may still map; subtables may be shared or claim huge
// ranges.
void readCmapSubtable(std::string_view subtable, TPDFTTEncodingRecord &e, std::size_t &budget) {
    ByteReader r(subtable);
    // Each code spends one from the shared budget; at zero nothing more is added, and false tells
    // the loops to stop.
    const auto add = [&](std::uint32_t code, std::uint16_t glyph) {
        if (budget == 0)
            return false;
        --budget;
        e.codes.push_back(code);
        e.glyphIds.push_back(glyph);
        return true;
    };
    e.format = r.u16();
    // Format 12: reserved u16, length u32, language u32, then 12-byte groups of start code, end
    // code and start glyph.
    if (e.format == 12) {
        r.u16();
        r.u32();
        e.language = static_cast<std::uint16_t>(r.u32());
        const std::uint32_t groups = r.u32();
        for (std::uint32_t i = 0; i < groups && r.remaining() >= 12; ++i) {
            // The 0x10FFFF cap also keeps code from wrapping at an end of 0xFFFFFFFF; glyph ids
            // are cut to 16 bits.
            const std::uint32_t start = r.u32(), end = r.u32(), glyph = r.u32();
            // Bounded: no font maps more codes than there are Unicode values.
            for (std::uint32_t code = start; code <= end && code <= 0x10FFFF; ++code)
                if (!add(code, static_cast<std::uint16_t>(glyph + (code - start))))
                    return;
        }
        return;
    }
    const std::uint16_t length = r.u16();
    e.language = r.u16();
    if (e.format == 0) {
        for (std::uint32_t code = 0; code < 256; ++code)
            add(code, r.u8());
    } else if (e.format == 4) {
        // The glyph array runs as far as the length says and one entry further, bounded by the
        // bytes there are: some fonts state a length short of their last entry.
        const long arrays = 16 + 8L * (platform::sfnt::U16Fill(subtable, 6) / 2);
        const long stated = std::max<long>(0, (static_cast<long>(length) - arrays) / 2 + 1);
        const long held = std::max<long>(0, static_cast<long>(subtable.size()) - arrays) / 2 + 1;
        platform::sfnt::TCmapFormat4 map;
        platform::sfnt::ReadCmapFormat4Arrays(subtable, static_cast<std::size_t>(std::min(stated, held)), map);
        for (std::size_t s = 0; s < map.SegCount(); ++s) {
            // The code 0xFFFF ends the table; the codes below it in the last segment are real.
            const std::uint32_t last = std::min<std::uint32_t>(map.endCount[s], 0xFFFE);
            for (std::uint32_t code = map.startCount[s]; code <= last; ++code)
                if (!add(code, map.GlyphInSegment(code, s)))
                    return;
        }
    } else if (e.format == 6) {
        // Maps count codes from first on, one 16-bit glyph each, until the data ends.
        const std::uint16_t first = r.u16(), count = r.u16();
        for (std::uint32_t i = 0; i < count && !r.atEnd(); ++i)
            add(first + i, r.u16());
    }
}

// The post table: the font's italic angle and underline, and its glyph names by format (1: the
// standard Macintosh names, 2: indices into those or into names that follow, 2.5: offsets into
// the standard names, 3: none).
void readPost(ByteReader &t, std::size_t glyphCount, TPDFTTpostTable &post) {
    // Glyphs that a format does not name keep an empty name.
    post.glyphNames.assign(glyphCount, {});
    post.format = readFixed(t);
    post.italicAngle = readFixed(t);
    post.underlinePosition = t.s16();
    post.underlineThickness = t.s16();
    post.isFixedPitch = t.u32();
    // Skips the four 32-bit memory fields.
    t.skip(16);
    // The 16.16 value holds 1.0, 2.0, 2.5 and 3.0 exactly, so equality works.
    if (post.format == 1.0) {
        for (std::size_t g = 0; g < glyphCount && g < 258; ++g)
            post.glyphNames[g] = fontdata::kMacGlyphNames[g];
    } else if (post.format == 2.0) {
        const std::size_t count = std::min<std::size_t>(t.u16(), glyphCount);
        std::vector<std::uint16_t> indices(count);
        std::uint16_t largest = 0;
        for (auto &index : indices) {
            index = t.u16();
            largest = std::max(largest, index);
        }
        std::vector<std::string> strings;
        // Only the Pascal strings the largest index needs are read: a largest index of 260 reads
        // three, and index 258 names the first.
        while (largest >= 258 && strings.size() < static_cast<std::size_t>(largest - 257) && !t.atEnd())
            strings.emplace_back(t.take(t.u8()));
        for (std::size_t g = 0; g < count; ++g) {
            if (indices[g] < 258)
                post.glyphNames[g] = fontdata::kMacGlyphNames[indices[g]];
            else if (indices[g] - 258u < strings.size())
                post.glyphNames[g] = strings[indices[g] - 258];
        }
    } else if (post.format == 2.5) {
        const std::size_t count = std::min<std::size_t>(t.u16(), glyphCount);
        for (std::size_t g = 0; g < count; ++g) {
            // A signed offset from the glyph's own index into the standard names; results outside
            // 1 to 257 give no name.
            const long index = static_cast<long>(g) + t.s8();
            if (index >= 1 && index <= 257)
                post.glyphNames[g] = fontdata::kMacGlyphNames[index];
        }
    } else if (post.format == 3.0) {
        post.glyphNames.clear();
    }
}

}  // namespace

std::string TPDFTrueTypeParser::TagToText(std::uint32_t tag) {
    // High byte first, so the text reads as the tag is stored.
    return {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8), static_cast<char>(tag)};
}

void TPDFTrueTypeParser::LoadFromText(std::string_view data, int faceIndex) {
    if (data.empty())
        return;
    ByteReader r(data);
    std::uint32_t version = r.u32();
    // After the tag come the version, the face count and one 32-bit offset per face; the face's
    // table directory is read from its offset.
    if (version == 0x74746366) {  // "ttcf": a collection of faces
        r.u32();
        const std::uint32_t faces = r.u32();
        if (faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= faces)
            return;
        r.skip(4 * static_cast<std::size_t>(faceIndex));
        r.seek(r.u32());
        version = r.u32();
    }
    // Any other version leaves the parser empty.
    if (version != 0x00010000 && version != 0x74727565 && version != 0x74797031)  // 1.0, "true", "typ1"
        return;
    Version = version / 65536.0;
    NumTables = r.u16();
    SearchRange = r.u16();
    EntrySelector = r.u16();
    RangeShift = r.u16();
    // Directory entries are 16 bytes; reading stops when the data runs out before NumTables.
    for (int i = 0; i < NumTables && r.remaining() >= 16; ++i) {
        TPDFTTDirectoryEntry e;
        e.tag = r.u32();
        e.tagText = TagToText(e.tag);
        e.checkSum = r.u32();
        e.offset = r.u32();
        e.length = r.u32();
        Tables.push_back(std::move(e));
    }
    // A table's reader runs from its offset to the end of the data, not just its stated length. An
    // offset past the end gives an empty reader, and FindTable gives the first entry with the tag.
    const auto table = [&](std::string_view tag, ByteReader &t) {
        const int index = FindTable(tag);
        if (index < 0)
            return false;
        const auto &e = Tables[index];
        t = ByteReader(e.offset < data.size() ? data.substr(e.offset) : std::string_view());
        return true;
    };
    ByteReader t(std::string_view{});
    if (table("head", t)) {
        head.version = readFixed(t);
        head.fontRevision = readFixed(t);
        // Skips checkSumAdjustment and magicNumber.
        t.skip(8);
        head.flags = t.u16();
        head.unitsPerEm = t.u16();
        // A font without an em size would divide by zero; it gets the usual TrueType em.
        if (head.unitsPerEm == 0)
            head.unitsPerEm = 2048;
        // created and modified are 64-bit; only their low halves are kept.
        t.u32();
        head.created = t.u32();
        t.u32();
        head.modified = t.u32();
        head.xMin = t.s16();
        head.yMin = t.s16();
        head.xMax = t.s16();
        head.yMax = t.s16();
        head.macStyle = t.u16();
        t.skip(4);
        head.indexToLocFormat = t.s16();
        head.glyphDataFormat = t.s16();
    }
    if (table("maxp", t)) {
        maxp.version = readFixed(t);
        maxp.numGlyphs = t.u16();
    }
    // Every glyph takes at least two bytes of hmtx (and of loca): a small file claiming 65535
    // glyphs gets no more records than it could hold, rather than megabytes of empty ones.
    const std::size_t glyphCount = std::min<std::size_t>(maxp.numGlyphs, data.size() / 2);
    // loca holds one offset more than there are glyphs. Short offsets are stored halved, and an
    // unknown format leaves every offset 0, so every glyph reads as empty. Under the cap above, a
    // 4000-byte file claiming 65535 glyphs gets 2000 records.
    if (table("loca", t)) {
        Loca.resize(glyphCount + 1);
        for (auto &offset : Loca)
            offset = head.indexToLocFormat == 0 ? 2u * t.u16() : head.indexToLocFormat == 1 ? t.u32() : 0;
    }
    Glyphs.resize(glyphCount);
    // Without both loca and glyf every glyph stays empty; the budget, the data size, is shared by
    // all glyphs.
    if (!Loca.empty() && table("glyf", t)) {
        const std::uint32_t glyf = Tables[FindTable("glyf")].offset;
        std::size_t budget = data.size();
        for (std::size_t i = 0; i < glyphCount; ++i) {
            // A glyph whose next offset is not above its own, or that starts past the data, is
            // skipped; the slice stops at the end of the data.
            if (Loca[i + 1] <= Loca[i] || static_cast<std::uint64_t>(glyf) + Loca[i] >= data.size())
                continue;
            const std::size_t start = glyf + Loca[i];
            ByteReader g(data.substr(start, std::min<std::size_t>(Loca[i + 1] - Loca[i], data.size() - start)));
            readGlyph(g, Glyphs[i], budget);
        }
    }
    if (table("post", t))
        readPost(t, glyphCount, post);
    if (table("cmap", t)) {
        const std::uint32_t cmapAt = Tables[FindTable("cmap")].offset;
        cmap.version = t.u16();
        cmap.numTables = t.u16();
        // Entries are bounded by the bytes the subtables stand in (two planes plus 64 codes a byte,
        // far above real fonts): a few hundred bytes of overlapping ranges must not map millions.
        std::size_t budget = std::min<std::size_t>(4 * 0x110000, kCmapBaseEntries + kCmapEntriesPerByte * t.size());
        // With the budget above, a 1000-byte cmap reader allows 0x20000 + 64000 = 195072 entries.
        // A subtable starting past the data is left unread, but its record is kept.
        for (int i = 0; i < cmap.numTables && t.remaining() >= 8; ++i) {
            TPDFTTEncodingRecord e;
            e.platformID = t.u16();
            e.encodingID = t.u16();
            e.offset = t.u32();
            if (static_cast<std::uint64_t>(cmapAt) + e.offset < data.size()) {
                readCmapSubtable(data.substr(cmapAt + e.offset), e, budget);
            }
            cmap.records.push_back(std::move(e));
        }
        // With a cmap table, the name list always holds glyphCount entries, even after a format 3
        // post cleared it.
        post.glyphNames.resize(glyphCount);
    }
    const int em = head.unitsPerEm;
    // Read only at version 1.0. Metrics become thousandths of the em, truncated: an ascender of
    // 1854 at 2048 units gives 905.
    if (table("hhea", t) && readFixed(t) == 1.0) {
        for (std::int32_t *v : {&hhea.ascender, &hhea.descender, &hhea.lineGap})
            *v = t.s16() * 1000 / em;
        hhea.advanceWidthMax = t.u16() * 1000 / em;
        for (std::int32_t *v : {&hhea.minLeftSideBearing, &hhea.minRightSideBearing, &hhea.xMaxExtent})
            *v = t.s16() * 1000 / em;
        hhea.caretSlopeRise = t.s16();
        hhea.caretSlopeRun = t.s16();
        hhea.caretOffset = t.s16();
        // Skips four reserved fields and metricDataFormat.
        t.skip(10);
        hhea.numberOfHMetrics = t.u16();
    }
    if (hhea.numberOfHMetrics > 0 && table("hmtx", t)) {
        const platform::sfnt::THorizontalMetrics metrics{t.rest(), static_cast<unsigned>(hhea.numberOfHMetrics)};
        hmtx.advanceWidths.resize(static_cast<std::size_t>(hhea.numberOfHMetrics));
        for (unsigned i = 0; i < hmtx.advanceWidths.size(); ++i) {
            // Rounded: 1366 of 2048 units is Arial's 667, not 666.
            hmtx.advanceWidths[i] =
                static_cast<std::uint16_t>(std::min(platform::RoundToInt(metrics.StoredAdvance(i) * 1000.0 / em), 65535));
        }
    }
}

int TPDFTrueTypeParser::FindTable(std::string_view tag) const {
    for (std::size_t i = 0; i < Tables.size(); ++i)
        if (Tables[i].tagText == tag)
            return static_cast<int>(i);
    return -1;
}

void TPDFTrueTypeParser::GetHeader(TPDFTTHeader &header) const {
    header.numGlyphs = maxp.numGlyphs;
    header.head = head;
}

void TPDFTrueTypeParser::GetGlyph(int index, TPDFTTglyfTable &glyph) const {
    const TPDFTTglyfTable *found = Glyph(index);
    // An index outside the font copies an empty glyph.
    glyph = found ? *found : TPDFTTglyfTable{};
}

const TPDFTTglyfTable *TPDFTrueTypeParser::Glyph(int index) const {
    return index >= 0 && index < GetGlyphCount() ? &Glyphs[index] : nullptr;
}

// Searched from the end, so the last record with the platform and encoding wins.
int TPDFTrueTypeParser::FindCmap(int platformID, int encodingID) const {
    for (int i = static_cast<int>(cmap.records.size()) - 1; i >= 0; --i)
        if (cmap.records[i].platformID == platformID && cmap.records[i].encodingID == encodingID)
            return i;
    return -1;
}

void TPDFTrueTypeParser::GetCmap(int index, TPDFTTEncodingRecord &record) const {
    record = index >= 0 && static_cast<std::size_t>(index) < cmap.records.size() ? cmap.records[index] : TPDFTTEncodingRecord{};
}

int TPDFTrueTypeParser::IndexOfGlyphName(std::string_view name) const {
    // The last glyph with the name wins; -1 when none has it.
    for (int i = GetGlyphNameCount() - 1; i >= 0; --i)
        if (post.glyphNames[i] == name)
            return i;
    return -1;
}

int TPDFTrueTypeParser::GetAdvanceWidth(int glyphIndex) const {
    const auto &widths = hmtx.advanceWidths;
    // Without hmtx every glyph is 750 thousandths wide.
    if (widths.empty())
        return 750;
    // A negative index, or one past the stored advances, takes the last advance, which glyphs past
    // numberOfHMetrics share.
    return glyphIndex >= 0 && static_cast<std::size_t>(glyphIndex) < widths.size() ? widths[glyphIndex] : widths.back();
}

}  // namespace pdf
