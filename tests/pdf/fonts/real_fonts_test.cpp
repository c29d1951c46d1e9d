// Every font that pdffonts lists in PDFs made at test time by Ghostscript, groff, ReportLab and
// cairo loads, with the type pdffonts reports, and draws glyphs.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/font_test_support.h"
#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/truetype_rasterizer.h"
#include "pdf/fonts/charstring_font.h"
#include "pdf/objects/objects.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace pdf {
namespace {

// One row of the pdffonts table: the type words joined by single blanks, embedded only when the
// emb column reads "yes", and the object number used to look the font up.
struct ListedFont {
    std::string name, type;
    bool embedded = false;
    int object = 0;
};

// pdffonts' table: name, type (one or more words), encoding, emb, sub, uni, object number, generation.
std::vector<ListedFont> listFonts(const std::filesystem::path &pdf, const testsupport::TempDir &dir) {
    const auto out = dir / "fonts.txt";
    std::vector<ListedFont> fonts;
    // A failing pdffonts run yields an empty list, which check then reports through its expected
    // count.
    if (testsupport::runCommand("pdffonts '" + pdf.string() + "' > '" + out.string() + "' 2>/dev/null") != 0)
        return fonts;
    std::ifstream in(out);
    std::string line;
    // The two lines read here and dropped are the column heading and the rule of dashes under it.
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // Eight words is the shortest row: name, a one-word type, encoding, emb, sub, uni, object
        // and generation.
        if (w.size() < 8)
            continue;
        ListedFont font;
        font.name = w[0];
        // Fields are counted from the end because the type may span words. For "Helvetica Type 1
        // Standard no no no 12 0" (9 words), the object is w[7] = 12 and emb is w[4] = no. The
        // loop below takes i = 1 and 2, giving "Type 1".
        font.object = std::stoi(w[w.size() - 2]);
        font.embedded = w[w.size() - 5] == "yes";
        // The type runs from the second word up to the encoding, the word before emb.
        for (std::size_t i = 1; i + 6 < w.size(); ++i)
            font.type += (font.type.empty() ? "" : " ") + w[i];
        fonts.push_back(font);
    }
    return fonts;
}

// The type pdffonts would give the record.
std::string typeOf(const TPDFFontRecord &record) {
    // CharStringType 2 marks Type 2 charstrings, so any other rasterizer, or none, counts as not
    // CFF.
    const auto *type1 = dynamic_cast<const TPDFCharStringFont *>(record.Rasterizer.get());
    const bool cff = type1 && type1->CharStringType() == 2;
    // A simple font that is neither Type 3 nor TrueType falls through to Type 1C or Type 1 by the
    // same CFF test.
    if (record.Composite)
        return record.Subtype == "CIDFontType2" ? "CID TrueType" : cff ? "CID Type 0C" : "CID Type 0";
    if (record.Subtype == "Type3")
        return "Type 3";
    if (record.Subtype == "TrueType")
        return "TrueType";
    return cff ? "Type 1C" : "Type 1";
}

class RealFonts : public ::testing::Test {
protected:
    // Each listed font is selected by its object number through a collection that loads
    // rasterizers and has the fake provider for installed fonts. expectedFonts is only a lower
    // bound, so extra rows are checked too.
    void check(const std::filesystem::path &pdf, std::size_t expectedFonts) {
        ASSERT_TRUE(std::filesystem::exists(pdf)) << pdf;
        const auto listed = listFonts(pdf, dir);
        ASSERT_GE(listed.size(), expectedFonts) << pdf;
        platform::TMemoryStream stream(testsupport::readFile(pdf));
        TSmartPDFReader reader(stream);
        ASSERT_EQ(reader.GetStatus(), 0);
        fonttest::FakeFontProvider provider;
        TPDFFontCollection fonts;
        fonts.FontProvider = &provider;
        fonts.LoadRasterizers = true;
        fonts.OnResolve = &reader;
        for (const auto &font : listed) {
            SCOPED_TRACE(pdf.filename().string() + " " + font.name + " (" + font.type + ")");
            // Cleared per font, so the emptiness check below sees only requests made while loading
            // this font.
            provider.requests.clear();
            TGlyphWidths widths{};
            // The generation pdffonts prints is not used; the reference is built with generation
            // 0.
            fonts.SelectFont(*reader.OwnStructure().NewIndRef(font.object, 0), widths);
            const TPDFFontRecord &record = *fonts.CurrentFont;
            EXPECT_EQ(typeOf(record), font.type);
            // Type 3 fonts stop after the type check.
            if (font.type == "Type 3")
                continue;
            // Embedded programs load without asking for an installed font.
            if (font.embedded) {
                // The streamed front() runs only when the expectation fails, that is when the list
                // is not empty.
                EXPECT_TRUE(provider.requests.empty()) << provider.requests.front();
            }
            int drawn = 0;
            // A composite font's code is taken as a glyph id through a "GID:" name, a simple
            // font's through its GlyphNames entry. Without a rasterizer nothing is drawn and the
            // count check fails.
            for (int code = 0; code < 256 && record.Rasterizer; ++code) {
                fonttest::OutlineCanvas canvas;
                const std::string name = record.Composite ? "GID:" + std::to_string(code) : record.GlyphNames[code];
                record.Rasterizer->DrawGlyph(&canvas, TPDFMatrix{}, name, 0, 0);
                drawn += !canvas.outline.empty();
            }
            EXPECT_GT(drawn, 3);
            if (!record.Composite) {
                // Some code from 32 to 126 must have a width above zero; the end iterator at 127
                // is excluded.
                EXPECT_GT(*std::max_element(widths.begin() + 32, widths.begin() + 127), 0);
            }
        }
    }

    std::filesystem::path make(const std::string &name, const std::string &text) {
        const auto path = dir / name;
        testsupport::writeFile(path, text);
        return path;
    }

    testsupport::TempDir dir;
};

// Five standard fonts, each set once, so every conversion of this page must list at least five.
const char kPostScript[] =
    "%!PS\n"
    "/Helvetica-Bold findfont 14 scalefont setfont 72 720 moveto (Fonts: Helvetica-Bold) show\n"
    "/Times-Roman findfont 12 scalefont setfont 72 700 moveto (Times-Roman with fi and \\(parens\\)) show\n"
    "/Courier findfont 12 scalefont setfont 72 680 moveto (Courier 0123456789) show\n"
    "/Symbol findfont 12 scalefont setfont 72 660 moveto (abgd) show\n"
    "/ZapfDingbats findfont 12 scalefont setfont 72 640 moveto (3456) show\n"
    "showpage\n";

TEST_F(RealFonts, Ghostscript) {
    if (!testsupport::requireTools({"ps2pdf", "pdffonts"}))
        return;
    const auto ps = make("page.ps", kPostScript);
    // The same page twice, the second time with embedding off, so fonts whose emb column may read
    // no, for which requests go unchecked, are covered too.
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && ps2pdf page.ps embedded.pdf && "
                                      "ps2pdf -dEmbedAllFonts=false page.ps plain.pdf"),
              0);
    check(dir / "embedded.pdf", 5);
    check(dir / "plain.pdf", 5);
}

TEST_F(RealFonts, Groff) {
    if (!testsupport::requireTools({"groff", "pdffonts"}))
        return;
    // The title and the italic, bold and constant-width runs must yield at least three fonts.
    make("page.ms", ".TL\nA Title in Bold\n.PP\nSome text in \\fIitalic\\fP and \\fBbold\\fP, "
                    "with \\f(CWconstant width\\fP too.\n");
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && groff -ms -Tpdf page.ms > groff.pdf 2>/dev/null"), 0);
    check(dir / "groff.pdf", 3);
}

TEST_F(RealFonts, ReportLabAndCairo) {
    if (!testsupport::requireTools({"pdffonts", "pdftocairo"}))
        return;
    if (!std::filesystem::exists(fonttest::kDejaVuSans))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    // The script embeds DejaVu Sans as TrueType with non-Latin text and sets a line in Helvetica,
    // so two fonts are expected.
    make("page.py", std::string("import sys\n"
                                "from reportlab.pdfgen import canvas\n"
                                "from reportlab.pdfbase import pdfmetrics\n"
                                "from reportlab.pdfbase.ttfonts import TTFont\n"
                                "pdfmetrics.registerFont(TTFont('DejaVu', '") +
                        fonttest::kDejaVuSans +
                        "'))\n"
                        "c = canvas.Canvas(sys.argv[1])\n"
                        "c.setFont('DejaVu', 14)\n"
                        "c.drawString(72, 720, 'TrueType text: \\u00c4rger \\u03b1\\u03b2\\u03b3 \\u2013 fine')\n"
                        "c.setFont('Helvetica', 12)\n"
                        "c.drawString(72, 700, 'Helvetica, not embedded')\n"
                        "c.save()\n");
    // Any failure of the script, not only a missing module, skips the test.
    if (testsupport::runCommand("cd '" + dir.path().string() + "' && /usr/bin/python3 page.py reportlab.pdf 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-reportlab missing";
    check(dir / "reportlab.pdf", 2);
    // cairo writes subset TrueType and CID fonts.
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && pdftocairo -pdf reportlab.pdf cairo.pdf"), 0);
    check(dir / "cairo.pdf", 2);
    // The page is written again, and its Ghostscript PDF is passed through cairo, which must still
    // list five fonts.
    make("page.ps", kPostScript);
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() +
                                      "' && ps2pdf page.ps gs.pdf && pdftocairo -pdf gs.pdf gs-cairo.pdf"),
              0);
    check(dir / "gs-cairo.pdf", 5);
}

}  // namespace
}  // namespace pdf
