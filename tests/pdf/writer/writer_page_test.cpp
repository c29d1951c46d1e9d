/*
 * Checks the writer's helpers and the content operators a page emits. The first test covers number
 * formatting under a German locale, hex output, the WinAnsi tables and string helpers. The rest
 * run in a fixture that begins a document, takes its current page and compares the page's content
 * lines, less the first, with the expected PDF operators. Device coordinates are flipped against
 * the 842-point page height, and drawing on a page locks its size and orientation.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;
using writertest::MemoryDocument;
using Lines = std::vector<std::string>;

TEST(WriterHelpersTest, NumberFormatIgnoresTheLocale)
{
    // The German locale uses a decimal comma; FormatPDFFloat must still write a dot.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    // Values round to four decimals and drop trailing zeros: 0.00005 becomes 0.0001, 0.99999
    // becomes 1 and -0.00004 becomes 0, not -0.
    const std::pair<double, const char *> table[] = {
        {612, "612"},     {0.5, "0.5"},        {1.0 / 3, "0.3333"}, {-2.00004, "-2"}, {2.5, "2.5"},
        {100, "100"},     {-0.00004, "0"},     {-1.33333, "-1.3333"}, {0.00005, "0.0001"}, {1e7, "10000000"},
        {-612.25, "-612.25"}, {0.99999, "1"},
    };
    for (const auto &[value, text] : table) EXPECT_EQ(FormatPDFFloat(value), text) << value;
    // Restored before the remaining checks, which do not depend on the locale.
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(WordToHex(0x20AC), "20AC");
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(UnicodeToWinAnsi(0x20AC), 0x80);
    EXPECT_EQ(UnicodeToWinAnsi(0xFF), 0);
    EXPECT_FALSE(IsWinAnsiChar(0xFF));
    EXPECT_TRUE(IsWinAnsiChar(0x81));
    EXPECT_EQ(WinAnsiToUnicode(0xFF), 0xFFu);
    EXPECT_EQ(WinAnsiToUnicode(0x80), 0x20ACu);
    // Positions are 1-based: searching "abcb" from 3 finds the b at 4, and 0 means no match.
    EXPECT_EQ(PosFrom("b", "abcb", 3), 4);
    EXPECT_EQ(PosFrom("x", "abc", 1), 0);
    EXPECT_EQ(EscapePDFString("a(b)\\\r\n"), "a\\(b\\)\\\\\\r\\n");
    EXPECT_EQ(IntToStrZeroPad(42, 5), "00042");
    // FEFF leads, then 0041, then the byte 0x80 read as the euro sign, 20AC.
    EXPECT_EQ(StrToUnicodeHex("A\x80", 0), "FEFF004120AC");
    EXPECT_EQ(CharsetToCodePage(128), 932);
    EXPECT_EQ(CharsetToCodePage(1), 1252);
}

struct PageFixture : ::testing::Test {
    MemoryDocument m;
    TPDFPage *page = nullptr;
    void SetUp() override
    {
        m.doc.BeginDoc();
        page = m.doc.CurrentPage();
    }
    void TearDown() override { m.doc.Abort(); }
    // Leaves out the page's first content line so that only the test's own calls are compared.
    Lines Drawn() const { return Lines(page->ContentLines().begin() + 1, page->ContentLines().end()); }
};

TEST_F(PageFixture, StateAndPathOperators)
{
    page->GStateRestore();  // nothing at depth 1
    page->NoDash();         // the stored dash already
    page->SetDash("[3 3] 0");
    page->SetDash("[3 3] 0");
    page->Clip();           // no path started
    page->NewPath();
    // Device y is flipped: 842 - 72 gives 770.
    page->DevMoveTo(72, 72);
    page->Clip();
    page->Fill();
    page->Clip();           // after painting nothing until the next canvas-unit path
    page->SetLineCap(1);
    page->SetLineJoin(2);
    page->DevSetLineWidth(3);
    // 1/3 is written as 0.3333.
    page->SetRGBFillColor(1, 0.5, 1.0 / 3);
    page->GStateSave();
    // 90 degrees gives cos 0 and sin 1, hence the matrix 0 1 -1 0 0 0.
    page->Rotate(90);
    // The corners are put in order: left 10 and width 10, while the device y 30 flips to 812 with
    // height 20.
    page->DevRectangle(20, 10, 10, 30);
    page->EoFillAndStroke();
    page->GStateRestore();
    EXPECT_EQ(Drawn(), (Lines{"[3 3] 0 d", "n", "72 770 m", "W", "f", "1 J", "2 j", "3 w", "1 0.5 0.3333 rg", "q",
                              "0 1 -1 0 0 0 cm", "10 812 10 20 re", "B*", "Q"}));
}

TEST_F(PageFixture, GeometryAndLocking)
{
    // Size 3 in landscape is 1190 wide and 842 high.
    page->SetSize(3);
    page->SetOrientation(1);
    EXPECT_EQ(page->Width(), 1190);
    EXPECT_EQ(page->Height(), 842);
    page->SetOrientation(0);
    page->SetOrientation(1);
    page->SetSize(3);
    EXPECT_EQ(page->Width(), 1190);
    // Neither 0 nor 20 changes the width here.
    page->SetSize(0);
    page->SetSize(20);
    EXPECT_EQ(page->Width(), 1190);
    page->SetSize(2);
    page->SetOrientation(0);
    EXPECT_EQ(page->DevGetWidth(), 595);
    page->SetSize(2);  // DevGetWidth does not lock
    // Drawing locks the page: size, orientation, a canvas and an image are all refused after it.
    page->DevMoveTo(0, 0);
    EXPECT_THROW(page->SetSize(1), TPDFException);
    EXPECT_THROW(page->SetOrientation(1), TPDFException);
    EXPECT_THROW(page->CreateCanvas(), TPDFException);
    EXPECT_THROW(page->ShowImage(0, 0, 0, 1, 1, 0), TPDFException);
}

TEST(WriterPageTest, DevGetWidthAtNinetySixDpi)
{
    MemoryDocument m;
    m.doc.Resolution = 96;
    m.doc.BeginDoc();
    // 595 points at 96 dpi: 595 × 96 / 72 is 793.3, written as 793.
    EXPECT_EQ(m.doc.CurrentPage()->DevGetWidth(), 793);
    m.doc.Abort();
}

TEST_F(PageFixture, ShapesGivenThePathsOfTheirDefinitions)
{
    // Four Bézier quarters in page units with no flip; 5.5228 is the radius 10 times the
    // control-point factor 0.55228.
    page->Circle(0, 0, 10);
    EXPECT_EQ(Drawn(), (Lines{"10 0 m", "10 5.5228 5.5228 10 0 10 c", "-5.5228 10 -10 5.5228 -10 0 c",
                              "-10 -5.5228 -5.5228 -10 0 -10 c", "5.5228 -10 10 -5.5228 10 0 c"}));
}

TEST_F(PageFixture, ArcsAreCutIntoQuarterTurns)
{
    // A quarter turn is one move and one curve.
    page->ArcAngles(0, 0, 21, 21, 0, 90);
    Lines lines = Drawn();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "20.4999 10.4999 m");
    EXPECT_EQ(lines[1].back(), 'c');
    // 100 degrees needs two curves, so three more lines are added.
    page->ArcAngles(0, 0, 21, 21, 0, 100);
    EXPECT_EQ(Drawn().size(), 5u);
    // Equal start and end angles draw a move and a line instead of curves.
    page->ArcAngles(0, 0, 21, 21, 30, 30);
    lines = Drawn();
    EXPECT_EQ(lines[5].back(), 'm');
    EXPECT_EQ(lines[6].back(), 'l');
    page->RotatedRectangle(1, 2, 3, 4, 0);
    lines = Drawn();
    // With angle 0 the 3 by 4 rectangle closes with a line back to its start.
    EXPECT_EQ(Lines(lines.end() - 5, lines.end()), (Lines{"1 2 m", "4 2 l", "4 6 l", "1 6 l", "1 2 l"}));
}

TEST_F(PageFixture, WholeEllipseFromEqualRadialsAndPieClips)
{
    page->DevArc(0, 0, 101, 51, 100, 25, 100, 25);
    // Equal radials: four quarter curves after the move.
    EXPECT_EQ(Drawn().size(), 5u);
    page->Fill();
    // A pie used as a clip keeps its path.
    page->DevPie(0, 0, 101, 51, 100, 0, 0, 0);
    page->Clip();
    EXPECT_EQ(Drawn().back(), "W");
    page->DevRoundRect(10, 10, 50, 30, 8, 6);
    // A rounded rectangle ends by closing its path.
    EXPECT_EQ(Drawn().back(), "h");
}

}  // namespace
