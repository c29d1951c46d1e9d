/*
 * Checks the TrueType data the writer keeps for an embedded font: the glyph numbers and widths of
 * the characters used, the widths array and ToUnicode CMap built from them, and the subset
 * program, read back through the sfnt table helpers and the fontTools check. Fonts come by family
 * name from the pinned folders or as font data; the last tests build a minimal font byte by byte
 * to drive the cmap lookup and the error texts.
 */
#include "pdf/writer/ttf_data.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/fonts/sfnt.h"
#include "pdf/writer/pinned_fonts.h"
#include "pdf/writer/truetype_glyphs.h"

namespace pdfwriter {
namespace {

using pdfwritertest::CheckTrueType;

class TTFDataTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp ends the test, so no test body runs when the pinned configuration cannot
    // be loaded.
    void SetUp() override { ASSERT_TRUE(pdfwritertest::PinWriterFonts()); }
};

TEST_F(TTFDataTest, TwoCharactersGiveTheirWidthsAndMap) {
    TTTFData data("Liberation Sans", true, 0);
    const std::uint16_t a = data.UseChar(u'A'), alpha = data.UseChar(0x03B1);
    EXPECT_NE(a, 0);
    EXPECT_NE(alpha, 0);
    // Widths are scaled to 1000 units: 1366 * 1000 / 2048 = 666.99, kept as 666.
    EXPECT_EQ(data.GetCharWidth(u'A'), 666);  // 1366 of 2048 units, truncated
    const std::string w = data.GetWidthsArray();
    // Each used glyph appears as its number followed by a one-width array, with A's glyph first.
    EXPECT_EQ(w, "[" + std::to_string(a) + "[666]" + std::to_string(alpha) + "[" +
                     std::to_string(data.GetCharWidth(0x03B1)) + "]]");
    const std::string map = data.WriteToUnicodeCMap("TT1");
    EXPECT_NE(map.find("/Registry (TT1+0) /Ordering (T42UV) /Supplement 0 >> def\r"), std::string::npos);
    EXPECT_NE(map.find("2 beginbfchar\r"), std::string::npos);
    EXPECT_NE(map.find("<03B1>\r"), std::string::npos);
    EXPECT_EQ(map.find('\n'), std::string::npos);
    EXPECT_EQ(map.substr(map.size() - 11), "pop end end");
}

TEST_F(TTFDataTest, BlocksOfAHundred) {
    for (const auto &[count, blocks] : std::vector<std::pair<int, std::string>>{{250, "100 100 50 "}, {100, "100 "}}) {
        TTTFData data("DejaVu Sans", true, 0);
        for (int i = 0; i < count; ++i)
            data.UseChar(static_cast<std::uint16_t>(0x0400 + i));  // Cyrillic
        const std::string map = data.WriteToUnicodeCMap("TT2");
        std::string found;
        // For each bfchar block, takes the count between the preceding carriage return and the
        // keyword: 250 characters give blocks of 100, 100 and 50.
        for (std::size_t at = map.find(" beginbfchar"); at != std::string::npos; at = map.find(" beginbfchar", at + 1))
            found += map.substr(map.rfind('\r', at) + 1, at - map.rfind('\r', at) - 1) + " ";
        EXPECT_EQ(found, blocks) << count;
    }
}

TEST_F(TTFDataTest, MissingCharacterTakesGlyphZeroAndNoText) {
    TTTFData data("Liberation Sans", true, 0);
    EXPECT_EQ(data.UseChar(0x4E00), 0);  // no CJK in Liberation
    data.UseChar(u'B');
    // Glyph 0, used for U+4E00, sorts first, so the widths array opens with its width.
    EXPECT_EQ(data.GetWidthsArray().substr(0, 7), "[0[750]");
    EXPECT_EQ(data.WriteToUnicodeCMap("TT1").find("<4E00>"), std::string::npos);
    EXPECT_NE(data.WriteToUnicodeCMap("TT1").find("1 beginbfchar"), std::string::npos);
}

TEST_F(TTFDataTest, SubsetKeepsGlyphNumbersAndComposites) {
    const auto font = platform::TFontData::Installed("DejaVu Sans", false, false);
    ASSERT_TRUE(font);
    TTTFData data(font, true);
    const std::uint16_t aring = data.UseChar(0x00C5), eacute = data.UseChar(0x00E9);
    data.UseChar(0x20AC);
    const std::string subset = data.SaveSubsetToStream();
    EXPECT_EQ(CheckTrueType(subset), "OK");
    const auto sub = platform::TFontData::FromBytes(subset);
    ASSERT_TRUE(sub);
    const auto maxp = sub->Table("maxp"), head = sub->Table("head");
    ASSERT_TRUE(maxp && head);
    const unsigned glyphs = platform::sfnt::U16(*maxp, 4);
    // The subset keeps the source's glyph count, so glyph numbers need no renumbering.
    EXPECT_EQ(glyphs, platform::sfnt::U16(*font->Table("maxp"), 4));
    // Offset 50 of head is indexToLocFormat, which tells short loca offsets from long ones.
    TTrueTypeGlyphs source(*font->Table("loca"), *font->Table("glyf"), glyphs, platform::sfnt::U16(*head, 50) != 0);
    TTrueTypeGlyphs kept(*sub->Table("loca"), *sub->Table("glyf"), glyphs, platform::sfnt::U16(*head, 50) != 0);
    EXPECT_EQ(kept.Data(aring), source.Data(aring));
    EXPECT_EQ(kept.Data(eacute), source.Data(eacute));
    ASSERT_TRUE(TTrueTypeGlyphs::IsComposite(kept.Data(eacute)));
    // Each component that the composite names must keep its outline, or the accented glyph would
    // draw incomplete.
    for (const std::size_t at : TTrueTypeGlyphs::ComponentIndexOffsets(kept.Data(eacute)))
        EXPECT_FALSE(kept.Data(platform::sfnt::U16(kept.Data(eacute), at)).empty());
    int nonEmpty = 0;
    for (unsigned g = 0; g < glyphs; ++g)
        nonEmpty += !kept.Data(g).empty();
    // The subset empties the data of the glyphs it does not keep; eight bounds what the three
    // characters and their components may keep.
    EXPECT_LE(nonEmpty, 8);
}

TEST_F(TTFDataTest, SubsetsOfEveryPinnedFontAreValid) {
    const std::u16string text = u"Hé Å € ΑΒΓ Жж \"q\"";
    for (const char *family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans", "IPAGothic",
                               "Tahoma", "Wingdings"}) {
        TTTFData data(family, true, 0);
        for (const char16_t c : text)
            data.UseChar(c);
        EXPECT_EQ(CheckTrueType(data.SaveSubsetToStream()), "OK") << family;
    }
}

TEST_F(TTFDataTest, OneCharacterKeepsTheQuoteWithoutNamingIt) {
    TTTFData data("Liberation Sans", true, 0);
    data.UseChar(u'x');
    EXPECT_EQ(data.WriteToUnicodeCMap("TT1").find("<0022>"), std::string::npos);
    // The first closing bracket after the opening one sits right before the last one, so the
    // widths array holds a single group.
    EXPECT_EQ(data.GetWidthsArray().find("]", 1) + 1, data.GetWidthsArray().size() - 1);
    const auto sub = platform::TFontData::FromBytes(data.SaveSubsetToStream());
    ASSERT_TRUE(sub);
    const auto head = sub->Table("head");
    TTrueTypeGlyphs kept(*sub->Table("loca"), *sub->Table("glyf"), platform::sfnt::U16(*sub->Table("maxp"), 4),
                         platform::sfnt::U16(*head, 50) != 0);
    int nonEmpty = 0;
    for (unsigned g = 0; g < kept.Count(); ++g)
        nonEmpty += !kept.Data(g).empty();
    EXPECT_EQ(nonEmpty, 2);  // x and the quotation mark (the space has no outline)
}

TEST_F(TTFDataTest, TahomaWithoutFpgmAndPrepSubsets) {
    const auto tahoma = platform::TFontData::Installed("Tahoma", false, false);
    ASSERT_TRUE(tahoma);
    ASSERT_FALSE(tahoma->Table("fpgm"));
    TTTFData data(tahoma, true);
    data.UseChar(0x0416);
    data.UseChar(u'a');
    const auto sub = platform::TFontData::FromBytes(data.SaveSubsetToStream());
    ASSERT_TRUE(sub);
    // Offset 4 of the sfnt header is numTables: seven tables, or eight when Tahoma has cvt.
    EXPECT_EQ(platform::sfnt::U16(sub->Bytes(), 4), tahoma->Table("cvt ") ? 8 : 7);
    EXPECT_FALSE(sub->Table("fpgm"));
}

TEST_F(TTFDataTest, SymbolFontLooksCodesUpAtF000) {
    TTTFData data("Wingdings", true, 0);
    EXPECT_NE(data.UseChar(u'G'), 0);  // the hand at U+F047
    // The width of G matches that of U+F047, showing that the lookup went through the F000 range.
    EXPECT_EQ(data.GetCharWidth(u'G'), data.GetCharWidth(0xF047));
}

// A font of just the tables the writer reads, built byte by byte.
std::string TinyFont(std::string cmap) {
    using platform::sfnt::AppendU16;
    using platform::sfnt::AppendU32;
    // head gets unitsPerEm 1000, hhea one long metric, and maxp version 0.5 with three glyphs; the
    // single hmtx entry gives advance 500.
    std::string head(54, '\0'), hhea(36, '\0'), maxp(6, '\0'), hmtx;
    platform::sfnt::SetU16(head, 18, 1000);
    platform::sfnt::SetU16(hhea, 34, 1);
    platform::sfnt::SetU32(maxp, 0, 0x00005000);
    platform::sfnt::SetU16(maxp, 4, 3);
    AppendU16(hmtx, 500);
    AppendU16(hmtx, 0);
    return platform::sfnt::AssembleFont({{"cmap", std::move(cmap)},
                                         {"glyf", ""},
                                         {"head", head},
                                         {"hhea", hhea},
                                         {"hmtx", hmtx},
                                         {"loca", std::string(8, '\0')},
                                         {"maxp", maxp}});
}

TEST_F(TTFDataTest, GlyphArrayZeroStaysZeroAndOutOfRangeIsZero) {
    using platform::sfnt::AppendU16;
    using platform::sfnt::AppendU32;
    // One segment 'A'..'C' through the glyph array [0, 1] with idDelta 5, then the end segment.
    std::string cmap;
    AppendU16(cmap, 0);
    AppendU16(cmap, 1);
    AppendU16(cmap, 3);
    AppendU16(cmap, 1);
    // cmap header: version 0, one table, platform 3 encoding 1, subtable at offset 12.
    AppendU32(cmap, 12);
    // Format 4, length 36, two segments; endCodes 0x43 and 0xFFFF, startCodes 0x41 and 0xFFFF,
    // idDelta 5 and 1, idRangeOffset 4 and 0, glyph array 0, 1. Offset 4 from idRangeOffset[0]
    // lands on the array, so A reads 0, B reads 1 and adds 5, and C reads past the subtable.
    for (const unsigned v : {4u, 36u, 0u, 4u, 4u, 1u, 0u, 0x43u, 0xFFFFu, 0u, 0x41u, 0xFFFFu, 5u, 1u, 4u, 0u, 0u, 1u})
        AppendU16(cmap, v);
    TTTFData data(platform::TFontData::FromBytes(TinyFont(cmap)), true);
    ASSERT_EQ(data.Chars().size(), 3u);
    EXPECT_EQ(data.Chars()[0].glyph, 0);  // glyph array 0: missing, no idDelta
    EXPECT_EQ(data.Chars()[1].glyph, 6);  // 1 + 5
    EXPECT_EQ(data.Chars()[2].glyph, 0);  // beyond the glyph array
    // Glyphs past the one long metric take its advance, 500.
    EXPECT_EQ(data.Chars()[1].width, 500);
}

TEST_F(TTFDataTest, BrokenFontsRaiseTheirTexts) {
    const std::string font = TinyFont("");
    std::string noHmtx = font;
    // Renaming the tag leaves the font without an hmtx table.
    noHmtx.replace(noHmtx.find("hmtx"), 4, "xxxx");
    try {
        TTTFData data(platform::TFontData::FromBytes(noHmtx), true);
        ADD_FAILURE();
    } catch (const platform::Exception &e) {
        EXPECT_STREQ(e.what(), "Cannot recieve data from font");
    }
    std::string shortHead = font;
    const std::size_t entry = shortHead.find("head");
    // A table directory entry holds tag, checksum, offset and length; entry + 12 sets head's
    // length to 20, shorter than the 54 bytes written.
    platform::sfnt::SetU32(shortHead, entry + 12, 20);
    try {
        TTTFData data(platform::TFontData::FromBytes(shortHead), true);
        ADD_FAILURE();
    } catch (const platform::Exception &e) {
        EXPECT_STREQ(e.what(), "Incorrect or unknown font format");
    }
}

}  // namespace
}  // namespace pdfwriter
