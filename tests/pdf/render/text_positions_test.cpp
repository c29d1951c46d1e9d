// Glyph positions on real pages against pdftotext's word boxes: for PDFs made at test time by
// groff and by Ghostscript (standard fonts, a Type 3 font drawn with rectangles and strokes, and a
// Type 3 bitmap font), the first glyph of each word lies within 1 pt of poppler's.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/recording_canvas.h"
#include "pdf/fonts/font_collection.h"
#include "pdf/fonts/font_test_support.h"
#include "pdf/objects/objects.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/interpret/text_operators.h"
#include "pdf/render/interpret/type3_rasterizer.h"
#include "pdf/render/outputs/canvas_output.h"
#include "platform/stream.h"
#include "support/test_support.h"

namespace pdf {
namespace {

// One pdftotext word: its text and its left edge (xMin) in points.
struct Word {
    std::string text;
    double x;
};

// pdftotext's words of page 1.
std::vector<Word> popplerWords(const std::filesystem::path &pdf, const testsupport::TempDir &dir) {
    // With -bbox, pdftotext writes an HTML page with one <word xMin="…" …> element per word; it
    // goes into the test's temporary directory.
    const auto html = dir / "words.html";
    std::vector<Word> words;
    // If pdftotext fails, the list comes back empty, and compare's minimum-word assertion then
    // fails.
    if (testsupport::runCommand("pdftotext -f 1 -l 1 -bbox '" + pdf.string() + "' '" + html.string() + "'") != 0)
        return words;
    std::ifstream in(html);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string open = "<word xMin=\"";
    // Each search restarts one character past the last match, so every "<word xMin=" opening is
    // visited once, in document order.
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        // number is where xMin's value starts; the word's text lies between the end of the opening
        // tag and "</word>".
        const std::size_t number = at + open.size(), tagEnd = text.find('>', at), close = text.find("</word>", at);
        if (tagEnd == std::string::npos || close == std::string::npos)
            break;
        // std::stod reads only the leading number of the 20-character window and stops at the
        // closing quote: "72.000000\" yMin=…" gives 72.
        words.push_back({text.substr(tagEnd + 1, close - tagEnd - 1), std::stod(text.substr(number, 20))});
    }
    return words;
}

class TextPositions : public ::testing::Test {
protected:
    // Our glyphs of page 1: one character each with its x in user space.
    void render(const std::filesystem::path &pdf) {
        platform::TMemoryStream stream(testsupport::readFile(pdf));
        TSmartPDFReader reader(stream);
        ASSERT_EQ(reader.GetStatus(), 0);
        const auto resolve = [&](TPDFObject *object) { return reader.Resolve(object); };
        // The catalog is found through the trailer's /Root, and from it the /Pages tree.
        auto *root = pdf_cast<TPDFDictionary>(resolve(reader.GetTrailerValue("Root")));
        ASSERT_NE(root, nullptr);
        auto *page = pdf_cast<TPDFDictionary>(resolve(root->GetValue("Pages")));
        // Descends through the first Kids entry until a leaf page is reached; the depth bound of 8
        // ends the walk on a looping or very deep tree.
        for (int depth = 0; page && page->GetValue("Kids") && depth < 8; ++depth) {
            const auto *kids = pdf_cast<TPDFArray>(resolve(page->GetValue("Kids")));
            page = kids ? pdf_cast<TPDFDictionary>(resolve(kids->GetItem(0))) : nullptr;
        }
        ASSERT_NE(page, nullptr);
        // The fake provider stands in for system fonts, and the installed Type 3 rasterizers let
        // Type 3 glyphs be drawn as well as positioned.
        fonttest::FakeFontProvider provider;
        TPDFFontCollection fonts;
        fonts.FontProvider = &provider;
        fonts.LoadRasterizers = true;
        fonts.OnResolve = &reader;
        InstallType3Rasterizers(fonts);
        TPDFTextShow text(fonts);
        // Keeps xs[i] as the x of byte i of chars: a glyph whose text is several UTF-8 bytes fills
        // every new byte with the glyph's origin m.e, so a glyph "fi" at x 100 adds two bytes,
        // both at 100. Empty or blank glyph text adds a single space.
        text.OnGlyph = [&](std::uint32_t, const std::string &glyphText, const TPDFMatrix &m) {
            if (!glyphText.empty() && glyphText != " ") {
                chars += glyphText;
                xs.resize(chars.size(), m.e);
            } else {
                chars += ' ';
                xs.push_back(m.e);
            }
        };
        TPDFRenderContext context;
        context.TextOperators = &text;
        context.OnResolve = &reader;
        TPDFContentInterpreter interpreter(context);
        TPDFRecordingCanvas canvas;
        TPDFCanvasOutput output(canvas);
        interpreter.InterpretContent(output, page, nullptr);
        EXPECT_EQ(interpreter.ErrorText(), "");
        // Counts path starts and image draws, which shows the glyphs were painted, including Type
        // 3 rectangles, strokes and imagemasks.
        drawn = std::count_if(canvas.Calls().begin(), canvas.Calls().end(),
                              [](const std::string &c) { return c.rfind("MoveTo", 0) == 0 || c.rfind("DrawImage", 0) == 0; });
    }

    // Every poppler word is found in order in our text, its first glyph within 1 pt.
    void compare(const std::filesystem::path &pdf, std::size_t minimumWords) {
        render(pdf);
        const auto words = popplerWords(pdf, dir);
        ASSERT_GE(words.size(), minimumWords) << pdf;
        // from moves past each match, so the words must appear in order; a word that is not found
        // is skipped rather than failed.
        std::size_t from = 0, matched = 0;
        for (const auto &word : words) {
            const std::size_t at = chars.find(word.text, from);
            if (at == std::string::npos)
                continue;
            ++matched;
            // The x of the match's first byte is the first glyph's origin, which is compared with
            // poppler's xMin.
            EXPECT_NEAR(xs[at], word.x, 1.0) << pdf.filename() << " word \"" << word.text << "\"";
            from = at + word.text.size();
        }
        // At least 90 % of the words must match, in integer form: with 30 words, 27 are needed.
        EXPECT_GE(matched * 10, words.size() * 9) << pdf.filename() << ": " << chars;
        EXPECT_GT(drawn, 0);
    }

    testsupport::TempDir dir;
    std::string chars;
    std::vector<double> xs;  // x of each byte of chars
    std::ptrdiff_t drawn = 0;
};

// Title, italic, bold and a justified paragraph, so word spacing is stretched across several
// lines.
TEST_F(TextPositions, Groff) {
    // Without the tools the test passes without checking anything.
    if (!testsupport::requireTools({"groff", "pdftotext"}))
        return;
    testsupport::writeFile(dir / "page.ms", ".TL\nWord Positions\n.PP\nThe quick brown fox jumps over the lazy dog; "
                                            "\\fIitalic words\\fP and \\fBbold words\\fP follow, then a justified "
                                            "paragraph that runs over more than one line so that word spacing is "
                                            "stretched by the formatter to fill each line to the margin.\n");
    // Runs inside the temporary directory and discards groff's warnings.
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && groff -ms -Tpdf page.ms > groff.pdf 2>/dev/null"), 0);
    compare(dir / "groff.pdf", 30);
}

// MakeFont defines a Type 3 font. In Boxes, A is a filled square, B a stroked square and C a
// stroked diagonal. In Bits, every non-space glyph is an 8×8 imagemask. The advance is (code − 65)
// × 200 + 500 font units: A 500, B 700, C 900, and 300 for the space. At 24 pt, A advances 12 pt.
const char kType3PostScript[] = R"(%!PS
/MakeFont { % name bitmap
  /bitmap exch def
  8 dict begin
  /FontType 3 def
  /FontMatrix [0.001 0 0 0.001 0 0] def
  /FontBBox [0 0 1000 1000] def
  /Encoding 256 array def 0 1 255 { Encoding exch /.notdef put } for
  Encoding 65 /A put Encoding 66 /B put Encoding 67 /C put Encoding 32 /space put
  /Bitmap bitmap def
  /BuildChar {
    exch begin
    dup 32 eq { pop 300 0 setcharwidth } {
      dup 65 sub 200 mul 500 add 0 0 0 900 900 setcachedevice
      Bitmap {
        pop gsave 900 900 scale 8 8 true [8 0 0 8 0 0] <AA55AA55AA55AA55> imagemask grestore
      } {
        dup 65 eq { 50 50 500 500 rectfill } if
        dup 66 eq { 40 setlinewidth 50 50 600 600 rectstroke } if
        67 eq { 40 setlinewidth newpath 50 50 moveto 800 800 lineto stroke } if
      } ifelse
    } ifelse
    end
  } def
  currentdict end definefont pop
} def
/Boxes false MakeFont
/Bits true MakeFont
/Helvetica findfont 14 scalefont setfont 72 740 moveto (Standard text before the Type 3 lines) show
/Boxes findfont 24 scalefont setfont 72 700 moveto (AB CAB BCA) show
72 660 moveto (ABC) show ( ) show (CC AA) show
/Bits findfont 18 scalefont setfont 72 620 moveto (ABC BA CAB) show
/Times-Roman findfont 12 scalefont setfont 72 580 moveto (Times after the bitmaps) show
showpage
)";

// Standard fonts above and below the Type 3 lines check that positions stay right after a Type 3
// font is used.
TEST_F(TextPositions, GhostscriptWithType3Fonts) {
    if (!testsupport::requireTools({"ps2pdf", "pdftotext"}))
        return;
    testsupport::writeFile(dir / "page.ps", kType3PostScript);
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path().string() + "' && ps2pdf page.ps gs.pdf"), 0);
    // The page has fewer words than the groff page, so 15 is the minimum.
    compare(dir / "gs.pdf", 15);
}

}  // namespace
}  // namespace pdf
