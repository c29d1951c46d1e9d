/*
 * Checks the content-stream lines and finished bytes that TPDFPage writes for text, comparing them
 * against exact strings. Each test draws on the current page of a document kept in memory, and
 * Drawn compares only what follows the page's first content line. Tests that need another
 * resolution or a fresh font state build a second MemoryDocument and abort it themselves. TearDown
 * aborts only the fixture's document, and only while it is still printing.
 */
#include <gtest/gtest.h>

#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pdf/writer/pinned_fonts.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;
using writertest::MemoryDocument;
using Lines = std::vector<std::string>;

struct TextFixture : ::testing::Test {
    MemoryDocument m;
    TPDFPage *page = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(pdfwritertest::PinWriterFonts());
        m.doc.BeginDoc();
        page = m.doc.CurrentPage();
    }
    void TearDown() override
    {
        if (m.doc.Printing()) m.doc.Abort();
    }
    Lines Drawn() const { return Lines(page->ContentLines().begin() + 1, page->ContentLines().end()); }
};

TEST_F(TextFixture, DevTextOutOfAWord)
{
    page->DevTextOut("Hello", 10, 20, 0);
    // The move shows the page height: device y 0 is written as 842 in PDF space.
    page->DevMoveTo(0, 0);
    EXPECT_EQ(Drawn(), (Lines{"BT", "8 0 0 8 10 816.176 Tm", "/F0 1 Tf", "(Hello) Tj", "ET", "0 842 m"}));
}

TEST_F(TextFixture, LiteralStringsAreEscapedAndControlsBlanked)
{
    page->TextOut("a(b)c\\d\re", 0, 0, 0);
    // Parentheses and the backslash each get a backslash, and the carriage return becomes a blank.
    EXPECT_EQ(Drawn().back(), "(a\\(b\\)c\\\\d e) Tj");
}

TEST_F(TextFixture, WideTextRunsByFontKind)
{
    page->SetActiveFont("Arial", 0, 10);
    const std::u16string text = u"a\u03A9b";
    page->WideTextOut(text.data(), 3, 0, 0, 0);
    const Lines lines = Drawn();
    // The lines are BT, the text matrix, then a font switch for each run: the one-byte font for a
    // and b, and the composite font for Ω.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(Lines(lines.begin() + 2, lines.end()),
              (Lines{"/TT1 1 Tf", "(a) Tj", "/TT2 1 Tf", lines[5], "/TT1 1 Tf", "(b) Tj"}));
    // One glyph in the composite font is four hex digits, so the line is 1 + 4 + 1 + 3 characters.
    EXPECT_EQ(lines[5].size(), 9u);  // <XXXX> Tj
}

TEST_F(TextFixture, SameFontWritesNoSecondTf)
{
    page->SetActiveFont("Times", 2, 12);
    page->ShowText("a");
    page->SetActiveFont("Times", 2, 12);
    page->ShowText("b");
    // ShowText writes at the current point, so no Tm appears, and setting the same font again adds
    // nothing.
    EXPECT_EQ(Drawn(), (Lines{"BT", "/F6 1 Tf", "(a) Tj", "(b) Tj"}));
}

TEST_F(TextFixture, DevSpacingIsWrittenInTextSpace)
{
    page->DevSetCharacterSpacing(0);
    // A spacing equal to the current zero writes no line.
    EXPECT_TRUE(Drawn().empty());
    MemoryDocument hi;
    hi.doc.Resolution = 144;
    hi.doc.BeginDoc();
    TPDFPage &p = *hi.doc.CurrentPage();
    p.DevSetCharacterSpacing(2);  // 1 point at size 8
    p.DevSetWordSpacing(8);
    p.SetActiveFont("Helvetica", 0, 4);
    p.TextOut("x", 0, 0, 0);
    const Lines lines(p.ContentLines().begin() + 1, p.ContentLines().end());
    // At 144 dpi a device unit is half a point. Before the font is set the size is 8, so 1 / 8 =
    // 0.125 Tc and 4 / 8 = 0.5 Tw. At size 4 both are written again, as 0.25 and 1.
    EXPECT_EQ(lines, (Lines{"BT", "0.125 Tc", "0.5 Tw", "4 0 0 4 0 0 Tm", "0.25 Tc", "1 Tw", "/F0 1 Tf", "(x) Tj"}));
    hi.doc.Abort();
}

TEST_F(TextFixture, TextWidthCountsGapsAndSpacing)
{
    page->SetActiveFont("Courier", 0, 10);
    // Courier glyphs are 600 units wide, so four of them at size 10 measure 4 × 6 = 24.
    EXPECT_DOUBLE_EQ(page->TextWidth("a b "), 4 * 600 * 10 / 1000.0);
    page->DevSetCharacterSpacing(1);
    page->DevSetWordSpacing(2);
    // One word gap (the last blank is not one) and four character gaps.
    EXPECT_DOUBLE_EQ(page->TextWidth("a b "), 24 + 4 * 1 + 2);
    page->SetHorizontalScaling(50);
    // Scaling at 50 percent halves the glyphs and the spacing together.
    EXPECT_DOUBLE_EQ(page->TextWidth("a b "), (24 + 4 + 2) / 2.0);
    page->DevSetCharacterSpacing(-1);
    page->SetHorizontalScaling(100);
    // With a negative character spacing, the expected width is the glyphs and the word gap alone,
    // 26.
    EXPECT_DOUBLE_EQ(page->TextWidth("a b "), 24 + 2);
}

TEST_F(TextFixture, UnderlineAtSizeTwenty)
{
    page->SetActiveFont("Helvetica", 4, 20);
    page->TextOut("ab", 10, 100, 0);
    const double width = page->TextWidth("ab");
    const Lines lines = Drawn();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "ET");
    // The underline follows ET as a filled rectangle one unit below y, as wide as TextWidth, with
    // height -1 at size 20.
    EXPECT_EQ(lines[lines.size() - 2], "10 99 " + FormatPDFFloat(width) + " -1 re");
    EXPECT_EQ(lines.back(), "f");
}

TEST_F(TextFixture, SpacedText)
{
    const float advances[] = {0.5f, 0.75f, 0.5f};
    page->SetActiveFont("Helvetica", 4, 10);
    page->ShowTextSpaced("abc", advances);
    const Lines lines = Drawn();
    EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 5),
              (Lines{"/F0 1 Tf", "(a) Tj 0.5 0 Td", "(b) Tj 0.75 0 Td", "(c) Tj 0.5 0 Td"}));
    // The advances sum to 1.75 text units, which is 17.5 at size 10. The underline offset and
    // thickness here are 0.5, half their values at size 20.
    EXPECT_EQ(lines[lines.size() - 2], "0 -0.5 17.5 -0.5 re");

    // Advances equal to the natural widths: one run, no character spacing.
    MemoryDocument other;
    other.doc.BeginDoc();
    TPDFPage &p = *other.doc.CurrentPage();
    p.SetActiveFont("Courier", 0, 10);
    const std::u16string text = u"xyz";
    const float natural[] = {0.6f, 0.6f, 0.6f};
    p.ShowWideTextSpaced(text.data(), 3, natural);
    // 0.6 is Courier's 600 units per 1000, so no Td or spacing is written.
    EXPECT_EQ(Lines(p.ContentLines().begin() + 1, p.ContentLines().end()), (Lines{"BT", "/F8 1 Tf", "(xyz) Tj"}));
    other.doc.Abort();
}

TEST_F(TextFixture, NoBreakSpaceIsReplacedInACopy)
{
    page->SetActiveFont("Arial", 0, 10);
    std::u16string text = u"a\u00A0b";
    page->ShowWideText(text.data(), 3);
    // The caller's buffer keeps its no-break space.
    EXPECT_EQ(text, u"a\u00A0b");
    EXPECT_EQ(Drawn().back(), "(a b) Tj");
}

TEST_F(TextFixture, CharsetTextGoesThroughUnicode)
{
    page->SetActiveFont("Arial", 0, 10, 204);  // Cyrillic: Windows-1251
    page->ShowText("\xC6");                  // U+0416
    const Lines lines = Drawn();
    // Charset 204 turns the byte into its Unicode character, which is drawn from the composite
    // font as a hex string.
    EXPECT_EQ(lines[1], "/TT1 1 Tf");
    EXPECT_EQ(lines[2].substr(0, 1), "<");
    EXPECT_GT(page->TextWidth("\xC6"), 5);
    page->SetActiveFont("Arial", 0, 10, 1);   // the default charset: Windows-1252
    page->ShowText("\xC6");
    // Under charset 1 the same byte stays a literal in the one-byte font.
    EXPECT_EQ(Drawn().back(), "(\xC6) Tj");
}

TEST_F(TextFixture, LinksOnlyForUnrotatedTextOfRealPrefixes)
{
    page->SetActiveFont("Courier", 0, 10);
    page->DevTextOut("see http://Example.org/x now", 100, 50, 0);
    // A prefix inside a word makes no link, and neither does text rotated by 30.
    page->DevTextOut("xhttp://no", 100, 80, 0);
    page->DevTextOut("http://rotated", 100, 100, 30);
    const std::u16string fake = u"\u0568\u0174\u0174\u0170\u013A\u012F\u012F";
    page->DevWideTextOut(fake.data(), static_cast<int>(fake.size()), 100, 120, 0);
    m.doc.EndDoc();
    const std::string pdf = m.Bytes();
    // The case of the host is kept. In the rectangle, x runs from 100 + 4 × 6 = 124 to 124 + 20 ×
    // 6 = 244. The top is 842 - 50 = 792 and the bottom is 792 - 10 × 0.693 = 785.07, written as
    // 785.
    EXPECT_NE(pdf.find("/S /URI /URI (http://Example.org/x)"), std::string::npos);
    EXPECT_EQ(pdf.find("/URI (http://no"), std::string::npos);
    EXPECT_EQ(pdf.find("/URI (http://rotated"), std::string::npos);
    // Courier: 4 characters before the link and 20 in it, 6 points each at size 10.
    EXPECT_NE(pdf.find("/Rect [124 785 244 792]"), std::string::npos);  // down to the baseline (ascent 693)
    // The annotation has an empty border, flags 0 and the colour 1 1 0.
    EXPECT_NE(pdf.find("/Border []\r\n/F 0\r\n/C [1 1 0 ]"), std::string::npos);
}

TEST_F(TextFixture, LinkBoxFromTheCanvasRectangle)
{
    page->SetUrl(100, 50, 180, 62, "http://a");
    m.doc.EndDoc();
    // The canvas rectangle flips to PDF space: 842 - 62 = 780 and 842 - 50 = 792.
    EXPECT_NE(m.Bytes().find("/Rect [100 780 180 792]"), std::string::npos);
}

}  // namespace
