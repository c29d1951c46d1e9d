/*
 * Builds a small TrueType font from an installed one, holding only the glyphs that a list of
 * character codes reaches, with one-byte (code page 1252) access. MakeAnsiFontSubset finds the
 * font and hands the codes to TAnsiFontSubset::MakeSubset. MakeSubset keeps the glyphs those codes
 * reach and renumbers them from 3, after two empty glyphs and a space glyph. It then writes glyf,
 * loca, hmtx and cmap, trimmed copies of head, hhea, maxp and post, and a fixed name table. The
 * one newNumber table drives the component fix-ups, the character maps and the metrics alike.
 */
#include "pdf/writer/ansi_font_subset.h"

#include <algorithm>
#include <array>

#include "platform/cp1252.h"
#include "platform/fonts/sfnt.h"
#include "pdf/writer/truetype_glyphs.h"
#include "pdf/writer/ttf_data.h"

namespace pdfwriter {

namespace sfnt = platform::sfnt;
using sfnt::AppendU16;
using sfnt::AppendU32;
using sfnt::U16;

namespace {

// 34 is the double quote that MakeSubset adds to short code lists; 160 is the no-break space,
// which is drawn with the space glyph.
constexpr std::uint16_t kSpace = 32, kQuote = 34, kNoBreakSpace = 160;
// New glyph numbers: 0 and 1 empty, 2 the space, the written glyphs from 3.
constexpr unsigned kFirstWritten = 3, kSpaceGlyph = 2;

// The fixed names of every one-byte subset font: (platform, encoding, language, name ID, text).
struct TNameRecord {
    std::uint16_t platform, encoding, language, nameId;
    std::string_view text;
};
// The trailing zero bytes make 31 bytes in all, so the Macintosh unique name is longer than its
// Windows twin, which is written without them.
constexpr std::string_view kUniqueName("Brindoll: Arial\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 31);
// There are ten records, sorted by platform and then by name ID: five Macintosh Roman (1,0,0) and
// five Windows Unicode US English (3,1,1033), each with name IDs 1, 2, 3, 4 and 6.
constexpr TNameRecord kNames[] = {
    {1, 0, 0, 1, "Arial"},    {1, 0, 0, 2, "Regular"},          {1, 0, 0, 3, kUniqueName},
    {1, 0, 0, 4, "Arial"},    {1, 0, 0, 6, "ArialMT"},          {3, 1, 1033, 1, "Arial"},
    {3, 1, 1033, 2, "Regular"}, {3, 1, 1033, 3, "Brindoll: Arial"}, {3, 1, 1033, 4, "Arial"},
    {3, 1, 1033, 6, "ArialMT"},
};

std::string NameTable() {
    // Strings in the order of the original layout: the Macintosh ones, then their UTF-16 twins.
    std::string storage;
    std::array<std::size_t, std::size(kNames)> offsets{}, lengths{};
    // The records keep the order 0 to 9, but in the storage each platform's unique name (ID 3)
    // comes after its IDs 4 and 6.
    constexpr int kStorageOrder[] = {0, 1, 3, 4, 2, 5, 6, 8, 9, 7};
    for (const int i : kStorageOrder) {
        offsets[static_cast<std::size_t>(i)] = storage.size();
        for (const char c : kNames[i].text) {
            // Windows strings are UTF-16 big-endian, so a zero byte goes before each byte; this
            // holds for ASCII text only.
            if (kNames[i].platform == 3)
                storage.push_back('\0');
            storage.push_back(c);
        }
        lengths[static_cast<std::size_t>(i)] = storage.size() - offsets[static_cast<std::size_t>(i)];
    }
    storage.push_back('\0');
    std::string out;
    AppendU16(out, 0);
    AppendU16(out, static_cast<std::uint32_t>(std::size(kNames)));
    // The header holds format 0, ten records, and the storage offset: 6 header bytes plus 12 per
    // record, which is 126 here.
    AppendU16(out, static_cast<std::uint32_t>(6 + 12 * std::size(kNames)));
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        for (const std::uint16_t v : {kNames[i].platform, kNames[i].encoding, kNames[i].language, kNames[i].nameId})
            AppendU16(out, v);
        AppendU16(out, static_cast<std::uint32_t>(lengths[i]));
        AppendU16(out, static_cast<std::uint32_t>(offsets[i]));
    }
    return out + storage;
}

// One character of the new font: its key in the format 4 map and its new glyph.
struct TMapped {
    std::uint16_t key;
    std::uint16_t glyph;
};

// After sorting, keys whose glyphs also go up by one share a segment. Keys 65, 66 and 67 on glyphs
// 3, 4 and 5 give delta 3 - 65, stored as 65474; glyph 4 minus that delta is 66 again, so key 66
// joins the segment.
std::string Format4(std::vector<TMapped> mapped) {
    std::sort(mapped.begin(), mapped.end(), [](const TMapped &a, const TMapped &b) { return a.key < b.key; });
    std::vector<std::uint16_t> starts, ends, deltas;
    for (const auto &m : mapped) {
        if (!starts.empty() && m.key == ends.back() + 1 &&
            static_cast<std::uint16_t>(m.glyph - deltas.back()) == ends.back() + 1) {
            ends.back() = m.key;
            continue;
        }
        if (!starts.empty() && m.key <= ends.back())
            continue;  // the same key twice keeps the first glyph
        starts.push_back(m.key);
        ends.push_back(m.key);
        deltas.push_back(static_cast<std::uint16_t>(m.glyph - m.key));
    }
    // The closing 0xFFFF segment with delta 1 wraps to glyph 0, modulo 65536.
    starts.push_back(0xFFFF);
    ends.push_back(0xFFFF);
    deltas.push_back(1);
    const auto segments = static_cast<unsigned>(starts.size());
    std::string out;
    AppendU16(out, 4);
    // The length is 14 header bytes, 2 pad bytes and four arrays of two bytes per segment; then
    // language 0 and segCountX2.
    AppendU16(out, 16 + 8 * segments);
    AppendU16(out, 0);
    AppendU16(out, 2 * segments);
    const sfnt::TSearchFields search = sfnt::SearchFields(segments, 2);
    AppendU16(out, search.searchRange);
    AppendU16(out, search.entrySelector);
    AppendU16(out, search.rangeShift);
    for (const auto v : ends)
        AppendU16(out, v);
    AppendU16(out, 0);
    for (const auto v : starts)
        AppendU16(out, v);
    for (const auto v : deltas)
        AppendU16(out, v);
    // Every idRangeOffset is 0, so each glyph is the key plus its delta, and no glyph array is
    // needed.
    for (unsigned i = 0; i < segments; ++i)
        AppendU16(out, 0);
    return out;
}

// The cmap table of two subtables: (1,0) of one byte per code (format 0, 262 bytes), then (3,0)
// for a symbol font or (3,1) in format 4.
std::string CmapTable(bool symbol, const std::array<std::uint8_t, 256> &byCode, std::vector<TMapped> mapped) {
    // Version 0 with two encoding records. The (1,0) subtable starts at 20 (a 4-byte header and
    // two 8-byte records); the Windows one starts at 282, right after the 262-byte format 0
    // subtable.
    std::string out;
    AppendU16(out, 0);
    AppendU16(out, 2);
    AppendU16(out, 1);
    AppendU16(out, 0);
    AppendU32(out, 20);
    AppendU16(out, 3);
    AppendU16(out, symbol ? 0 : 1);
    AppendU32(out, 282);
    AppendU16(out, 0);
    AppendU16(out, 262);
    AppendU16(out, 0);
    out.append(reinterpret_cast<const char *>(byCode.data()), byCode.size());
    out += Format4(std::move(mapped));
    return out;
}

}  // namespace

std::uint16_t AnsiToUnicode(std::uint8_t code) {
    return static_cast<std::uint16_t>(platform::cp1252::toCodePoint(code));
}

// Bytes below 0x80, and from 0xA0 to 0xFF, equal their Unicode code. For 0x80 to 0x9F the function
// searches the table, so U+20AC gives 0x80. A code with no byte gives 0.
std::uint8_t UnicodeToAnsi(std::uint16_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<std::uint8_t>(code);
    for (unsigned b = 0x80; b < 0xA0; ++b)
        if (platform::cp1252::toCodePoint(static_cast<unsigned char>(b)) == code)
            return static_cast<std::uint8_t>(b);
    return 0;
}

TAnsiFontSubset::TAnsiFontSubset(std::shared_ptr<const platform::TFontData> font) : font_(std::move(font)) {
    if (!font_)
        RaiseFontError(1);
}

std::string TAnsiFontSubset::MakeSubset(std::vector<std::uint16_t> codes) const {
    const platform::TFontData &font = *font_;
    const std::string_view cmapTable = RequiredFontTable(font, "cmap", 0);
    const std::string_view head = RequiredFontTable(font, "head", 54), hhea = RequiredFontTable(font, "hhea", 36);
    const std::string_view maxp = RequiredFontTable(font, "maxp", 6), hmtx = RequiredFontTable(font, "hmtx", 0);
    const std::string_view post = RequiredFontTable(font, "post", 16);
    RequiredFontTable(font, "name", 0);
    const unsigned numGlyphs = U16(maxp, 4);
    // Offset 50 of head is indexToLocFormat; a nonzero value means the source loca holds 32-bit
    // offsets.
    const TTrueTypeGlyphs glyphs(RequiredFontTable(font, "loca", 0), RequiredFontTable(font, "glyf", 0), numGlyphs, U16(head, 50) != 0);
    const sfnt::THorizontalMetrics metrics{hmtx, U16(hhea, 34)};
    sfnt::TCmapFormat4 cmap;
    sfnt::ReadCmapFormat4(cmapTable, cmap);

    // A symbol font's (3,0) map holds the one-byte codes at U+F000 and up; the new font keeps that
    // key so that readers find the glyphs through either map.
    auto key = [&](std::uint16_t code) -> std::uint16_t {
        if (cmap.Symbol()) {
            // A code below 256 is its own byte; any other code goes through UnicodeToAnsi, so
            // U+2022 looks up 0xF095. When there is no hit at U+F0xx, the code is its own key.
            const std::uint16_t symbol = 0xF000 | (code < 0x100 ? code : UnicodeToAnsi(code));
            if (cmap.Holds(symbol))
                return symbol;
        }
        return code;
    };

    // Codes the source map lacks are dropped first, so the quote rules below count only codes the
    // font can show.
    codes.erase(std::remove_if(codes.begin(), codes.end(), [&](std::uint16_t c) { return !cmap.Holds(key(c)); }),
                codes.end());
    // A single code gets the double quote beside it, placed first when the code is 34 or more. A
    // pair whose second code is the no-break space gets the quote between them. The second filter
    // drops the quote again if the font lacks it.
    if (codes.size() == 1)
        codes.insert(codes.front() >= kQuote ? codes.begin() : codes.end(), kQuote);
    else if (codes.size() == 2 && codes[1] == kNoBreakSpace)
        codes.insert(codes.begin() + 1, kQuote);
    codes.erase(std::remove_if(codes.begin(), codes.end(), [&](std::uint16_t c) { return !cmap.Holds(key(c)); }),
                codes.end());

    std::vector<bool> retained(numGlyphs, false);
    bool noBreakSpace = false;
    // Codes up to 32 and the no-break space retain no glyph of their own, because they use the
    // space glyph.
    for (const auto code : codes) {
        if (code == kNoBreakSpace)
            noBreakSpace = true;
        else if (const unsigned glyph = cmap.Glyph(key(code)); code > kSpace && glyph < numGlyphs)
            retained[glyph] = true;
    }
    glyphs.RetainComponents(retained);

    // New numbers of the written glyphs: retained ones with an outline, in source order.
    std::vector<std::uint16_t> newNumber(numGlyphs, 0);
    std::vector<unsigned> written;
    for (unsigned g = 0; g < numGlyphs; ++g)
        if (retained[g] && !glyphs.Data(g).empty()) {
            newNumber[g] = static_cast<std::uint16_t>(kFirstWritten + written.size());
            written.push_back(g);
        }
    if (kFirstWritten + written.size() > 0xFFFF)
        RaiseFontError(0);
    const auto total = static_cast<unsigned>(kFirstWritten + written.size());

    // glyf and loca; composite glyphs name their components by the new numbers.
    std::string glyf;
    std::vector<std::size_t> ends;
    for (const unsigned g : written) {
        const std::size_t at = glyf.size();
        const std::string_view data = glyphs.Data(g);
        glyf += data;
        for (const std::size_t field : TTrueTypeGlyphs::ComponentIndexOffsets(data)) {
            const unsigned component = U16(data, field);
            // A component with no new number, or one that lies past the source's glyphs, points at
            // empty glyph 0.
            sfnt::SetU16(glyf, at + field, component < numGlyphs ? newNumber[component] : 0);
        }
        // Each glyph is padded to an even length, so that short loca offsets, which are stored
        // halved, stay exact.
        glyf.resize((glyf.size() + 1) & ~std::size_t{1}, '\0');
        ends.push_back(glyf.size());
    }
    // Short loca reaches 0xFFFF * 2 = 0x1FFFE bytes; a longer glyf needs 32-bit offsets, and
    // head's field 50 is set to match.
    const bool longLoca = glyf.size() > 0x1FFFE;
    std::string loca;
    auto appendOffset = [&](std::size_t offset) {
        if (longLoca)
            AppendU32(loca, static_cast<std::uint32_t>(offset));
        else
            AppendU16(loca, static_cast<std::uint32_t>(offset / 2));
    };
    // Four zero offsets mean that glyphs 0, 1 and 2 are empty and the first written glyph starts
    // at 0. Glyphs of 40 and 58 bytes give 0, 0, 0, 0, 40, 98.
    for (unsigned i = 0; i < kFirstWritten + 1; ++i)
        appendOffset(0);
    for (const std::size_t end : ends)
        appendOffset(end);

    // Character maps: (1,0) by the one-byte code, (3,1) or (3,0) by the source's key.
    std::array<std::uint8_t, 256> byCode{};
    std::vector<TMapped> mapped;
    // Byte-map entries left at 0 point at glyph 0.
    byCode[kSpace] = kSpaceGlyph;
    mapped.push_back({key(kSpace), kSpaceGlyph});
    if (noBreakSpace) {
        byCode[kNoBreakSpace] = kSpaceGlyph;
        mapped.push_back({key(kNoBreakSpace), kSpaceGlyph});
    }
    for (const auto code : codes) {
        const unsigned glyph = cmap.Glyph(key(code));
        const std::uint8_t ansi = code < 0x100 ? static_cast<std::uint8_t>(code) : UnicodeToAnsi(code);
        // Skipped here: codes up to 32 and the no-break space (already mapped), codes with no
        // byte, and glyphs that have no new number.
        if (code <= kSpace || code == kNoBreakSpace || ansi == 0 || glyph >= numGlyphs || newNumber[glyph] == 0)
            continue;
        // The one-byte map holds glyph numbers below 256 only; later glyphs are found through
        // the Windows map.
        if (newNumber[glyph] < 256)
            byCode[ansi] = static_cast<std::uint8_t>(newNumber[glyph]);
        mapped.push_back({key(code), newNumber[glyph]});
    }
    std::string cmapOut = CmapTable(cmap.Symbol(), byCode, std::move(mapped));

    // Metrics: glyphs 0 and 1 without, the space glyph its own, every written glyph its source's.
    std::string hmtxOut;
    // Glyphs 0 and 1 get advance 0 and bearing 0. Every glyph has a full pair, because
    // numberOfHMetrics is set to the total.
    for (int i = 0; i < 2; ++i)
        AppendU32(hmtxOut, 0);
    const unsigned spaceGlyph = cmap.Glyph(key(kSpace));
    AppendU16(hmtxOut, metrics.Advance(spaceGlyph));
    AppendU16(hmtxOut, static_cast<std::uint16_t>(metrics.SideBearing(spaceGlyph)));
    for (const unsigned g : written) {
        AppendU16(hmtxOut, metrics.Advance(g));
        AppendU16(hmtxOut, static_cast<std::uint16_t>(metrics.SideBearing(g)));
    }

    // These are fixed-length copies of the source headers; then the loca format, the metric count
    // and the glyph count are set for the new font.
    std::string headOut(head.substr(0, 54)), hheaOut(hhea.substr(0, 36)), maxpOut(maxp.substr(0, 32));
    sfnt::SetU16(headOut, 50, longLoca ? 1 : 0);
    sfnt::SetU16(hheaOut, 34, total);
    sfnt::SetU16(maxpOut, 4, total);
    // post version 3.0: no glyph names, so nothing to keep consistent with the glyph count.
    std::string postOut(post.substr(0, 16));
    // The 16 zero bytes complete the 32-byte post header, so its memory fields are 0.
    sfnt::SetU32(postOut, 0, 0x00030000);
    postOut.append(16, '\0');

    // Tables are pushed in tag order; cvt, fpgm and prep are copied unchanged when the source has
    // them.
    std::vector<sfnt::TTable> tables;
    tables.push_back({"cmap", std::move(cmapOut)});
    for (const char *tag : {"cvt ", "fpgm"})
        if (const auto table = font.Table(tag))
            tables.push_back({tag, std::string(*table)});
    tables.push_back({"glyf", std::move(glyf)});
    tables.push_back({"head", std::move(headOut)});
    tables.push_back({"hhea", std::move(hheaOut)});
    tables.push_back({"hmtx", std::move(hmtxOut)});
    tables.push_back({"loca", std::move(loca)});
    tables.push_back({"maxp", std::move(maxpOut)});
    tables.push_back({"name", NameTable()});
    tables.push_back({"post", std::move(postOut)});
    if (const auto prep = font.Table("prep"))
        tables.push_back({"prep", std::string(*prep)});
    return sfnt::AssembleFont(std::move(tables));
}

std::string MakeAnsiFontSubset(const std::string &faceName, std::uint8_t style, std::vector<std::uint16_t> codes) {
    if (codes.empty())
        return {};
    // Bits 1 and 2 of style become Installed's two flags; a face that is not found raises font
    // error 1.
    const auto font = platform::TFontData::Installed(faceName, style & 1, style & 2);
    if (!font)
        RaiseFontError(1);
    // The upper-casing is ASCII only: this face name, in any letter case, is returned whole
    // without subsetting.
    std::string upper = faceName;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    if (upper == "MARLETT")
        return font->Bytes();
    return TAnsiFontSubset(font).MakeSubset(std::move(codes));
}

}  // namespace pdfwriter
