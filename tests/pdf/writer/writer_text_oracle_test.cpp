// Documents of text in the pinned fonts, checked by Poppler, MuPDF and qpdf as readers see them.
#include <gtest/gtest.h>

#include <sstream>

#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pdf/writer/pinned_fonts.h"
#include "writer_test_support.h"

namespace {

using namespace pdfwriter;
using writertest::Capture;

// SetUp runs BeginDoc, so each test draws on the current page of a Flate-compressed file in a
// temporary folder. Each test must call EndDoc before the tools read that file.
struct OracleFixture : ::testing::Test {
    testsupport::TempDir folder;
    TPDFWriterDocument doc;
    std::string file;
    void SetUp() override
    {
        ASSERT_TRUE(pdfwritertest::PinWriterFonts());
        // A missing reader fails SetUp, so no test body runs without all five tools.
        ASSERT_TRUE(testsupport::requireTools({"qpdf", "pdffonts", "pdftotext", "mutool", "pdftoppm"}));
        file = (folder / "text.pdf").string();
        doc.SetFileName(file);
        doc.Compression = ctFlate;
        doc.BeginDoc();
    }
};

// The text with every run of white space made one blank.
std::string Collapsed(const std::string &text)
{
    // Each word is followed by one blank, the last one included, so the column padding of pdffonts
    // becomes a single blank and a whole row can be searched as one string.
    std::istringstream in(text);
    std::string word, out;
    while (in >> word) out += word + " ";
    return out;
}

// UTF-8 to UTF-16 for the test texts.
std::u16string Utf16(const std::string &utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The sequence length comes from the lead byte alone and continuation bytes are not
        // checked, so the input must be valid UTF-8.
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The lead byte keeps its low 7 - n bits. For é, C3 A9 gives n = 2, then 0xC3 & 0x1F = 3,
        // then 3 << 6 | 0x29 = 0xE9.
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // Each code point becomes one UTF-16 unit, so only characters up to U+FFFF come through
        // whole; every test text here stays within that range.
        out += static_cast<char16_t>(cp);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

TEST_F(OracleFixture, FontsTextAndExtraction)
{
    struct Line {
        const char *family;
        std::string text;  // UTF-8
    };
    const std::string common = "Grüße Ålesund café € ΑΒΓ αβγ Жж Щщ";
    const std::vector<Line> lines = {
        {"Liberation Sans", common},  {"Liberation Serif", common},       {"Liberation Mono", common},
        {"DejaVu Sans", common},      {"IPAGothic", common + " 日本語"},
        {"Tahoma", "Grüße Ålesund café € Жж Щщ"},  // Wine's Tahoma has no Greek
    };
    TPDFPage &page = *doc.CurrentPage();
    int y = 40;
    for (const auto &line : lines) {
        page.SetActiveFont(line.family, 0, 12);
        page.DevTextOut(std::string(line.family) + " one byte", 40, y, 0);
        const std::u16string wide = Utf16(line.text);
        page.DevWideTextOut(wide.data(), static_cast<int>(wide.size()), 40, y + 16, 0);
        y += 40;
    }
    // After six families y is 280, and the pixel count at the end of the test looks at that row
    // band.
    page.SetActiveFont("Wingdings", 0, 24);
    page.DevTextOut("Gl", 40, y, 0);
    page.SetActiveFont("Helvetica", 0, 12);
    page.DevTextOut("Helvetica standard", 40, y + 40, 0);
    doc.EndDoc();

    EXPECT_TRUE(writertest::QpdfCheck(file));
    const std::string fonts = Collapsed(Capture("pdffonts '" + file + "' 2>&1"));
    for (const auto &line : lines) {
        // One one-byte TrueType font and one composite font with ToUnicode, both embedded.
        EXPECT_NE(fonts.find(std::string(line.family) + " TrueType WinAnsi yes no no"), std::string::npos) << fonts;
        // In a collapsed pdffonts row, the last three fields are embedded, subset and ToUnicode.
        // The one-byte font has no ToUnicode map and the composite font has one.
        EXPECT_NE(fonts.find(std::string(line.family) + " CID TrueType Identity-H yes no yes"), std::string::npos) << fonts;
    }
    EXPECT_NE(fonts.find("Wingdings TrueType"), std::string::npos) << fonts;
    // Helvetica is a standard font, so it is written without an embedded font program.
    EXPECT_NE(fonts.find("Helvetica Type 1 WinAnsi no no no"), std::string::npos) << fonts;

    const std::string text = Capture("pdftotext -enc UTF-8 '" + file + "' - 2>&1");
    for (const auto &line : lines) {
        // pdftotext must give back each wide line as the same UTF-8 text, and also the family-name
        // line.
        EXPECT_NE(text.find(line.text), std::string::npos) << line.family << "\n" << text;
        EXPECT_NE(text.find(std::string(line.family) + " one byte"), std::string::npos) << text;
    }
    const std::string mupdf = Capture("mutool draw -F txt -o - '" + file + "' 2>&1");
    EXPECT_EQ(mupdf.find("\xEF\xBF\xBD"), std::string::npos) << mupdf;  // U+FFFD
    // lines[3] is the DejaVu Sans line.
    EXPECT_NE(mupdf.find(lines[3].text), std::string::npos) << mupdf;
    // Font warnings only; this MuPDF build says it lacks colour management.
    EXPECT_EQ(Collapsed(mupdf).find("warning", 40), std::string::npos) << mupdf;
    const std::string poppler = Capture("pdftoppm -r 20 -gray '" + file + "' '" + (folder / "page").string() + "' 2>&1");
    // pdftoppm prints nothing when it renders without complaint.
    EXPECT_EQ(poppler, "");

    // The Wingdings symbols are drawn: the area where they stand is not blank.
    const std::string crop = Capture("mutool draw -r 72 -F pgm -o - '" + file + "' 2>/dev/null | tail -c +16");
    // At 72 dpi one pixel is one point. The tail drops the 15-byte binary PGM header of a 595 by
    // 842 page, which leaves one gray byte per pixel in rows of 595.
    ASSERT_GT(crop.size(), 595u * 842u - 1);
    int dark = 0;
    // The box is 24 rows from y and 60 columns from x 40, where the Wingdings text was drawn; a
    // byte below 128 counts as dark.
    for (int row = y; row < y + 24; ++row)
        for (int col = 40; col < 100; ++col) dark += static_cast<unsigned char>(crop[static_cast<std::size_t>(row) * 595 + col]) < 128;
    EXPECT_GT(dark, 20);
}

TEST_F(OracleFixture, CharacterSpacingAdvancesInPoints)
{
    TPDFPage &page = *doc.CurrentPage();
    page.SetActiveFont("Helvetica", 0, 12);
    page.DevSetCharacterSpacing(2);
    page.DevTextOut("AB", 100, 100, 0);
    page.SetActiveFont("Helvetica", 0, 24);
    page.DevTextOut("AB", 100, 200, 0);
    doc.EndDoc();
    const std::string stext = Capture("mutool draw -F stext -o - '" + file + "' 2>&1");
    std::vector<double> xs;
    // Every char element of MuPDF's structured text is scanned in order.
    for (std::size_t at = stext.find("<char "); at != std::string::npos; at = stext.find("<char ", at + 1)) {
        const std::size_t x = stext.find(" x=\"", at);
        // MuPDF adds a space of its own where the gap is wide.
        const bool space = stext.compare(stext.find(" c=\"", at), 6, " c=\" \"") == 0;
        // The x attribute is taken only if it lies inside the same tag.
        if (x != std::string::npos && x < stext.find('>', at) && !space) xs.push_back(std::stod(stext.substr(x + 4)));
    }
    ASSERT_EQ(xs.size(), 4u) << stext;
    // Helvetica's A is 667 units wide, so 667 × 12 / 1000 = 8.004, plus 2 points of spacing.
    EXPECT_NEAR(xs[1] - xs[0], 667 * 12 / 1000.0 + 2, 0.01);  // the width of A and 2 points
    // The spacing stays 2 points at size 24, so the writer must restate it for the new text size
    // rather than let it scale with the font.
    EXPECT_NEAR(xs[3] - xs[2], 667 * 24 / 1000.0 + 2, 0.01);  // written again for the new size
}

TEST_F(OracleFixture, LinksAreAnnotationsWithTheirRectangle)
{
    TPDFPage &page = *doc.CurrentPage();
    page.SetActiveFont("Courier", 0, 10);
    page.DevTextOut("see http://example.org/\xE9t\xE9 and mailto:a@b.example", 100, 50, 0);
    doc.EndDoc();
    EXPECT_TRUE(writertest::QpdfCheck(file));
    // Object 2 must carry an /Annots entry.
    const std::string annots = Capture("mutool show '" + file + "' 2 2>&1");
    EXPECT_NE(annots.find("/Annots"), std::string::npos) << annots;
    const std::string all = Capture("mutool show '" + file + "' grep 2>&1");
    // The non-ASCII byte of the link text comes out in the URI as percent-escaped UTF-8.
    EXPECT_NE(all.find("/URI(http://example.org/%C3%A9t%C3%A9)"), std::string::npos) << all;
    EXPECT_NE(all.find("/URI(mailto:a@b.example)"), std::string::npos) << all;
    // mutool prints the array without blanks. 124 is 100 plus the four Courier characters of "see
    // " at 6 points each.
    EXPECT_NE(all.find("/Rect[124 785 256 792]"), std::string::npos) << all;
}

}  // namespace
