/*
 * Builds single-face font subsets with MakeAnsiFontSubset from the fonts that the fixture pins,
 * reloads each one with TFontData::FromBytes, and reads raw sfnt fields at fixed offsets. These
 * checks cover glyph counts, the one-byte code table, the format 4 cmap, component renumbering and
 * advance widths, and CheckTrueType confirms the whole file. The first requested code lands on
 * glyph 3 and the space on glyph 2. The last test checks the Windows-1252 conversions in both
 * directions.
 */
#include "pdf/writer/ansi_font_subset.h"

#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/fonts/sfnt.h"
#include "pdf/writer/truetype_glyphs.h"
#include "pdf/writer/pinned_fonts.h"

namespace pdfwriter {
namespace {

using platform::sfnt::S16;
using platform::sfnt::U16;
using pdfwritertest::CheckTrueType;

class AnsiFontSubsetTest : public ::testing::Test {
protected:
    // Every test needs the pinned fonts; an ASSERT in SetUp stops the test before its body when
    // pinning fails.
    void SetUp() override { ASSERT_TRUE(pdfwritertest::PinWriterFonts()); }
};

// Subsets face 0 of the family for the given codes and parses the bytes; the tests treat a null
// result as a failure.
std::shared_ptr<const platform::TFontData> Subset(const char *family, std::vector<std::uint16_t> codes) {
    return platform::TFontData::FromBytes(MakeAnsiFontSubset(family, 0, std::move(codes)));
}

TEST_F(AnsiFontSubsetTest, LettersAAndB) {
    const auto font = Subset("Liberation Sans", {u'A', u'B'});
    ASSERT_TRUE(font);
    // maxp offset 4 is the glyph count and hhea offset 34 the number of horizontal metrics; 5
    // means glyphs 0 to 4, with A and B at 3 and 4.
    EXPECT_EQ(U16(*font->Table("maxp"), 4), 5);
    EXPECT_EQ(U16(*font->Table("hhea"), 34), 5);
    const std::string_view cmap = *font->Table("cmap");
    // The byte at offset 26 + code is that code's glyph in the one-byte table after the cmap and
    // subtable headers, so 26 + 65 is the glyph of 'A'.
    EXPECT_EQ(cmap[20 + 6 + 65], 3);
    EXPECT_EQ(cmap[20 + 6 + 66], 4);
    EXPECT_EQ(cmap[20 + 6 + 32], 2);
    platform::sfnt::TCmapFormat4 map;
    ASSERT_TRUE(platform::sfnt::ReadCmapFormat4(cmap, map));
    EXPECT_EQ(map.startCount, (std::vector<std::uint16_t>{32, 65, 0xFFFF}));
    EXPECT_EQ(map.endCount, (std::vector<std::uint16_t>{32, 66, 0xFFFF}));
    // Each delta is added to the code modulo 65536: 32 + (2 - 32) gives glyph 2, 65 + (3 - 65)
    // gives 3 and 66 gives 4, and the closing 0xFFFF segment with delta 1 wraps to glyph 0.
    EXPECT_EQ(map.idDelta, (std::vector<std::uint16_t>{static_cast<std::uint16_t>(2 - 32),
                                                       static_cast<std::uint16_t>(3 - 65), 1}));
    // The space glyph has the space's own advance (569 of 2048 units), not that of glyph 1.
    EXPECT_EQ(U16(*font->Table("hmtx"), 8), 569);
    EXPECT_EQ(CheckTrueType(font->Bytes()), "OK");
}

TEST_F(AnsiFontSubsetTest, CodeListRules) {
    struct Case {
        std::vector<std::uint16_t> codes;
        unsigned glyphs;  // in the new font (y dieresis is a composite of two more)
    };
    // Single codes, a pair with 160, and two codes above 0xFF given in Unicode; 0xFF needs 7
    // glyphs because its composite pulls in two components.
    for (const auto &c : std::vector<Case>{{{u'x'}, 5}, {{u'!'}, 5}, {{u'A', 160}, 5}, {{0xFF}, 7}, {{0x20AC, 0x2122}, 5}}) {
        const auto font = Subset("Liberation Serif", c.codes);
        ASSERT_TRUE(font);
        EXPECT_EQ(U16(*font->Table("maxp"), 4), c.glyphs) << c.codes[0];
        EXPECT_EQ(CheckTrueType(font->Bytes()), "OK") << c.codes[0];
    }
    // 0x20AC is passed as Unicode but is looked up at byte 0x80, so the one-byte table is indexed
    // by Windows-1252 byte.
    const auto euro = Subset("Liberation Serif", {0x20AC});
    const std::string_view cmap = *euro->Table("cmap");
    EXPECT_NE(cmap[20 + 6 + 0x80], 0);  // the euro at its Windows-1252 byte
}

TEST_F(AnsiFontSubsetTest, CompositesKeepTheirComponentsRenumbered) {
    const auto font = Subset("DejaVu Sans", {u'e', 0xC5, 0xE9});
    ASSERT_TRUE(font);
    EXPECT_EQ(CheckTrueType(font->Bytes()), "OK");
    const unsigned count = U16(*font->Table("maxp"), 4);
    // head offset 50 selects short or long loca offsets, which TTrueTypeGlyphs needs to slice each
    // glyph out of glyf.
    TTrueTypeGlyphs glyphs(*font->Table("loca"), *font->Table("glyf"), count, U16(*font->Table("head"), 50) != 0);
    int composites = 0;
    // Every component index read from a glyph at 3 or above must fall within 3..count-1 of the new
    // font.
    for (unsigned g = 3; g < count; ++g)
        for (const std::size_t at : TTrueTypeGlyphs::ComponentIndexOffsets(glyphs.Data(g))) {
            ++composites;
            const unsigned component = U16(glyphs.Data(g), at);
            EXPECT_GE(component, 3u);
            EXPECT_LT(component, count);
        }
    // Requires at least two component references, so the range checks cannot pass with nothing to
    // check.
    EXPECT_GE(composites, 2);
}

TEST_F(AnsiFontSubsetTest, EveryPinnedFontGivesValidTrueType) {
    std::vector<std::uint16_t> codes;
    for (const char *c = "Hello, World! 0123"; *c; ++c)
        codes.push_back(static_cast<unsigned char>(*c));
    codes.insert(codes.end(), {0xC5, 0xE9, 0xFC, 0x20AC});
    // The code list is sorted and has its duplicates removed before the call, like the literal
    // lists in the other tests.
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    for (const char *family : {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans", "IPAGothic",
                               "Tahoma", "Wingdings"}) {
        const std::string bytes = MakeAnsiFontSubset(family, 0, codes);
        EXPECT_EQ(CheckTrueType(bytes), "OK") << family;
        const auto font = platform::TFontData::FromBytes(bytes);
        ASSERT_TRUE(font);
        // Wine's Wingdings holds a few symbols only.
        EXPECT_GT(U16(*font->Table("maxp"), 4), std::string(family) == "Wingdings" ? 3 : 10) << family;
    }
}

TEST_F(AnsiFontSubsetTest, TahomaHasNoFpgm) {
    const auto font = Subset("Tahoma", {u'A', u'B'});
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->Table("fpgm"));
    EXPECT_EQ(CheckTrueType(font->Bytes()), "OK");
}

TEST_F(AnsiFontSubsetTest, WingdingsMapsItsSymbolCodes) {
    const auto font = Subset("Wingdings", {u'G', u'l'});
    ASSERT_TRUE(font);
    const std::string_view cmap = *font->Table("cmap");
    EXPECT_EQ(cmap[20 + 6 + 'G'], 3);
    EXPECT_EQ(cmap[20 + 6 + 'l'], 4);
    platform::sfnt::TCmapFormat4 map;
    ASSERT_TRUE(platform::sfnt::ReadCmapFormat4(cmap, map));
    // In a symbol cmap the codes sit at 0xF000 + byte: 0xF047 is 'G' (0x47), which maps to glyph 3
    // as in the byte table.
    EXPECT_TRUE(map.Symbol());
    EXPECT_EQ(map.Glyph(0xF047), 3);
}

TEST_F(AnsiFontSubsetTest, MarlettIsTheWholeFile) {
    const auto marlett = platform::TFontData::Installed("Marlett", false, false);
    ASSERT_TRUE(marlett);
    // Marlett, named here in lower case, comes back byte for byte as the installed file; an empty
    // code list yields an empty string.
    EXPECT_EQ(MakeAnsiFontSubset("marlett", 0, {u'a'}), marlett->Bytes());
    EXPECT_EQ(MakeAnsiFontSubset("Liberation Sans", 0, {}), "");
}

TEST(AnsiConversions, Windows1252) {
    EXPECT_EQ(AnsiToUnicode(0x80), 0x20AC);
    // 0x81 has no Windows-1252 character and passes through unchanged; 0x0416 has no byte and
    // gives 0.
    EXPECT_EQ(AnsiToUnicode(0x81), 0x81);
    EXPECT_EQ(AnsiToUnicode(0xFF), 0xFF);
    EXPECT_EQ(UnicodeToAnsi(0x20AC), 0x80);
    EXPECT_EQ(UnicodeToAnsi(0x0416), 0);
    // A round trip over all 256 bytes shows that the two conversions agree, including the bytes
    // that map to themselves.
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(UnicodeToAnsi(AnsiToUnicode(static_cast<std::uint8_t>(b))), b);
}

}  // namespace
}  // namespace pdfwriter
