/*
 * Checks the glyph-name tables and lookups. These cover names per built-in encoding, names turned
 * into characters, standard-font widths, indices in the standard name list, glyph names to
 * Unicode, and PDF text string decoding. It also checks that the embedded Dingbats font and the
 * Heisei width table keep their expected shape, and that the installed family list is one shared,
 * case-insensitively sorted list containing "Default".
 */
#include "pdf/fonts/glyph_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace pdf {
namespace {

// One expected glyph name for one code of one built-in encoding.
struct EncodingCase {
    std::uint8_t encoding;
    int code;
    const char *name;
};

TEST(GlyphNames, EncodingNames) {
    // Besides ordinary names, the cases pin down unassigned codes (.notdef), WinAnsi 129 reading
    // as bullet, and 160 and 173 reading as space and hyphen.
    const EncodingCase cases[] = {
        {WinAnsiEncoding, 128, "Euro"},     {WinAnsiEncoding, 149, "bullet"}, {WinAnsiEncoding, 129, "bullet"},
        {WinAnsiEncoding, 160, "space"},    {WinAnsiEncoding, 173, "hyphen"}, {WinAnsiEncoding, 31, ".notdef"},
        {WinAnsiEncoding, 39, "quotesingle"}, {MacRomanEncoding, 202, "space"}, {MacRomanEncoding, 219, "currency"},
        {MacExpertEncoding, 190, "AEsmall"}, {MacExpertEncoding, 97, "Asmall"}, {MacExpertEncoding, 71, ".notdef"},
        {StandardEncoding, 39, "quoteright"}, {StandardEncoding, 128, ".notdef"}, {PDFDocEncoding, 160, "Euro"},
        {PDFDocEncoding, 24, "breve"},
    };
    for (const auto &c : cases) {
        TGlyphNames names;
        GetEncodingGlyphNames(c.encoding, names);
        EXPECT_EQ(names[c.code], c.name) << int(c.encoding) << " " << c.code;
    }
}

// Names with no match leave their entry alone, as chars[0] shows. Bullet sits at several WinAnsi
// codes and the lowest, 0x7F, wins. "fi" has no WinAnsi code, so the name itself is stored.
TEST(GlyphNames, CharMapTakesFirstWinAnsiCode) {
    TGlyphNames names, chars;
    names.fill("nosuchglyph");
    names[1] = "bullet";
    names[2] = "space";
    names[3] = "fi";
    names[4] = "minus";
    chars.fill("keep");
    GlyphNamesToCharMap(names, chars);
    EXPECT_EQ(chars[1], "\x7f");
    EXPECT_EQ(chars[2], " ");
    EXPECT_EQ(chars[3], "fi");
    EXPECT_EQ(chars[4], "-");
    EXPECT_EQ(chars[0], "keep");
}

// Each case pairs a font index with the expected widths of A and space. A name the font lacks gets
// 750 in every case.
TEST(GlyphNames, StandardWidths) {
    TGlyphNames names;
    names.fill("notaglyph");
    names[0] = "A";
    names[1] = "space";
    TGlyphWidths widths{};
    const struct {
        int font;
        double a, space;
    } cases[] = {{1, 600, 600}, {5, 667, 278}, {6, 722, 278}, {9, 722, 250}};
    for (const auto &c : cases) {
        GetStandardFontWidths(c.font, names, widths);
        EXPECT_EQ(widths[0], c.a) << c.font;
        EXPECT_EQ(widths[1], c.space) << c.font;
        EXPECT_EQ(widths[2], 750) << c.font;
    }
    // Font 13 knows Alpha (722). Under font 14 a width prefilled with 1 stays 1, so that call
    // leaves the entry for Alpha untouched.
    names[0] = "Alpha";
    GetStandardFontWidths(13, names, widths);
    EXPECT_EQ(widths[0], 722);
    widths.fill(1);
    GetStandardFontWidths(14, names, widths);
    EXPECT_EQ(widths[0], 1);
}

// Unknown names give 0, and the list runs straight from Zcaron to a.
TEST(GlyphNames, StandardGlyphIndex) {
    EXPECT_EQ(IndexOfStandardGlyphName("A"), 1);
    EXPECT_EQ(IndexOfStandardGlyphName("zero"), 229);
    EXPECT_EQ(IndexOfStandardGlyphName("a"), IndexOfStandardGlyphName("Zcaron") + 1);
    EXPECT_EQ(IndexOfStandardGlyphName("Alpha"), 0);
}

// uniXXXX needs uppercase hex, so "uni20ac" gives 0, while uXXXX names reach beyond the BMP. Empty
// or unknown names give 0.
TEST(GlyphNames, NameToUnicode) {
    const std::pair<const char *, std::uint32_t> cases[] = {
        {"A", 0x41},     {"Euro", 0x20AC}, {"afii10017", 0x410}, {"Omega", 0x2126}, {".notdef", 0},
        {"zero", 0x30},  {"a", 0x61},      {"uni20AC", 0x20AC},  {"u1F600", 0x1F600}, {"uni20ac", 0},
        {"", 0},         {"zzzz", 0},      {"[", 0},
    };
    for (const auto &[name, value] : cases)
        EXPECT_EQ(GlyphNameToUnicode(name), value) << name;
}

TEST(GlyphNames, TextStrings) {
    // A leading FE FF marks UTF-16BE text. Other bytes are PDFDocEncoding, where 0x80 is the
    // bullet and 0xA0 the Euro sign.
    EXPECT_EQ(DecodePDFTextString(std::string("\xFE\xFF\0H\0i", 6)), "Hi");
    EXPECT_EQ(DecodePDFTextString("\x80"), "\u2022");
    EXPECT_EQ(DecodePDFTextString("\xA0"), "\u20AC");
    // Windows bytes 0x95 (bullet) and 0x80 (Euro) become PDFDoc 0x80 and 0xA0. Text already
    // starting with a UTF-16 byte order mark passes unchanged.
    EXPECT_EQ(AnsiToPDFDoc("\x95\x80"), "\x80\xA0");
    EXPECT_EQ(AnsiToPDFDoc("\xFE\xFFx"), "\xFE\xFFx");
}

// Every call returns the same object, which begins with the TrueType sfnt version 1.0 tag.
TEST(GlyphNames, DingbatsFontIsStable) {
    const std::string &font = GetDingbatsFontData();
    EXPECT_EQ(&font, &GetDingbatsFontData());
    ASSERT_GT(font.size(), 1000u);
    EXPECT_EQ(font.substr(0, 4), std::string("\0\1\0\0", 4));
}

// Six blocks of 513 bytes each: a high byte, then 256 big-endian 16-bit widths indexed by the low
// byte. 6 × 513 = 3078.
TEST(GlyphNames, HeiseiWidths) {
    const auto table = GetHeiseiWidthTable();
    ASSERT_EQ(table.size(), 3078u);
    // Example: width(5, 0x61) reads bytes 5·513 + 1 + 194 = 2760 and 2761 as high and low byte.
    const auto width = [&](int block, int low) {
        return static_cast<unsigned char>(table[block * 513 + 1 + 2 * low]) << 8 | static_cast<unsigned char>(table[block * 513 + 2 + 2 * low]);
    };
    const int highs[] = {0, 32, 3, 1, 251, 255};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<unsigned char>(table[i * 513]), highs[i]);
    EXPECT_EQ(width(0, 32), 278);
    EXPECT_EQ(width(5, 0x61), 500);
    EXPECT_EQ(width(5, 0x21), 1000);
    EXPECT_EQ(width(0, 10), 0);
}

}  // namespace
}  // namespace pdf

#include "pdf/fonts/installed_font_families.h"

namespace pdf {
namespace {

TEST(InstalledFontFamilies, SortedWithDefault) {
    const auto &families = GetInstalledFontFamilies();
    EXPECT_EQ(&families, &GetInstalledFontFamilies());
    EXPECT_NE(std::find(families.begin(), families.end(), "Default"), families.end());
    // Comparing lowercased characters checks that the order ignores case.
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(), [](const std::string &a, const std::string &b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return std::tolower(x) < std::tolower(y); });
    }));
}

}  // namespace
}  // namespace pdf
