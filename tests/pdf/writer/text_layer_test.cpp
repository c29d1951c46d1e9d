// The invisible text layer: recognised words written in the glyphless font read back by other
// readers where they stand, umlauts and ß included.
#include <gtest/gtest.h>

#include <filesystem>

#include "pdf/writer/glyphless_font.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "pdf/writer/text_layer.h"
#include "writer_test_support.h"

namespace {

using pdfwriter::TOcrWord;

// A few German words on two lines, in view points (origin top left).
std::vector<TOcrWord> GermanWords()
{
    return {
        {"Rechnung", 72, 100, 160.5, 118, 114, 0},
        {"Größe", 170, 100, 221, 118, 114, 0},
        {"Fuß", 230.25, 101, 262, 118, 114, 0},
        {"Äpfel", 72, 140, 110, 160, 155, 16},
        {"über", 120, 140, 150.75, 160, 155, 16},
        {"Öl", 160, 141, 176, 160, 155, 16},
    };
}

// pdftotext's box of a word: its top is the baseline less the font's ascent, its bottom the
// baseline less the (negative) descent.
double BaselineOf(const writertest::BoxWord &w)
{
    const double size = (w.YMax - w.YMin) * 1000.0 / (pdfwriter::kGlyphlessAscent - pdfwriter::kGlyphlessDescent);
    return w.YMax + pdfwriter::kGlyphlessDescent * size / 1000.0;
}

void ExpectWordsWhereGiven(const std::string &file, int page, const std::vector<TOcrWord> &words)
{
    const std::vector<writertest::BoxWord> found = writertest::PdfToTextWords(file, page);
    ASSERT_EQ(found.size(), words.size()) << writertest::Capture("pdftotext -bbox '" + file + "' -");
    for (std::size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].Text);
        EXPECT_EQ(found[i].Text, words[i].Text);
        EXPECT_NEAR(found[i].XMin, words[i].Left, 1.0);
        EXPECT_NEAR(found[i].XMax, words[i].Right, 1.0);
        EXPECT_NEAR(BaselineOf(found[i]), words[i].Baseline, 1.0);
    }
}

// A new page in each rotation carries the layer; pdftotext reads each word, in order and in its
// box on the page as shown.
TEST(TextLayer, NewPagesExtractWhereTheWordsStand)
{
    if (!testsupport::requireTools({"pdftotext", "qpdf", "mutool"})) return;
    testsupport::TempDir temp;
    const std::string file = (temp / "layer.pdf").string();
    pdfwriter::TPDFWriterDocument doc;
    doc.Compression = pdfwriter::ctFlate;
    doc.SetFileName(file);
    doc.BeginDoc();
    for (int rotation = 0; rotation < 4; ++rotation) {
        if (rotation > 0) doc.NewPage();
        doc.CurrentPage()->SetRotate(rotation);
        doc.CurrentPage()->ShowTextLayer(GermanWords());
    }
    doc.EndDoc();
    EXPECT_TRUE(writertest::QpdfCheck(file));
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        ExpectWordsWhereGiven(file, page, GermanWords());
    }
    // MuPDF loads the made font program and finds the words too; the layer paints nothing.
    const std::string text = writertest::Capture("mutool draw -F txt '" + file + "' 1 2>&1");
    EXPECT_NE(text.find("Größe Fuß"), std::string::npos) << text;
    EXPECT_EQ(text.find("error"), std::string::npos) << text;
}

// Words that cannot be placed are left out; a broken UTF-8 byte becomes U+FFFD.
TEST(TextLayer, OperatorsSkipUnplaceableWords)
{
    const pdfwriter::TPageFrame frame;
    const std::vector<TOcrWord> words = {
        {"", 10, 10, 50, 20, 18, 0},        // empty
        {"zero", 10, 10, 10, 20, 18, 0},    // no width
        {"flat", 10, 10, 50, 10, 10, 0},    // no height, no size
        {"a\xFF", 10, 10, 50, 20, 18, 10},  // kept: two glyphs
    };
    const std::vector<std::string> lines = pdfwriter::TextLayerOperators(words, frame, "F");
    const std::vector<std::string> expected = {"q", "BT", "3 Tr", "/F 10 Tf", "400 Tz", "1 0 0 1 10 824 Tm",
                                               "<0061FFFD> Tj", "ET", "Q"};
    EXPECT_EQ(lines, expected);
}

// The made font program is a TrueType file that FreeType's reader (through fontTools here) takes.
TEST(TextLayer, GlyphlessProgramIsWellFormed)
{
    if (!testsupport::requireTools({"/usr/bin/python3"})) return;
    testsupport::TempDir temp;
    testsupport::writeFile(temp / "g.ttf", pdfwriter::GlyphlessTrueType());
    const std::string out = writertest::Capture("cd '" + temp.path().string() + "' && /usr/bin/python3 -m fontTools.ttx -q g.ttf 2>&1 && grep -c '<GlyphID' g.ttx");
    EXPECT_EQ(out, "2\n");
}

}  // namespace
