/*
 * Checks TPDFTrueTypeParser and AppendTrueTypeGlyph against fonts assembled byte by byte with the
 * test builder. The cases cover flag repeats and point deltas, composite arguments, format 4
 * character maps, post names, advances scaled to thousandths of the em, and outlines drawn onto an
 * OutlineCanvas. Two tests feed headers that claim more than the bytes hold and require the
 * parser's output to stay bounded by the font's size. The last test reads installed DejaVu and
 * Liberation fonts with both the parser and the platform sfnt reader. It requires the same glyph
 * for every (3,1) code and the same rounded advance for every glyph.
 */
#include "pdf/fonts/truetype_parser.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/truetype_builder.h"
#include "pdf/fonts/truetype_outline.h"
#include "platform/fonts/sfnt.h"
#include "platform/numeric.h"
#include "support/test_support.h"

namespace pdf {
namespace {

using fonttest::buildFont;
using fonttest::compositeGlyph;
using fonttest::FontParts;
using fonttest::put16;
using fonttest::put32;
using fonttest::simpleGlyph;

TEST(TrueTypeParser, RepeatedFlagsGiveOnePerPoint) {
    FontParts parts;
    // Flag 0x09 (on curve, repeat) three more times; x as 16-bit deltas 10 each, y the same.
    std::string data = std::string("\x09\x03", 2);
    for (int i = 0; i < 8; ++i)
        put16(data, 10);
    parts.glyphs = {simpleGlyph({3}, data)};
    TPDFTrueTypeParser parser;
    parser.LoadFromText(buildFont(parts));
    TPDFTTglyfTable glyph;
    parser.GetGlyph(0, glyph);
    ASSERT_EQ(glyph.points.size(), 4u);
    EXPECT_EQ(glyph.flags, (std::vector<std::uint8_t>(4, 0x09)));
    // Each point adds its delta to the last, so x runs 10, 20, 30, 40.
    EXPECT_EQ(glyph.points[3].x, 40);
    // The font has one glyph, so glyph 7 comes back with no points.
    parser.GetGlyph(7, glyph);
    EXPECT_TRUE(glyph.points.empty());
}

TEST(TrueTypeParser, CompositeArguments) {
    FontParts parts;
    std::string components;
    put16(components, 0x0002 | 0x0008 | 0x0020);  // x/y values, one scale, more
    put16(components, 0);
    // Without the words flag the arguments are bytes; as x/y values they are signed, so FB is read
    // as -5 below.
    components += "\xFB\x05";
    put16(components, 0x2000);  // 0.5
    put16(components, 0x0000);  // point numbers
    put16(components, 0);
    // Flags 0 make the same bytes unsigned point numbers, 251 and 5.
    components += "\xFB\x05";
    // Glyph 0 is a one-point contour that both components name.
    parts.glyphs = {simpleGlyph({0}, std::string("\x37\x00\x00", 3)), compositeGlyph(components)};
    TPDFTrueTypeParser parser;
    parser.LoadFromText(buildFont(parts));
    TPDFTTglyfTable glyph;
    parser.GetGlyph(1, glyph);
    ASSERT_EQ(glyph.components.size(), 2u);
    EXPECT_EQ(glyph.numberOfContours, 0);
    EXPECT_EQ(glyph.components[0].argument1, -5);
    EXPECT_EQ(glyph.components[0].argument2, 5);
    EXPECT_EQ(glyph.components[0].xScale, 0.5);
    EXPECT_EQ(glyph.components[0].scale01, 0);
    EXPECT_EQ(glyph.components[1].argument1, 251);
    EXPECT_EQ(glyph.components[1].argument2, 5);
}

TEST(TrueTypeParser, CharacterMapFormat4) {
    std::string sub;
    const int segments = 3;
    put16(sub, 4);
    // Three segments plus one glyph-array word, hence the extra 2 bytes of length.
    put16(sub, 16 + 8 * segments + 2);
    put16(sub, 0);
    put16(sub, segments * 2);
    put16(sub, 0);
    put16(sub, 0);
    put16(sub, 0);
    for (int end : {32, 0x41, 0xFFFF}) put16(sub, end);
    put16(sub, 0);
    for (int start : {32, 0x41, 0xF020}) put16(sub, start);
    // Traces: 32 + (-29) = 3. For 0x41, range offset 4, counted from its own idRangeOffset word,
    // skips the third such word and lands on the glyph array's single 0. For 0xF021, 0xF021 -
    // 0xF020 + 5 = 6.
    for (int delta : {-29, 0, -0xF020 + 5}) put16(sub, delta);
    for (int range : {0, 4, 0}) put16(sub, range);
    put16(sub, 0);  // glyph array: code 0x41 finds 0
    std::string cmap;
    put16(cmap, 0);
    put16(cmap, 1);
    put16(cmap, 3);
    put16(cmap, 0);
    put32(cmap, 12);
    FontParts parts;
    parts.extra = {{"cmap", cmap + sub}};
    TPDFTrueTypeParser parser;
    parser.LoadFromText(buildFont(parts));
    // The one record is platform 3, encoding 0, so a (3,1) lookup finds nothing.
    ASSERT_EQ(parser.FindCmap(3, 0), 0);
    EXPECT_EQ(parser.FindCmap(3, 1), -1);
    TPDFTTEncodingRecord record;
    parser.GetCmap(0, record);
    const auto glyphOf = [&](std::uint32_t code) {
        for (std::size_t i = 0; i < record.codes.size(); ++i)
            if (record.codes[i] == code)
                return static_cast<int>(record.glyphIds[i]);
        return -1;
    };
    EXPECT_EQ(glyphOf(32), 3);
    EXPECT_EQ(glyphOf(0x41), 0);
    // A segment that ends at 0xFFFF still maps the codes below it.
    EXPECT_EQ(glyphOf(0xF021), 6);
    // 0xFFFF itself gets no entry, even though the last segment's delta would map it.
    EXPECT_EQ(glyphOf(0xFFFF), -1);
}

TEST(TrueTypeParser, CharacterMapEntriesBoundedByItsBytes) {
    // One segment mapping every 16-bit code, named by 80 encoding records: a few hundred bytes.
    std::string sub;
    put16(sub, 4);
    put16(sub, 16 + 8 * 2);
    put16(sub, 0);
    put16(sub, 4);
    put16(sub, 0);
    put16(sub, 0);
    put16(sub, 0);
    // The first segment maps 0 to 0xFFFE with delta 1, so 65535 codes each map to code + 1; the
    // second is the closing 0xFFFF segment.
    for (int end : {0xFFFE, 0xFFFF}) put16(sub, end);
    put16(sub, 0);
    for (int start : {0, 0xFFFF}) put16(sub, start);
    for (int delta : {1, 1}) put16(sub, delta);
    for (int range : {0, 0}) put16(sub, range);
    const int records = 80;
    std::string cmap;
    put16(cmap, 0);
    put16(cmap, records);
    for (int i = 0; i < records; ++i) {
        put16(cmap, 3);
        put16(cmap, i == 0 ? 1 : 10);
        // Every record points at the same subtable, placed right after the 4-byte header and the
        // 8-byte records.
        put32(cmap, 4 + 8 * records);
    }
    FontParts parts;
    parts.extra = {{"cmap", cmap + sub}};
    const std::string font = buildFont(parts);
    ASSERT_LT(font.size(), 1000u);
    TPDFTrueTypeParser parser;
    parser.LoadFromText(font);
    TPDFTTEncodingRecord record;
    parser.GetCmap(parser.FindCmap(3, 1), record);
    // The first table is whole; all of them together stay near the font's size, not 80 x 65535.
    ASSERT_EQ(record.codes.size(), 0xFFFFu);
    EXPECT_EQ(record.glyphIds[0x41], 0x42);
    std::size_t total = 0;
    for (int i = 0; i < records; ++i) {
        parser.GetCmap(i, record);
        total += record.codes.size();
    }
    // The bound leaves room for two whole 65536-entry tables plus 64 entries per byte of the font.
    EXPECT_LE(total, 0x20000u + 64 * font.size());
}

TEST(TrueTypeParser, GlyphCountBoundedByTheFontsBytes) {
    // maxp claims 65535 glyphs in a font of a few hundred bytes: no more records than two bytes a glyph.
    std::string post;
    // A version 1.0 post table is just the 32-byte header, so its names come from the standard
    // order.
    put32(post, 0x10000);
    post += std::string(28, '\0');
    FontParts parts;
    parts.glyphs = {simpleGlyph({0}, std::string("\x37\x00\x00", 3))};
    parts.extra = {{"post", post}};
    const std::string honest = buildFont(parts);
    std::string font = honest;
    const std::size_t entry = font.find("maxp");
    ASSERT_NE(entry, std::string::npos);
    // A directory entry holds tag, checksum, offset and length; bytes 10 and 11 are the low half
    // of maxp's offset, enough for a font this small.
    const std::size_t maxpAt = static_cast<std::uint8_t>(font[entry + 10]) << 8 | static_cast<std::uint8_t>(font[entry + 11]);
    // numGlyphs sits after maxp's 4-byte version; both bytes become FF, claiming 65535 glyphs.
    font[maxpAt + 4] = font[maxpAt + 5] = '\xFF';
    TPDFTrueTypeParser parser;
    parser.LoadFromText(font);
    EXPECT_EQ(parser.maxp.numGlyphs, 0xFFFF);
    EXPECT_LE(static_cast<std::size_t>(parser.GetGlyphCount()), font.size() / 2);
    EXPECT_EQ(parser.GetGlyphNameCount(), parser.GetGlyphCount());
    TPDFTrueTypeParser whole;
    whole.LoadFromText(honest);
    EXPECT_EQ(whole.GetGlyphCount(), 1);
}

TEST(TrueTypeParser, PostNamesAndWidths) {
    std::string post;
    // post version 2.0: the 32-byte header, then a glyph count and one name index per glyph.
    put32(post, 0x20000);
    put32(post, 0);
    put16(post, 0);
    put16(post, 0);
    put32(post, 0);
    post += std::string(16, '\0');
    put16(post, 3);
    // Indices below 258 name standard glyphs (0 .notdef, 3 space); 258 is the first of the Pascal
    // strings that follow.
    for (int index : {0, 3, 258}) put16(post, index);
    post += "\x06" "custom";
    FontParts parts;
    parts.glyphs.assign(51, std::string());
    // Ten advances for 51 glyphs: glyphs past the tenth take the last one, 1000 units. At an em of
    // 2000, glyph 0's 100 units become 50.
    for (int i = 1; i <= 10; ++i)
        parts.advances.push_back(i * 100);
    parts.unitsPerEm = 2000;
    parts.extra = {{"post", post}};
    TPDFTrueTypeParser parser;
    parser.LoadFromText(buildFont(parts));
    EXPECT_EQ(parser.post.glyphNames[0], ".notdef");
    EXPECT_EQ(parser.post.glyphNames[1], "space");
    EXPECT_EQ(parser.post.glyphNames[2], "custom");
    EXPECT_EQ(parser.IndexOfGlyphName("custom"), 2);
    EXPECT_EQ(parser.GetAdvanceWidth(50), 500);  // the tenth width, halved by the em of 2000
    EXPECT_EQ(parser.GetAdvanceWidth(0), 50);
}

TEST(TrueTypeParser, VersionsAndEmptyEm) {
    FontParts parts;
    parts.glyphs = {simpleGlyph({0}, std::string("\x37\x00\x00", 3))};
    parts.advances = {1000};
    const struct {
        std::uint32_t version;
        int unitsPerEm;
        int glyphs;
        int width;
    } cases[] = {{0x74727565, 1000, 1, 1000}, {0x4F54544F, 1000, 0, 750}, {0x00010000, 0, 1, 488}};
    for (const auto &c : cases) {
        parts.version = c.version;
        parts.unitsPerEm = c.unitsPerEm;
        TPDFTrueTypeParser parser;
        parser.LoadFromText(buildFont(parts));
        EXPECT_EQ(parser.GetGlyphCount(), c.glyphs) << c.version;
        EXPECT_EQ(parser.GetAdvanceWidth(0), c.width) << c.version;
    }
}

TEST(TrueTypeOutline, ContourStartingOffTheCurve) {
    // Points: off (0,0), on (100,0), off (100,100).
    std::string data = std::string("\x00\x01\x00", 3);
    for (int x : {0, 100, 0}) put16(data, x);
    for (int y : {0, 0, 100}) put16(data, y);
    FontParts parts;
    parts.glyphs = {simpleGlyph({2}, data)};
    TPDFTrueTypeParser parser;
    parser.LoadFromText(buildFont(parts));
    TPDFGenericShape shape;
    ASSERT_TRUE(AppendTrueTypeGlyph(parser, 0, TPDFMatrix{}, shape));
    fonttest::OutlineCanvas canvas;
    DrawShape(canvas, shape, TPDFMatrix{});
    ASSERT_EQ(canvas.outline.size(), 1u);
    // A contour that starts and ends off the curve begins at the midpoint of its last and first
    // points, (100,100) and (0,0), giving (50,50); the closing curve returns there.
    EXPECT_EQ(canvas.outline[0].start[0], 50);
    EXPECT_EQ(canvas.outline[0].start[1], 50);
    ASSERT_EQ(canvas.outline[0].segments.size(), 2u);
    EXPECT_EQ(canvas.outline[0].segments[0].kind, 2);
    EXPECT_EQ(canvas.outline[0].segments[1].pts[1][0], 50);
}

TEST(TrueTypeOutline, NestedAndSelfReferencingComposites) {
    std::string self;
    // The first component names glyph 1, the composite itself, with byte offsets 1,1 and more to
    // follow; the second places glyph 0 at 10,0.
    put16(self, 0x0002 | 0x0020);
    put16(self, 1);
    self += std::string("\x01\x01", 2);
    put16(self, 0x0002);
    put16(self, 0);
    self += std::string("\x0A\x00", 2);
    FontParts parts;
    parts.glyphs = {simpleGlyph({0}, std::string("\x37\x00\x00", 3)), compositeGlyph(self)};
    TPDFTrueTypeParser parser;
    parser.LoadFromText(buildFont(parts));
    TPDFGenericShape shape;
    ASSERT_TRUE(AppendTrueTypeGlyph(parser, 1, TPDFMatrix{}, shape));
    // The component that is the glyph itself is left out; glyph 0 is placed once.
    std::size_t moves = 0;
    for (const auto &s : shape.Segments())
        moves += s.kind == TPDFGenericShape::kMove;
    EXPECT_EQ(moves, 1u);
    // Glyph 9 is past the font's two glyphs, so the append fails.
    EXPECT_FALSE(AppendTrueTypeGlyph(parser, 9, TPDFMatrix{}, shape));
}

}  // namespace
}  // namespace pdf

namespace pdf {
namespace {

// The engine and the font writer read a font's character map and advances through one reader:
// on installed fonts the parser's (3,1) codes and its widths agree with what the writer sees.
TEST(TrueTypeParser, CharacterMapAndAdvancesAgreeWithTheWritersReader) {
    // Counts the fonts found, so the test skips rather than passes when neither is installed.
    int fontsRead = 0;
    for (const char *file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf"}) {
        if (!std::filesystem::exists(file))
            continue;
        SCOPED_TRACE(file);
        ++fontsRead;
        const std::string data = testsupport::readFile(file);
        TPDFTrueTypeParser parser;
        parser.LoadFromText(data);
        const auto table = [&](std::string_view tag) {
            // Raw bytes of one table, sliced from the font data by its directory entry.
            const auto &entry = parser.Tables.at(static_cast<std::size_t>(parser.FindTable(tag)));
            return std::string_view(data).substr(entry.offset, entry.length);
        };
        platform::sfnt::TCmapFormat4 map;
        ASSERT_TRUE(platform::sfnt::ReadCmapFormat4(table("cmap"), map));
        TPDFTTEncodingRecord record;
        parser.GetCmap(parser.FindCmap(3, 1), record);
        ASSERT_GT(record.codes.size(), 200u);
        for (std::size_t i = 0; i < record.codes.size(); ++i)
            ASSERT_EQ(record.glyphIds[i], map.Glyph(record.codes[i])) << record.codes[i];
        // hhea's word at byte 34 is numberOfHMetrics, the count of hmtx entries that carry their
        // own advance.
        const platform::sfnt::THorizontalMetrics metrics{table("hmtx"), platform::sfnt::U16(table("hhea"), 34)};
        const double em = parser.head.unitsPerEm;
        // Both sides are scaled to thousandths of the em; the reference rounds with RoundToInt.
        for (int glyph = 0; glyph < parser.GetGlyphCount(); ++glyph)
            ASSERT_EQ(parser.GetAdvanceWidth(glyph), platform::RoundToInt(metrics.Advance(static_cast<unsigned>(glyph)) * 1000.0 / em)) << glyph;
    }
    if (fontsRead == 0)
        GTEST_SKIP() << "neither DejaVu nor Liberation is installed";
}

}  // namespace
}  // namespace pdf
