#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/text/line_end_hyphens.h"
#include "pdf/text/page_text.h"
#include "platform/stream.h"
#include "platform/utf8.h"
#include "support/stream_object.h"
#include "support/test_support.h"
#include "support/text_lines.h"

namespace pdf {
namespace {

// The words of the first page of a file made of content (Helvetica as /F1) and page keys.
std::vector<TPDFTextWord> wordsOf(const std::string &content, const std::string &pageKeys = "/MediaBox [0 0 300 300]") {
    platform::TMemoryStream stream(testsupport::pdfOfPages({content}, pageKeys));
    TSmartPDFLink link(stream, "");
    EXPECT_TRUE(link.OK());
    if (!link.OK())
        return {};
    std::string error;
    std::vector<TPDFTextWord> words = ReadWordsOfPage(*link.Document(), *link.Document()->GetPageRef(1), error);
    EXPECT_EQ(error, "");
    return words;
}

TEST(PageText, WordsAndLinesFromTheRuns) {
    const struct {
        const char *name;
        std::string content;
        std::string text;
    } cases[] = {
        {"a word drawn in two strings", "BT /F1 12 Tf 20 200 Td (Rech) Tj (nung) Tj ET", "Rechnung"},
        {"a kerned pair stays one word", "BT /F1 12 Tf 20 200 Td [(Ke) 50 (rn)] TJ ET", "Kern"},
        {"a wide TJ gap parts two", "BT /F1 12 Tf 20 200 Td [(Wort) -400 (zwei)] TJ ET", "Wort zwei"},
        // Squeezed to half its width the blank is narrower than a kerning gap: it still parts them.
        {"a blank inside a string parts words", "BT /F1 12 Tf 50 Tz 20 200 Td (ab cd) Tj ET", "ab cd"},
        {"raised and lowered letters of a logo", "BT /F1 12 Tf 40 200 Td (L) Tj 3.5 2.5 Td (A) Tj 8 -2.5 Td (TEX) Tj ET",
         "LATEX"},
        {"a line drawn right to left reads left to right", "BT /F1 12 Tf 100 200 Td (zwei) Tj -60 0 Td (eins) Tj ET",
         "eins zwei"},
        {"lines in the content's order", "BT /F1 12 Tf 20 100 Td (unten) Tj 0 100 Td (oben) Tj ET", "unten\noben"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOfWords(wordsOf(c.content)), c.text);
    }
}

TEST(PageText, AWordBrokenAtTheLineEndIsJoined) {
    const struct {
        const char *name;
        std::vector<std::string> lines;
        std::string text;
    } cases[] = {
        {"broken between lower-case letters", {"Der Versicherungs-", "nehmer zahlt"}, "Der Versicherungs|nehmer zahlt"},
        {"after an umlaut or a sharp s", {"Stra\337en-", "bahn f\374r M\374ll-", "abfuhr"}, "Stra\303\237en|bahn f\303\274r M\303\274ll|abfuhr"},
        {"over three lines", {"Vertrags-", "strafen-", "klausel"}, "Vertrags|strafen|klausel"},
        {"a part left out keeps its hyphen", {"Ein-", "und Ausgang"}, "Ein-\nund Ausgang"},
        {"also before bzw.", {"Vor-", "bzw. Nachname"}, "Vor-\nbzw. Nachname"},
        {"an upper-case continuation keeps the hyphen", {"per E-", "Mail an M\374ller-", "L\374denscheidt"},
         "per E-|Mail an M\303\274ller-|L\303\274denscheidt"},
        {"a capital before the hyphen keeps it", {"die US-", "amerikanische"}, "die US-|amerikanische"},
        {"a dash alone is no broken word", {"Gedanke -", "strich"}, "Gedanke -\nstrich"},
        {"an amount's dash is none either", {"Preis 100,-", "euro"}, "Preis 100,-\neuro"},
        {"a hyphen inside a line stays", {"Ein- und Ausgang, Kfz-Steuer"}, "Ein- und Ausgang, Kfz-Steuer"},
        {"no hyphen, no join", {"ohne Trenn", "strich"}, "ohne Trenn\nstrich"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // "|": the mark of a joined break, by which the index finds each half alone too.
        std::string text = c.text;
        for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at))
            text.replace(at, 1, platform::utf8::kJoinedBreakText);
        EXPECT_EQ(TextOfWords(wordsOf(testsupport::textLinesContent(c.lines))), text);
    }
    // The halves keep their own boxes on their own lines; the first says it goes on.
    const std::vector<TPDFTextWord> words = wordsOf(testsupport::textLinesContent({"Versicherungs-", "nehmer"}));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Versicherungs");
    EXPECT_TRUE(words[0].joinsNext);
    EXPECT_FALSE(words[1].joinsNext);
    EXPECT_EQ(words[1].line, words[0].line + 1);
    EXPECT_GT(words[0].bottom, words[1].top - 2);
    // "Versicherungs-" in Helvetica is 6.724 em wide, 6.391 em without its hyphen.
    EXPECT_NEAR(words[0].right - words[0].left, 6.724 * 12, 0.01) << "the box still holds the hyphen";
}

TEST(PageText, LineEndJoinTable) {
    const struct {
        const char *end, *next;
        TLineEndJoin join;
    } cases[] = {
        {"Versicherungs-", "nehmer", TLineEndJoin::DropHyphen},
        {"ver\u2010", "\u00e4ndert", TLineEndJoin::DropHyphen},  // the Unicode hyphen, a lower-case umlaut
        {"Betriebskosten\u00ad", "abrechnung", TLineEndJoin::DropHyphen},  // a soft hyphen as drawn
        {"Ein-", "und", TLineEndJoin::None},
        {"Haupt-", "oder", TLineEndJoin::None},
        {"Vor-", "bzw.", TLineEndJoin::None},
        {"E-", "Mail", TLineEndJoin::KeepHyphen},
        {"Zwei-", "Zimmer-Wohnung", TLineEndJoin::KeepHyphen},
        {"DIN-", "konform", TLineEndJoin::KeepHyphen},
        {"2-", "zeilig", TLineEndJoin::KeepHyphen},
        {"Anlage-", "3", TLineEndJoin::KeepHyphen},
        {"-", "weiter", TLineEndJoin::None},
        {"100,-", "euro", TLineEndJoin::None},
        {"Wort", "weiter", TLineEndJoin::None},
        {"Wort-", "(weiter)", TLineEndJoin::None},
        {"Wort-", "", TLineEndJoin::None},
        {"", "weiter", TLineEndJoin::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LineEndJoin(c.end, c.next), c.join) << c.end << " | " << c.next;
}

// What the page does not show is not its text, as pdftotext leaves it out: runs wholly outside
// the crop box, whatever the page's turn; a word the box cuts stays.
TEST(PageText, TextWhollyOutsideTheCropBoxIsLeftOut) {
    const std::string content = "BT /F1 12 Tf 100 150 Td (innen) Tj ET "
                                "BT /F1 12 Tf 5 150 Td (links) Tj ET "
                                "BT /F1 12 Tf 260 150 Td (rechts) Tj ET "
                                "BT /F1 12 Tf 100 270 Td (oben) Tj ET "
                                "BT /F1 12 Tf 100 20 Td (unten) Tj ET "
                                "BT /F1 12 Tf 40 100 Td (Randwort) Tj ET "
                                "BT /F1 12 Tf 100 -40 Td (unterhalb) Tj ET "
                                "1 0 0 1 400 0 cm BT /F1 12 Tf 0 150 Td (verschoben) Tj ET";
    const struct {
        const char *name, *pageKeys, *text;
    } cases[] = {
        {"a crop box", "/MediaBox [0 0 300 300] /CropBox [50 50 250 250]", "innen\nRandwort"},
        {"turned a quarter", "/MediaBox [0 0 300 300] /CropBox [50 50 250 250] /Rotate 90", "innen\nRandwort"},
        {"turned upside down", "/MediaBox [0 0 300 300] /CropBox [50 50 250 250] /Rotate 180", "innen\nRandwort"},
        {"the media box alone", "/MediaBox [0 0 300 300]", "links innen rechts\noben\nunten\nRandwort"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOfWords(wordsOf(content, c.pageKeys)), c.text);
    }
}

// What an annotation's appearance draws (a filled field, a typewriter box) is marked as such, and
// never joins the page's own words, even where it touches them.
TEST(PageText, AnAnnotationsWordsAreMarkedAndStayApart) {
    using testsupport::streamObject;
    // The page prints one word at (20, 200); a field at rect draws its value at its lower left.
    const auto words = [&](const std::string &printed, const std::string &rect, const std::string &value) {
        platform::TMemoryStream file(testsupport::pdfOfObjects({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>"
            " /Annots [6 0 R] >>",
            streamObject("", "BT /F1 12 Tf 20 200 Td (" + printed + ") Tj ET"),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Feld) /Rect [" + rect + "] /AP << /N 7 0 R >> >>",
            streamObject("/Type /XObject /Subtype /Form /BBox [0 0 100 16] /Resources << /Font << /Helv 5 0 R >> >>",
                   "BT /Helv 12 Tf 0 4 Td (" + value + ") Tj ET"),
        }));
        TSmartPDFLink link(file, "");
        EXPECT_TRUE(link.OK());
        std::string error;
        if (!link.OK())
            return std::vector<TPDFTextWord>{};
        return ReadWordsOfPage(*link.Document(), *link.Document()->GetPageRef(1), error);
    };
    const struct {
        const char *name;
        std::string printed, rect, value;
        std::string text;
    } cases[] = {
        // "Datum:" ends at about x 58.7.
        {"a value right after its printed label", "Datum:", "59 196 159 212", "03.01.2025", "Datum: 03.01.2025"},
        {"a value on the line below a hyphen", "Versicherungs-", "20 146 120 162", "nehmer", "Versicherungs-\nnehmer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TPDFTextWord> read = words(c.printed, c.rect, c.value);
        EXPECT_EQ(TextOfWords(read), c.text);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_FALSE(read[0].annotation);
        EXPECT_TRUE(read[1].annotation);
    }
}

}  // namespace
}  // namespace pdf
