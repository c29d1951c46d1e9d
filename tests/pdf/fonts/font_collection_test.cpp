// LoadFont and SelectFont over font dictionaries made in the test, with a fake installed-font
// provider.

#include "pdf/fonts/font_collection.h"
#include "pdf/base/warnings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/fonts/cff_decoder.h"
#include "pdf/fonts/cid_substitute.h"
#include "pdf/fonts/font_program_builder.h"
#include "pdf/fonts/font_test_support.h"
#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/type1_decoder.h"
#include "pdf/objects/structure.h"
#include "support/test_support.h"

namespace pdf {
namespace {

class FontCollectionTest : public ::testing::Test {
protected:
    FontCollectionTest() {
        fonts.FontProvider = &provider;
        fonts.LoadRasterizers = true;
    }
    // Selects the font object `number` and returns its record.
    const TPDFFontRecord &select(int number) {
        fonts.SelectFont(*objects.Ref(number), widths);
        return *fonts.CurrentFont;
    }
    bool draws(const TPDFFontRecord &record, const std::string &glyph) {
        fonttest::OutlineCanvas canvas;
        return record.Rasterizer && record.Rasterizer->DrawGlyph(&canvas, TPDFMatrix{}, glyph, 0, 0) &&
               !canvas.outline.empty();
    }

    fonttest::ObjectTable objects;
    fonttest::FakeFontProvider provider;
    TPDFFontCollection fonts;
    TGlyphWidths widths{};
};

TEST_F(FontCollectionTest, StandardFontWithoutDescriptor) {
    objects.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    const auto &f = select(1);
    EXPECT_EQ(f.FontName, "Arial,Bold");
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Arial,Bold"}));
    EXPECT_EQ(f.Ascent, 718);
    EXPECT_EQ(f.Descent, -207);
    EXPECT_EQ(widths['A'], 722);  // Helvetica-Bold's A from the standard widths
    EXPECT_EQ(widths['i'], 278);
    EXPECT_EQ(widths[1], 750);    // .notdef
    EXPECT_FALSE(f.Composite);
    EXPECT_EQ(f.ObjectNumber, 1);
    EXPECT_EQ(f.UnicodeText['A'], "A");
    EXPECT_EQ(f.UnicodeText[0xE1], "\xC3\x86");  // StandardEncoding's "AE"
    EXPECT_TRUE(draws(f, "A"));
    EXPECT_FALSE(f.CIDWidths);
}

// Standard fonts, and fonts that only describe one, are drawn by the installed URW program of the
// substitute's family in its style where one is installed; the installed TrueType face otherwise.
TEST_F(FontCollectionTest, StandardFontsDrawnByTheirURWPrograms) {
    const std::string urw = "/usr/share/fonts/type1/urw-base35/";
    provider.programs["Nimbus Sans,Bold"] = urw + "NimbusSans-Bold.t1";
    provider.programs["Nimbus Roman,Italic"] = urw + "NimbusRoman-Italic.t1";
    provider.programs["Nimbus Mono PS"] = urw + "NimbusMonoPS-Regular.t1";
    objects.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
    objects.Add(2, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic /FirstChar 65 /LastChar 65 /Widths [555] "
                   "/FontDescriptor 3 0 R /Encoding /WinAnsiEncoding >>");
    objects.Add(3, "<< /Flags 98 /Ascent 683 /Descent -217 >>");
    objects.Add(4, "<< /Type /Font /Subtype /TrueType /BaseFont /CourierNew /FontDescriptor 5 0 R >>");
    objects.Add(5, "<< /Flags 33 >>");
    objects.Add(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    struct Case {
        int font;
        const char *name;
        int widthOfA;  // the dictionary's Widths come first
        int widthOfB;  // from the standard widths
    };
    for (const Case c : {Case{1, "Arial,Bold", 722, 722}, Case{2, "Times-Italic", 555, 611}, Case{4, "CourierNew", 600, 600}}) {
        SCOPED_TRACE(c.font);
        const auto &f = select(c.font);
        EXPECT_EQ(f.FontName, c.name);
        ASSERT_TRUE(dynamic_cast<TPDFType1Decoder *>(f.Rasterizer.get()));
        for (const char *glyph : {"A", "fi", "quotedblleft", "braceleft", "Euro"})
            EXPECT_TRUE(draws(f, glyph)) << glyph;
        EXPECT_EQ(widths['A'], c.widthOfA);
        EXPECT_EQ(widths['B'], c.widthOfB);
    }
    EXPECT_TRUE(provider.requests.empty());
    // No program of Times-Roman's family and style: the installed TrueType face draws it.
    const auto &roman = select(6);
    EXPECT_TRUE(dynamic_cast<TPDFTrueTypeRasterizer2 *>(roman.Rasterizer.get()));
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Times New Roman"}));
}

TEST_F(FontCollectionTest, DingbatsAndSymbol) {
    objects.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /FirstChar 33 /LastChar 34 /Widths [974] >>");
    objects.Add(2, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [65 /Alpha /beta] >> >>");
    const auto &d = select(1);
    EXPECT_EQ(d.FontName, "KVRDingbats");
    EXPECT_TRUE(provider.requests.empty());
    EXPECT_EQ(widths[33], 974);
    EXPECT_EQ(widths[34], 961);  // past the Widths array: its dingbat's own width
    EXPECT_EQ(widths[35], 974);
    EXPECT_TRUE(draws(d, "a1"));
    const auto &s = select(2);
    EXPECT_EQ(s.GlyphNames['A'], "Alpha");
    EXPECT_EQ(widths['A'], 722);  // Symbol's Alpha
    EXPECT_EQ(widths['B'], 549);  // beta
    EXPECT_EQ(s.Ascent, 699);
}

TEST_F(FontCollectionTest, UnknownNamesGetTheInstalledFontWidths) {
    objects.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Garamond-Bold >>");
    objects.Add(2, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Foo /Encoding /WinAnsiEncoding"
                   " /FirstChar 65 /LastChar 65 /Widths [111] /FontDescriptor 3 0 R >>");
    objects.Add(3, "<< /Type /FontDescriptor /Flags 34 /Ascent 891.5 /Descent -216.4 >>");
    const auto &g = select(1);
    // Flags 0: a sans face, in the style the name asks for.
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Arial,Bold"}));
    EXPECT_EQ(widths['A'], 667);  // Arial's A
    EXPECT_EQ(g.Ascent, 0);
    const auto &t = select(2);
    EXPECT_EQ(provider.requests.back(), "Times New Roman");
    EXPECT_EQ(widths['A'], 111);  // the dictionary's own width
    EXPECT_EQ(widths['B'], 667);  // Times' B
    EXPECT_EQ(t.Ascent, 892);
    EXPECT_EQ(t.Descent, -216);
    EXPECT_TRUE(draws(t, "B"));
}

// A font that is not embedded is drawn in the style its name and descriptor ask for: by the
// standard programs for Courier, Helvetica and Times, also where they stand in for a family that
// is not installed, whatever blanks, subset tag, "MT" or style words the name carries.
TEST_F(FontCollectionTest, SubstitutesTakeTheStyleOfNameAndDescriptor) {
    const std::string urw = "/usr/share/fonts/type1/urw-base35/";
    for (const auto &[family, file] : {std::pair{"Nimbus Sans", "NimbusSans"}, {"Nimbus Roman", "NimbusRoman"}}) {
        provider.programs[family] = urw + file + "-Regular.t1";
        provider.programs[std::string(family) + ",Bold"] = urw + file + "-Bold.t1";
        provider.programs[std::string(family) + ",Italic"] = urw + file + "-Italic.t1";
        provider.programs[std::string(family) + ",Bold,Italic"] = urw + file + "-BoldItalic.t1";
    }
    provider.programs["Nimbus Mono PS"] = urw + "NimbusMonoPS-Regular.t1";
    const struct {
        const char *baseFont, *descriptor, *program;
    } cases[] = {
        {"/Times#20New#20Roman", "/Flags 32", "Nimbus Roman"},
        {"/Times#20New#20Roman,Bold", "/Flags 32", "Nimbus Roman,Bold"},
        {"/Garamond,Bold", "/Flags 34", "Nimbus Roman,Bold"},
        {"/CenturyGothic-Bold", "/Flags 32", "Nimbus Sans,Bold"},
        {"/ABCDEF+Arial-BoldItalicMT", "/Flags 32", "Nimbus Sans,Bold,Italic"},
        {"/Foo-Semibold", "/Flags 34", "Nimbus Roman,Bold"},
        {"/Foo-Black", "/Flags 32 /FontWeight 400", "Nimbus Sans,Bold"},
        {"/Foo-Light", "/Flags 34 /FontWeight 700", "Nimbus Roman"},
        {"/Foo", "/Flags 32 /FontWeight 700", "Nimbus Sans,Bold"},
        {"/Foo", "/Flags 32 /StemV 160", "Nimbus Sans,Bold"},
        {"/Foo", "/Flags 32 /StemV 90", "Nimbus Sans"},
        {"/Foo", "/Flags 262176", "Nimbus Sans,Bold"},  // ForceBold
        {"/Foo", "/Flags 98", "Nimbus Roman,Italic"},
        {"/Foo", "/Flags 33", "Nimbus Mono PS"},
        {"/Foo", "/Flags 8", "Nimbus Sans"},  // script: a sans face, as other readers draw it
        {"/ArialNarrow", "/Flags 32 /FontStretch /Condensed", "Nimbus Sans"},
    };
    int number = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.baseFont) + " " + c.descriptor);
        objects.Add(number, std::string("<< /Type /Font /Subtype /TrueType /BaseFont ") + c.baseFont +
                                " /Encoding /WinAnsiEncoding /FontDescriptor " + std::to_string(number + 1) + " 0 R >>");
        objects.Add(number + 1, std::string("<< /Type /FontDescriptor ") + c.descriptor + " >>");
        const auto &f = select(number);
        number += 2;
        EXPECT_TRUE(dynamic_cast<TPDFType1Decoder *>(f.Rasterizer.get()));
        ASSERT_FALSE(provider.programRequests.empty());
        EXPECT_EQ(provider.programRequests.back(), c.program);
        EXPECT_TRUE(draws(f, "H"));
        // The text of each code is the encoding's, whatever face draws it.
        EXPECT_EQ(f.UnicodeText['H'], "H");
        EXPECT_EQ(f.UnicodeText[0xE4], "\xC3\xA4");
    }
    EXPECT_TRUE(provider.requests.empty());
}

// Bold asked of an installed family without a bold face: its outlines are emboldened, wider by
// the synthetic bold's strength across and half of it up and down.
TEST_F(FontCollectionTest, BoldOfAFamilyWithoutABoldFaceIsEmboldened) {
    objects.Add(1, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FontDescriptor 3 0 R >>");
    objects.Add(2, "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans,Bold /FontDescriptor 3 0 R >>");
    objects.Add(3, "<< /Type /FontDescriptor /Flags 32 >>");
    const auto box = [&](const TPDFFontRecord &f) {
        fonttest::OutlineCanvas canvas;
        EXPECT_TRUE(f.Rasterizer->DrawGlyph(&canvas, TPDFMatrix{}, "l", 0, 0));
        return fonttest::Bounds(canvas.outline);
    };
    const auto regular = box(select(1));
    const auto bold = box(select(2));
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans,Bold"}));
    EXPECT_NEAR((bold.right - bold.left) - (regular.right - regular.left), 40, 1);
    EXPECT_NEAR((bold.top - bold.bottom) - (regular.top - regular.bottom), 20, 1);
}

// A substitute's glyphs are scaled across to the font's widths where they are wider (a narrow
// font drawn by a normal face), and where they are narrower only when the face is of another
// family than the font's own; widths of nothing, within a hundredth of the glyph's or not given
// leave the glyph as it is. The advances stay the font's.
TEST_F(FontCollectionTest, SubstituteGlyphsFitTheFontsWidths) {
    provider.programs["Nimbus Sans"] = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    // Helvetica's A, B and C are 667, 667 and 722 wide; DejaVu Sans's 684, 686 and 698.
    const struct {
        const char *font;
        double a, b, c;  // the glyph scale of each
    } cases[] = {
        {"/Subtype /TrueType /BaseFont /ArialNarrow /Widths [547 547 592] /FontDescriptor 2 0 R", 547.0 / 667, 547.0 / 667, 592.0 / 722},
        {"/Subtype /TrueType /BaseFont /Arial /Widths [800 667 700] /FontDescriptor 2 0 R", 1, 1, 700.0 / 722},
        {"/Subtype /TrueType /BaseFont /Foo /Widths [800 0 720] /FontDescriptor 2 0 R", 800.0 / 667, 1, 1},
        {"/Subtype /Type1 /BaseFont /Helvetica /Widths [500 800 722]", 500.0 / 667, 1, 1},
        {"/Subtype /TrueType /BaseFont /DejaVuSans /Widths [500 686 900] /FontDescriptor 2 0 R", 500.0 / 684, 1, 1},
    };
    objects.Add(2, "<< /Type /FontDescriptor /Flags 32 >>");
    int number = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.font);
        objects.Add(number, std::string("<< /Type /Font ") + c.font + " /FirstChar 65 /LastChar 67 >>");
        const auto &f = select(number++);
        const auto scale = [&](char code) { return f.GlyphStretch.empty() ? 1.0 : f.GlyphStretch[static_cast<unsigned char>(code)]; };
        EXPECT_NEAR(scale('A'), c.a, 1e-9);
        EXPECT_NEAR(scale('B'), c.b, 1e-9);
        EXPECT_NEAR(scale('C'), c.c, 1e-9);
        EXPECT_DOUBLE_EQ(scale('D'), 1);
    }
    // An embedded program is drawn as it is.
    fonttest::CFFOptions cff;
    cff.glyphs = {{0, fonttest::CharString(2).n(500).op(14).bytes()},
                  {34, fonttest::CharString(2).n(600).n(10).n(20).op(21).n(100).op(6).op(14).bytes()}};
    objects.Add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Arial /FirstChar 65 /LastChar 65 /Widths [300] "
                   "/FontDescriptor 4 0 R >>");
    objects.Add(4, "<< /Flags 32 /FontFile3 5 0 R >>");
    objects.AddStream(5, fonttest::BuildCFF(cff), "<< /Subtype /Type1C >>");
    EXPECT_TRUE(select(3).GlyphStretch.empty());
}

TEST_F(FontCollectionTest, WidthRanges) {
    std::string many = "[";
    for (int i = 0; i < 300; ++i)
        many += std::to_string(i + 1) + " ";
    many += "]";
    objects.Add(1, "<< /Subtype /Type1 /BaseFont /Unknown /FirstChar 32 /LastChar 300 /Widths " + many + " >>");
    objects.Add(2, "<< /Subtype /Type1 /BaseFont /Unknown /FirstChar 40 /LastChar 30 /Widths [5 5] /DW 9 >>");
    objects.Add(3, "<< /Subtype /Type1 /BaseFont /Unknown /FirstChar -2 /LastChar 1 /Widths [1 2 3 /x] >>");
    objects.Add(4, "<< /Subtype /Type1 /BaseFont /Unknown /FirstChar 250 /Widths [1 2 3 4 5 6 7 8 9] >>");
    fonts.LoadRasterizers = false;
    const auto &a = select(1);
    EXPECT_EQ(widths[31], 750);
    EXPECT_EQ(widths[32], 1);
    EXPECT_EQ(widths[255], 224);
    EXPECT_EQ(a.FirstChar, 32);
    EXPECT_EQ(a.LastChar, 300);
    EXPECT_FALSE(a.Rasterizer);
    select(2);
    EXPECT_EQ(widths[40], 9);
    select(3);
    EXPECT_EQ(widths[0], 3);
    EXPECT_EQ(widths[1], 0);
    select(4);
    EXPECT_EQ(widths[255], 6);
    EXPECT_TRUE(provider.requests.empty());
}

TEST_F(FontCollectionTest, EncodingsAndDifferences) {
    objects.Add(1, "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding 2 0 R >>");
    objects.Add(2, "<< /BaseEncoding /WinAnsiEncoding /Differences [65 /B /C 128 /Aacute 300 /x] >>");
    objects.Add(3, "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding >>");
    const auto &f = select(1);
    EXPECT_EQ(f.GlyphNames[65], "B");
    EXPECT_EQ(f.GlyphNames[66], "C");
    EXPECT_EQ(f.GlyphNames[67], "C");
    EXPECT_EQ(f.GlyphNames[128], "Aacute");
    EXPECT_EQ(f.GlyphNames[0x80 + 1], "bullet");  // WinAnsi's unnamed codes
    EXPECT_EQ(widths[65], 667);                   // the width of B
    EXPECT_EQ(f.UnicodeText[65], "B");
    EXPECT_EQ(f.UnicodeText[128], "\xC3\x81");
    const auto &m = select(3);
    EXPECT_EQ(m.GlyphNames[0x80], "Adieresis");
}

TEST_F(FontCollectionTest, NoDictionaryDrawsInTheFallbackFont) {
    // A font object that is no dictionary, or is missing, draws as Times-Roman with its widths.
    objects.Add(1, "42");
    for (int number : {1, 99}) {
        const auto &f = select(number);
        EXPECT_EQ(f.ObjectNumber, number);
        EXPECT_TRUE(draws(f, "A")) << number;
        EXPECT_EQ(widths['A'], 722) << number;
        EXPECT_EQ(f.GlyphNames['A'], "A");
    }
    EXPECT_EQ(fonts.Fonts().size(), 2u);
}

// A font written straight into resources has no reference to find it by: each render reads it
// from a structure of its own. Its text finds it again in the next render while few are kept.
TEST_F(FontCollectionTest, DirectFontsAreFoundAgainByTheirText) {
    const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const auto render = [&](const std::vector<std::string> &texts) {
        TPDFStructure structure;  // gone with the render, as a page's objects are
        std::vector<const TPDFFontRecord *> records;
        for (const std::string &text : texts)
            records.push_back(fonts.Fonts()[fonts.LoadDirectFont(text.empty() ? nullptr : structure.ParseObject(text))].get());
        fonts.ForgetDirectFonts();
        return records;
    };
    const auto first = render({helvetica, "", helvetica});
    EXPECT_EQ(first[0], first[2]);
    EXPECT_EQ(first[0]->FontName, "Arial");
    EXPECT_EQ(first[1]->FontName, "TimesNewRoman");  // a missing entry: the fallback font
    const auto second = render({helvetica, "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>", ""});
    EXPECT_EQ(second[0], first[0]);
    EXPECT_NE(second[1], first[0]);
    EXPECT_EQ(second[2], first[1]);
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Arial", "Times New Roman", "Arial"}));
    EXPECT_EQ(fonts.Fonts().size(), 3u);

    // A Type 3 font's procedures live in its dictionary: it is read again in every render.
    int type3Reads = 0;
    fonts.MakeType3Rasterizer = [&](TPDFDictionary &) {
        ++type3Reads;
        return std::unique_ptr<TPDFFontRasterizer>();
    };
    const std::string type3 = "<< /Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [7] /FontMatrix [0.01 0 0 0.01 0 0] >>";
    render({type3});
    render({type3});
    EXPECT_EQ(type3Reads, 2);
    EXPECT_EQ(fonts.Fonts().size(), 3u);

    // Past the bound none is kept: a document whose pages each write their own fonts does not
    // gather them all.
    std::vector<std::string> many;
    for (std::size_t i = 0; i < TPDFFontCollection::kKeptDirectFonts; ++i)
        many.push_back("<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 65 /Widths [" +
                       std::to_string(500 + i) + "] >>");
    render(many);
    EXPECT_TRUE(fonts.Fonts().empty());
    const std::size_t asked = provider.requests.size();
    render({helvetica});
    EXPECT_EQ(provider.requests.size(), asked + 1);
}

TEST_F(FontCollectionTest, Type0FontSelectedOnce) {
    objects.Add(1, "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [2 0 R] >>");
    objects.Add(2, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /FontDescriptor 3 0 R /DW 900"
                   " /W [1 [500 600] 10 20 250] /CIDToGIDMap 4 0 R >>");
    objects.Add(3, "<< /Type /FontDescriptor /Flags 32 >>");
    objects.AddStream(4, std::string("\0\0\0\5\0\7", 6));
    const auto &f = select(1);
    EXPECT_TRUE(f.Composite);
    EXPECT_EQ(f.ObjectNumber, 1);
    EXPECT_EQ(f.CIDToGIDMap, std::string("\0\0\0\5\0\7", 6));
    ASSERT_TRUE(f.CIDWidths);
    EXPECT_EQ(f.CIDWidths->Width(2), 600);
    EXPECT_EQ(f.CIDWidths->Width(15), 250);
    EXPECT_EQ(f.CIDWidths->Width(3), 900);
    EXPECT_EQ(f.UnicodeText[65], "A");  // the standard names, no ToUnicode
    const auto &again = select(1);
    EXPECT_EQ(&again, &f);
    EXPECT_EQ(fonts.Fonts().size(), 1u);
}

TEST_F(FontCollectionTest, Type0ToUnicode) {
    objects.Add(1, "<< /Subtype /Type0 /BaseFont /Foo /Encoding /Identity-H /DescendantFonts [2 0 R] /ToUnicode 3 0 R >>");
    objects.Add(2, "<< /Subtype /CIDFontType2 /BaseFont /Foo >>");
    objects.AddStream(3, "1 begincodespacerange <0000> <FFFF> endcodespacerange "
                         "2 beginbfchar <0041> <0062> <0203> <4E2D> endbfchar");
    const auto &f = select(1);
    EXPECT_EQ(f.UnicodeText[0x41], "b");
    EXPECT_EQ(UnicodeOfCode(f.UnicodeRanges, 0x203), "\xE4\xB8\xAD");
    ASSERT_TRUE(f.CIDWidths);
    EXPECT_EQ(f.CIDWidths->Width(5), 1000);
    // A CMap without code space: every text empty, so code i gives character i.
    objects.Add(4, "<< /Subtype /Type0 /DescendantFonts [5 0 R] /ToUnicode 6 0 R >>");
    objects.Add(5, "<< /Subtype /CIDFontType2 >>");
    objects.AddStream(6, "2 beginbfchar <0041> <0062> endbfchar");
    const auto &g = select(4);
    EXPECT_EQ(g.UnicodeText[0x41], "A");
    EXPECT_EQ(g.UnicodeText[0xE9], "\xC3\xA9");
}

TEST_F(FontCollectionTest, Type0WithoutOneDescendant) {
    objects.Add(1, "<< /Subtype /Type1 /BaseFont /Helvetica >>");
    objects.Add(2, "<< /Subtype /Type0 /DescendantFonts [] >>");
    objects.Add(3, "<< /Subtype /Type0 /DescendantFonts [1 0 R 1 0 R] >>");
    objects.Add(4, "<< /Subtype /Type0 /DescendantFonts [5 0 R] >>");
    objects.Add(5, "<< /Subtype /Type0 /DescendantFonts [4 0 R] >>");  // a loop through Type0 fonts
    // First, with no record at all.
    const auto &empty = select(2);
    EXPECT_EQ(empty.ObjectNumber, 2);
    EXPECT_TRUE(empty.Composite);
    EXPECT_FALSE(empty.Rasterizer);
    const auto &helvetica = select(1);
    for (int number : {3, 4}) {
        const auto &f = select(number);
        EXPECT_EQ(f.ObjectNumber, number);
        EXPECT_TRUE(f.Composite);
        EXPECT_NE(&f, &helvetica);
    }
    EXPECT_EQ(helvetica.ObjectNumber, 1);
    EXPECT_FALSE(helvetica.Composite);
    EXPECT_EQ(&select(1), &helvetica);
}

TEST_F(FontCollectionTest, HeiseiKakuGo) {
    objects.Add(1, "<< /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5-UniJIS-UCS2-H /DescendantFonts [2 0 R] >>");
    objects.Add(2, "<< /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5,BoldItalic /FontDescriptor 3 0 R >>");
    objects.Add(3, "<< /Flags 4 /Ascent 880 /Descent -120 >>");
    fonts.LoadRasterizers = false;  // the substitute is made all the same
    const auto &f = select(1);
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"MS UI Gothic,BoldItalic"}));
    ASSERT_TRUE(f.CIDWidths);
    EXPECT_EQ(f.CIDWidths->Width(32), 278);
    EXPECT_EQ(f.CIDWidths->Width(0x4E00), 1000);
    EXPECT_EQ(f.Ascent, 880);
    if (std::filesystem::exists(fonttest::kIPAGothic)) {
        EXPECT_TRUE(draws(f, "GID:26085"));
    }
    EXPECT_FALSE(f.Rasterizer->DrawGlyph(nullptr, TPDFMatrix{}, "space", 0, 0));
}

// A CJK CID font that is not embedded: its collection's installed face (the Noto face of its
// region, serif or sans by its name) draws its CIDs by their Unicode values; a vertical CMap
// brings the W2 metrics and the face's vertical forms.
TEST_F(FontCollectionTest, CJKFontsNotEmbedded) {
    const std::string japan1 = std::string(TCIDResources::kDefaultFolder) + "/cidToUnicode/Adobe-Japan1";
    if (!std::filesystem::exists(fonttest::kNotoSerifCJK) || !std::filesystem::exists(japan1))
        GTEST_SKIP() << "Noto CJK or poppler-data is not installed";
    provider.languageFaces["Noto Serif CJK JP"] = {fonttest::kNotoSerifCJK, 0};
    provider.languageFaces["Noto Sans CJK JP"] = {fonttest::kNotoSansCJK, 0};
    objects.Add(1, "<< /Subtype /Type0 /BaseFont /Ryumin-Light-Identity-V /Encoding /Identity-V /DescendantFonts [2 0 R] >>");
    objects.Add(2, "<< /Subtype /CIDFontType2 /BaseFont /Ryumin-Light /FontDescriptor 3 0 R /CIDToGIDMap 4 0 R"
                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /W2 [843 [-900 500 800]] >>");
    objects.Add(3, "<< /Flags 4 /Ascent 880 /Descent -120 >>");
    objects.AddStream(4, std::string("\0\0\0\5", 4));
    const auto &vertical = select(1);
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Noto Serif CJK JP"}));
    EXPECT_NE(dynamic_cast<const TPDFCIDSubstitute *>(vertical.Rasterizer.get()), nullptr);
    EXPECT_TRUE(draws(vertical, "GID:843"));
    EXPECT_EQ(vertical.CIDToGIDMap, "");  // it leads into the program that is not there
    ASSERT_TRUE(vertical.CMap && vertical.VerticalMetrics && vertical.CIDUnicode);
    EXPECT_TRUE(vertical.CMap->Vertical());
    EXPECT_EQ(vertical.VerticalMetrics->Find(843, 1000).advance, -900);
    EXPECT_EQ(vertical.VerticalMetrics->Find(844, 1000).advance, -1000);
    EXPECT_EQ((*vertical.CIDUnicode)[843], U'\u3042');
    const auto &substitute = dynamic_cast<const TPDFCIDSubstitute &>(*vertical.Rasterizer);
    EXPECT_NE(substitute.FaceGlyphName("GID:634"), "");

    // A predefined CMap; a gothic; no W2 without a vertical CMap. The collection comes from the
    // CMap when the font tells none.
    objects.Add(5, "<< /Subtype /Type0 /BaseFont /GothicBBB-Medium /Encoding /90ms-RKSJ-H /DescendantFonts [6 0 R] >>");
    objects.Add(6, "<< /Subtype /CIDFontType0 /BaseFont /GothicBBB-Medium /FontDescriptor 3 0 R /W2 [1 [-1 2 3]] >>");
    provider.requests.clear();
    const auto &gothic = select(5);
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Noto Sans CJK JP"}));
    EXPECT_FALSE(gothic.VerticalMetrics);
    ASSERT_TRUE(gothic.CMap);
    EXPECT_EQ(gothic.CMap->Name(), "90ms-RKSJ-H");
    EXPECT_TRUE(draws(gothic, "GID:843"));

    // HeiseiKakuGo-W5 under a Unicode CMap keeps its gothic substitute, glyphs and widths by code;
    // under another CMap it is a Japanese font like the others.
    objects.Add(7, "<< /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /UniJIS-UCS2-H /DescendantFonts [8 0 R] >>");
    objects.Add(8, "<< /Subtype /CIDFontType0 /BaseFont /HeiseiKakuGo-W5 /FontDescriptor 3 0 R >>");
    objects.Add(9, "<< /Subtype /Type0 /BaseFont /HeiseiKakuGo-W5 /Encoding /90ms-RKSJ-H /DescendantFonts [8 0 R] >>");
    provider.requests.clear();
    EXPECT_TRUE(select(7).GlyphsByCode);
    EXPECT_EQ(select(7).CIDWidths->Width(32), 278);
    EXPECT_FALSE(select(9).GlyphsByCode);
    EXPECT_EQ(select(9).CIDWidths->Width(32), 1000);
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"MS UI Gothic", "Noto Sans CJK JP"}));
}

// Without a face for the collection the font keeps a Latin substitute; a CMap that is not
// installed reads two-byte CIDs in the writing mode of its name. Both are told.
TEST_F(FontCollectionTest, CJKFontWithoutFaceOrCMap) {
    objects.Add(1, "<< /Subtype /Type0 /BaseFont /STSong-Light /Encoding /NoSuchCMap-V /DescendantFonts [2 0 R] >>");
    objects.Add(2, "<< /Subtype /CIDFontType0 /BaseFont /STSong-Light /FontDescriptor 3 0 R"
                   " /CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 4 >> >>");
    objects.Add(3, "<< /Flags 6 >>");
    std::vector<TPDFWarning> warnings;
    {
        const TWarningScope collect([&](const TPDFWarning &w) { warnings.push_back(w); });
        select(1);
    }
    const auto &f = *fonts.CurrentFont;
    ASSERT_TRUE(f.CMap);
    EXPECT_TRUE(f.CMap->Vertical());
    EXPECT_EQ(f.CMap->CID(0x1234, 2), 0x1234u);
    EXPECT_TRUE(f.VerticalMetrics);
    EXPECT_EQ(dynamic_cast<const TPDFCIDSubstitute *>(f.Rasterizer.get()), nullptr);
    EXPECT_TRUE(f.Rasterizer);
    std::string told;
    for (const auto &w : warnings)
        told += w.Text + "\n";
    EXPECT_NE(told.find("CMap NoSuchCMap-V"), std::string::npos) << told;
    EXPECT_NE(told.find("no installed face for the GB1 font STSong-Light"), std::string::npos) << told;
}

TEST_F(FontCollectionTest, EmbeddedTrueType) {
    if (!std::filesystem::exists(fonttest::kDejaVuSans))
        GTEST_SKIP();
    const std::string program = testsupport::readFile(fonttest::kDejaVuSans);
    objects.Add(1, "<< /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FontDescriptor 2 0 R"
                   " /Encoding << /Differences [65 /B] >> >>");
    objects.Add(2, "<< /Flags 32 /FontFile2 3 0 R >>");
    objects.AddStream(3, program);
    // The same program flagged symbolic.
    objects.Add(4, "<< /Subtype /TrueType /BaseFont /ABCDEF+DejaVuSans /FontDescriptor 5 0 R"
                   " /Encoding << /Differences [65 /B] >> >>");
    objects.Add(5, "<< /Flags 4 /FontFile2 3 0 R >>");
    objects.Add(6, "<< /Subtype /TrueType /BaseFont /Sym /FontDescriptor 5 0 R >>");
    std::vector<int> decoded;
    fonts.OnBeforeDecode = [&](TPDFObject *, const TPDFIndRef &ref) { decoded.push_back(ref.ObjNum()); };
    fonts.OnAfterDecode = [&](TPDFObject *, const TPDFIndRef &ref) { decoded.push_back(-ref.ObjNum()); };
    const auto &f = select(1);
    EXPECT_EQ(decoded, (std::vector<int>{3, -3}));
    EXPECT_TRUE(provider.requests.empty());
    EXPECT_EQ(f.GlyphNames[65], "B");
    EXPECT_EQ(f.UnicodeText[65], "B");
    EXPECT_EQ(widths[65], 750);  // no Widths: the start value
    EXPECT_TRUE(draws(f, "B"));
    const auto &s = select(4);
    EXPECT_EQ(s.GlyphNames[65], "CID:65");  // Differences held back from the names...
    EXPECT_EQ(s.UnicodeText[65], "B");      // ...feed the text
    EXPECT_TRUE(dynamic_cast<TPDFTrueTypeRasterizer2 &>(*s.Rasterizer).Symbolic);
    const auto &t = select(6);
    EXPECT_EQ(t.UnicodeText[65], "A");  // all empty: code i gives character i
    EXPECT_EQ(t.UnicodeText[200], "\xC3\x88");
}

TEST_F(FontCollectionTest, EmbeddedType1AndCFF) {
    fonttest::Type1Options options;
    options.glyphs = {{".notdef", fonttest::CharString().n(0).n(500).op(13).op(14).bytes()},
                      {"A", fonttest::CharString().n(0).n(600).op(13).n(10).n(20).op(21).n(100).op(6).op(9).op(14).bytes()}};
    const auto type1 = fonttest::BuildType1(options);
    objects.Add(1, "<< /Subtype /Type1 /BaseFont /ABCDEF+Test /FontDescriptor 2 0 R >>");
    objects.Add(2, "<< /Flags 32 /FontFile 3 0 R >>");
    objects.AddStream(3, type1.whole() + std::string(512, '0') + "cleartomark\n",
                      "<< /Length1 " + std::to_string(type1.clear.size()) + " /Length2 " +
                          std::to_string(type1.encrypted.size()) + " /Length3 524 >>");
    const auto &f = select(1);
    EXPECT_TRUE(provider.requests.empty());
    ASSERT_TRUE(dynamic_cast<TPDFType1Decoder *>(f.Rasterizer.get()));
    EXPECT_TRUE(draws(f, "A"));

    // A program that cannot be read leaves the font to the installed substitute.
    objects.Add(4, "<< /Subtype /Type1 /BaseFont /ABCDEF+Broken /FontDescriptor 5 0 R >>");
    objects.Add(5, "<< /Flags 32 /FontFile 6 0 R /FontFile3 7 0 R >>");
    objects.AddStream(6, "garbage", "<< /Length1 3 /Length2 2 /Length3 2 >>");
    objects.AddStream(7, "more garbage", "<< /Subtype /Type1C >>");
    std::vector<TPDFWarning> warnings;
    {
        const TWarningScope collect([&](const TPDFWarning &w) { warnings.push_back(w); });
        const auto &b = select(4);
        EXPECT_EQ(provider.requests, (std::vector<std::string>{"Arial"}));
        EXPECT_TRUE(dynamic_cast<TPDFTrueTypeRasterizer2 *>(b.Rasterizer.get()));
    }
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().Text.find("gives no glyphs; a substitute draws its text"), std::string::npos)
        << warnings.back().Text;
    EXPECT_EQ(warnings.back().ObjNum, 4);

    // FontFile3 programs are read even without rasterizers.
    fonttest::CFFOptions cff;
    cff.glyphs = {{0, fonttest::CharString(2).n(500).op(14).bytes()},
                  {34, fonttest::CharString(2).n(600).n(10).n(20).op(21).n(100).op(6).op(14).bytes()}};
    objects.Add(8, "<< /Subtype /Type1 /BaseFont /ABCDEF+CFF /FontDescriptor 9 0 R >>");
    objects.Add(9, "<< /Flags 32 /FontFile3 10 0 R >>");
    objects.AddStream(10, fonttest::BuildCFF(cff), "<< /Subtype /Type1C >>");
    fonts.LoadRasterizers = false;
    const auto &c = select(8);
    ASSERT_TRUE(dynamic_cast<TPDFCFFDecoder *>(c.Rasterizer.get()));
    EXPECT_TRUE(draws(c, "A"));
    // As the descendant of a composite font, a name-keyed program is addressed by glyph index.
    EXPECT_TRUE(draws(c, "GID:1"));
    EXPECT_FALSE(draws(c, "GID:2"));
    EXPECT_FALSE(draws(c, "GID:1x"));
}

// Without an encoding name the codes take the program's own encoding (Type 1 /Encoding, CFF
// encoding), Differences on top; with a name the dictionary's encoding holds.
TEST_F(FontCollectionTest, ProgramsOwnEncodingWithoutAnEncodingName) {
    const std::string box = fonttest::CharString().n(0).n(600).op(13).n(10).n(20).op(21).n(100).op(6).op(9).op(14).bytes();
    fonttest::Type1Options options;
    options.encoding = "dup 12 /fi put\ndup 13 /fl put\ndup 65 /A put\n";
    options.glyphs = {{".notdef", fonttest::CharString().n(0).n(500).op(13).op(14).bytes()}, {"fi", box}, {"fl", box}, {"A", box}};
    const auto type1 = fonttest::BuildType1(options);
    fonttest::CFFOptions cff;
    const std::string box2 = fonttest::CharString(2).n(600).n(10).n(20).op(21).n(100).op(6).op(14).bytes();
    cff.glyphs = {{0, fonttest::CharString(2).n(500).op(14).bytes()}, {109, box2}, {110, box2}, {34, box2}};  // fi, fl, A
    cff.encodingCodes = {12, 13, 65};
    const std::string cffData = fonttest::BuildCFF(cff);

    struct Case {
        std::string encoding;  // the font dictionary's /Encoding entry
        std::string at12, at13, at65;
    };
    const Case cases[] = {
        {"", "fi", "fl", "A"},
        {"/Encoding << /Differences [13 /A] >>", "fi", "A", "A"},
        {"/Encoding /WinAnsiEncoding", ".notdef", ".notdef", "A"},
        {"/Encoding << /BaseEncoding /StandardEncoding >>", ".notdef", ".notdef", "A"},
    };
    int number = 1;
    for (const bool isCFF : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE((isCFF ? "CFF " : "Type 1 ") + c.encoding);
            const int font = number;
            objects.Add(font, "<< /Subtype /Type1 /BaseFont /ABCDEF+CMR10 /FontDescriptor " + std::to_string(font + 1) +
                                  " 0 R " + c.encoding + " >>");
            objects.Add(font + 1, "<< /Flags 4 /FontFile" + std::string(isCFF ? "3" : "") + " " +
                                      std::to_string(font + 2) + " 0 R >>");
            if (isCFF)
                objects.AddStream(font + 2, cffData, "<< /Subtype /Type1C >>");
            else
                objects.AddStream(font + 2, type1.whole(), "<< /Length1 " + std::to_string(type1.clear.size()) +
                                                              " /Length2 " + std::to_string(type1.encrypted.size()) +
                                                              " /Length3 0 >>");
            number += 3;
            const auto &f = select(font);
            EXPECT_EQ(f.GlyphNames[12], c.at12);
            EXPECT_EQ(f.GlyphNames[13], c.at13);
            EXPECT_EQ(f.GlyphNames[65], c.at65);
            EXPECT_TRUE(draws(f, f.GlyphNames[65]));
            if (c.at12 == "fi") {
                EXPECT_EQ(f.UnicodeText[12], "fi");
                EXPECT_TRUE(draws(f, f.GlyphNames[12]));
                EXPECT_EQ(f.UnicodeText[13], c.at13 == "fl" ? "fl" : "A");
            }
        }
    }
    EXPECT_TRUE(provider.requests.empty());
}

// A Symbol or ZapfDingbats font that names no encoding reads its codes by its own built-in one.
TEST_F(FontCollectionTest, SymbolAndDingbatsCodeTables) {
    objects.Add(1, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    objects.Add(2, "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>");
    objects.Add(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding >>");
    objects.Add(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /Differences [34 /alpha] >> >>");
    objects.Add(5, "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol /FontDescriptor 6 0 R >>");
    objects.Add(6, "<< /Flags 4 >>");
    const auto &s = select(1);
    EXPECT_EQ(s.GlyphNames[0x22], "universal");
    EXPECT_EQ(s.GlyphNames[0x24], "existential");
    EXPECT_EQ(s.GlyphNames[0xA3], "lessequal");
    EXPECT_EQ(s.GlyphNames[0x61], "alpha");
    EXPECT_EQ(s.GlyphNames[0x80], ".notdef");
    EXPECT_EQ(widths[0x22], 713);  // Symbol's universal
    const auto &d = select(2);
    EXPECT_EQ(d.GlyphNames[0x21], "a1");
    EXPECT_EQ(d.GlyphNames[0x6E], "a73");
    EXPECT_TRUE(draws(d, d.GlyphNames[0x6E]));
    EXPECT_EQ(select(3).GlyphNames[0x22], "quotedbl");
    const auto &differences = select(4);
    EXPECT_EQ(differences.GlyphNames[0x22], "alpha");
    EXPECT_EQ(differences.GlyphNames[0x24], "existential");  // the built-in encoding below the Differences
    EXPECT_EQ(select(5).GlyphNames[0x22], "universal");

    // The installed face for Symbol (Arial's here) lacks the mathematical signs: the face that
    // holds them draws instead, by their Unicode values.
    const auto glyphOf = [](const TPDFFontRecord &f, const std::string &name) {
        const auto *face = dynamic_cast<const TPDFTrueTypeRasterizer2 *>(f.Rasterizer.get());
        return face ? face->GlyphIndexOf(name) : -1;
    };
    EXPECT_EQ(glyphOf(s, "universal"), 0);
    EXPECT_GT(glyphOf(s, "alpha"), 0);
    provider.holdingFamily = "DejaVu Sans";
    objects.Add(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    const auto &held = select(7);
    EXPECT_GT(glyphOf(held, "universal"), 0);
    EXPECT_GT(glyphOf(held, "existential"), 0);
    EXPECT_EQ(provider.requests.back(), "DejaVu Sans");
    EXPECT_EQ(select(2).GlyphNames[0x21], "a1");  // ZapfDingbats keeps the program's dingbats font

    // An installed Symbol program (Type 1 here) draws every glyph by its name.
    provider.programs["Symbol"] = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.t1";
    objects.Add(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>");
    const auto &program = select(8);
    ASSERT_TRUE(dynamic_cast<TPDFType1Decoder *>(program.Rasterizer.get()));
    for (const char *name : {"universal", "existential", "emptyset", "gradient", "element", "summation", "alpha"})
        EXPECT_TRUE(draws(program, name)) << name;
}

// The whole FontMatrix reaches the outline: a slanted matrix shears the glyph.
TEST_F(FontCollectionTest, SlantedFontMatrix) {
    const std::string box = fonttest::CharString().n(0).n(600).op(13).n(10).n(200).op(21).n(100).op(6).op(9).op(14).bytes();
    fonttest::Type1Options options;
    options.fontMatrix = "[0.001 0 0.0002 0.001 0 0]";
    options.glyphs = {{".notdef", fonttest::CharString().n(0).n(500).op(13).op(14).bytes()}, {"A", box}};
    const auto type1 = fonttest::BuildType1(options);
    objects.Add(1, "<< /Subtype /Type1 /BaseFont /Slanted /FontDescriptor 2 0 R >>");
    objects.Add(2, "<< /Flags 32 /FontFile 3 0 R >>");
    objects.AddStream(3, type1.whole(), "<< /Length1 " + std::to_string(type1.clear.size()) + " /Length2 " +
                                           std::to_string(type1.encrypted.size()) + " /Length3 0 >>");
    fonttest::CFFOptions cff;
    cff.fontMatrixScale = 0.001;
    cff.fontMatrixSkew = 0.0002;
    cff.glyphs = {{0, fonttest::CharString(2).n(500).op(14).bytes()},
                  {34, fonttest::CharString(2).n(600).n(10).n(200).op(21).n(100).op(6).op(14).bytes()}};
    objects.Add(4, "<< /Subtype /Type1 /BaseFont /SlantedCFF /FontDescriptor 5 0 R >>");
    objects.Add(5, "<< /Flags 32 /FontFile3 6 0 R >>");
    objects.AddStream(6, fonttest::BuildCFF(cff), "<< /Subtype /Type1C >>");
    for (const int font : {1, 4}) {
        SCOPED_TRACE(font);
        const auto &f = select(font);
        ASSERT_TRUE(f.Rasterizer);
        fonttest::OutlineCanvas canvas;
        // An advance of 50 glyph units along the baseline is not slanted.
        ASSERT_TRUE(f.Rasterizer->DrawGlyph(&canvas, TPDFMatrix{}, "A", 50, 0));
        ASSERT_FALSE(canvas.outline.empty());
        EXPECT_NEAR(canvas.outline[0].start[0], 50 + 10 + 0.2 * 200, 1e-6);
        EXPECT_NEAR(canvas.outline[0].start[1], 200, 1e-6);
    }
}

TEST_F(FontCollectionTest, Type3AndOtherSubtypes) {
    objects.Add(1, "<< /Subtype /Type3 /FirstChar 65 /LastChar 65 /Widths [7] /FontMatrix [0.01 0 0 0.01 0 0] >>");
    objects.Add(2, "<< /Subtype /MMType1 /BaseFont /Helvetica >>");
    TPDFDictionary *seen = nullptr;
    fonts.MakeType3Rasterizer = [&](TPDFDictionary &font) {
        seen = &font;
        return std::unique_ptr<TPDFFontRasterizer>();
    };
    const auto &t = select(1);
    EXPECT_EQ(seen, objects.objects[1]);
    EXPECT_EQ(widths['A'], 7);
    EXPECT_FALSE(t.Rasterizer);
    EXPECT_TRUE(provider.requests.empty());
    // MMType1 gets nothing by subtype: the installed substitute.
    const auto &m = select(2);
    EXPECT_EQ(provider.requests, (std::vector<std::string>{"Arial"}));
    EXPECT_EQ(m.Ascent, 0);
}

TEST_F(FontCollectionTest, ResolvesThroughTheEvent) {
    objects.Add(1, "<< /Subtype /Type1 /BaseFont 2 0 R /FirstChar 3 0 R /LastChar 65 /Widths [4 0 R] >>");
    objects.Add(2, "/Courier");
    objects.Add(3, "65");
    objects.Add(4, "321");
    int calls = 0;
    TPDFLookupResolver resolver([&](std::int32_t objNum, std::int32_t generation) {
        ++calls;
        return TPDFIndRef(objects.structure, objNum, generation).Resolve();
    });
    fonts.OnResolve = &resolver;
    const auto &f = select(1);
    EXPECT_GE(calls, 4);  // each of the four references went through it
    EXPECT_EQ(f.FontName, "CourierNew");
    EXPECT_EQ(widths['A'], 321);
    EXPECT_EQ(widths['B'], 600);
}

}  // namespace
}  // namespace pdf
