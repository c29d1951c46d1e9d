// Text drawn as MuPDF draws it where the font is the hard part: fonts that are not embedded,
// whose name and descriptor choose the face that stands in, and embedded programs whose own font
// matrix is not the usual thousandth of the em, under turned and upright text matrices. Each page
// is made here and judged against `mutool draw` by the marks ours leaves out (and, where both
// should draw alike, by the marks ours adds).

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "support/page_fidelity.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include "pdf/fonts/font_program_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = testsupport::kMarksDpi;

testsupport::GrayImage renderOurs(const std::filesystem::path &file, int page) {
    pdf::TSmartPDFLink link(file, "", true);
    const pdf::TPDFIndRef *ref = link.OK() ? link.Document()->GetPageRef(page) : nullptr;
    if (!ref)
        return {};
    std::string error;
    const pdf::TPDFBitmap bitmap =
        link.Document()->RenderPageBitmap(*ref, kDpi, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
    return bitmap.Empty() ? testsupport::GrayImage{}
                          : testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
}

// A box glyph of a program whose em is 2048 units: left, width and height in thousandths of the
// em, so that the page shows where each letter lands. Type 1 charstrings start with hsbw.
std::string boxGlyph(int type, int left, int width, int height) {
    const auto units = [](int thousandths) { return thousandths * 2048 / 1000; };
    fonttest::CharString c(type);
    if (type == 1)
        c.n(0).n(units(600)).op(13);
    c.n(units(left)).n(0).op(21).n(units(width)).op(6).n(units(height)).op(7).n(-units(width)).op(6);
    if (type == 1)
        c.op(9);
    return c.op(14).bytes();
}

// The Widths entries for codes 32 to 126 from the AFM file of a URW font (codes of its own
// encoding), each times scale.
std::string afmWidths(const std::string &font, double scale = 1) {
    std::ifstream in("/usr/share/fonts/type1/urw-base35/" + font + ".afm");
    std::vector<int> widths(95, 0);
    for (std::string line; std::getline(in, line);) {
        int code = 0, width = 0;
        if (std::sscanf(line.c_str(), "C %d ; WX %d", &code, &width) == 2 && code >= 32 && code <= 126)
            widths[static_cast<std::size_t>(code - 32)] = static_cast<int>(width * scale);
    }
    std::string entries = "/FirstChar 32 /LastChar 126 /Widths [";
    for (const int w : widths)
        entries += std::to_string(w) + " ";
    return entries + "]";
}

struct Letter {
    char code;
    int sid;  // its standard string id in a CFF program
    int left, width, height;
};
constexpr Letter kLetters[] = {{'A', 34, 50, 500, 700}, {'B', 35, 100, 150, 450}, {'C', 36, 40, 400, 250}, {'D', 37, 200, 300, 600}};

}  // namespace

// A Type1C subset and a Type 1 program with FontMatrix 1/2048, shown turned by 90 degrees and
// upright: the letters advance by the font's Widths (thousandths of text space) whatever the
// program's matrix, so they sit where MuPDF puts them instead of twice as far apart.
TEST(FontPages, ProgramsWithTheirOwnFontMatrixAdvanceByTheirWidths) {
    if (!testsupport::requireTools({"mutool"}))
        return;
    fonttest::CFFOptions cff;
    cff.fontMatrixScale = 1.0 / 2048;
    cff.glyphs.push_back({0, fonttest::CharString(2).op(14).bytes()});
    fonttest::Type1Options type1;
    type1.fontMatrix = "[0.00048828125 0 0 0.00048828125 0 0]";
    type1.glyphs.push_back({".notdef", fonttest::CharString().n(0).n(0).op(13).op(14).bytes()});
    for (const Letter &l : kLetters) {
        cff.glyphs.push_back({l.sid, boxGlyph(2, l.left, l.width, l.height)});
        type1.glyphs.push_back({std::string(1, l.code), boxGlyph(1, l.left, l.width, l.height)});
    }
    const std::string cffData = fonttest::BuildCFF(cff);
    const fonttest::Type1Program type1Data = fonttest::BuildType1(type1);

    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R"
                " /Resources << /Font << /C 5 0 R /T 7 0 R >> >> >>");
    b.stream(4, "",
             "BT /C 30 Tf 0 1 -1 0 80 20 Tm (ABCDDCBA) Tj ET BT /C 30 Tf 100 20 Td (ABCDDCBA) Tj ET "
             "BT /T 30 Tf 0 1 -1 0 60 150 Tm (DCBAABCD) Tj ET BT /T 30 Tf 100 300 Td [(DCBA) -500 (ABCD)] TJ ET");
    const std::string widths = "/FirstChar 65 /LastChar 68 /Widths [600 600 600 600]";
    b.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Boxes " + widths + " /FontDescriptor 6 0 R >>");
    b.object(6, "<< /Type /FontDescriptor /FontName /ABCDEF+Boxes /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
                " /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile3 9 0 R >>");
    b.object(7, "<< /Type /Font /Subtype /Type1 /BaseFont /GHIJKL+Boxes " + widths + " /FontDescriptor 8 0 R >>");
    b.object(8, "<< /Type /FontDescriptor /FontName /GHIJKL+Boxes /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
                " /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 /FontFile 10 0 R >>");
    b.stream(9, "/Subtype /Type1C", cffData);
    b.stream(10, "/Length1 " + std::to_string(type1Data.clear.size()) + " /Length2 " +
                     std::to_string(type1Data.encrypted.size()) + " /Length3 0",
             type1Data.whole());
    b.finish(b.classicXref("/Size 11 /Root 1 0 R"));

    testsupport::TempDir dir;
    testsupport::writeFile(dir / "boxes.pdf", b.bytes());
    const testsupport::GrayImage ours = renderOurs(dir / "boxes.pdf", 1);
    const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(dir / "boxes.pdf", 1, kDpi, dir.path());
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(mupdf.empty());
    ASSERT_FALSE(testsupport::IsBlank(mupdf));
    // Each way round: nothing MuPDF draws is left out, and nothing is drawn where it draws nothing.
    EXPECT_EQ(testsupport::MissingMarks(ours, mupdf), 0);
    EXPECT_EQ(testsupport::MissingMarks(mupdf, ours), 0);
}

// How a page is judged: against MuPDF both ways (no mark left out, none added); only by the marks
// left out where ours is drawn bold by the descriptor's weight, which MuPDF does not read; against
// Poppler where MuPDF lets the letters of a standard font overlap rather than fit them to the
// font's widths.
enum class Judge { Alike, MissingOnly, LikePoppler };

// Fonts that are not embedded, each on a page of its own with the widths of the face it names:
// the name with blanks, subset tag, "MT", "PS" and style words, and the descriptor's flags (serif,
// fixed pitch, symbolic, italic, ForceBold), weight and width choose the face; a narrow font's
// letters do not overlap, a wide font's do not stand apart.
TEST(FontPages, FontsThatAreNotEmbeddedDrawInTheFaceTheyAskFor) {
    if (!testsupport::requireTools({"mutool", "pdftoppm"}))
        return;
    const struct {
        const char *what, *font;
        std::string widths;
        const char *text = "Hamburgefonstiv";
        Judge judge = Judge::Alike;
    } cases[] = {
        {"a name with blanks, no serif flag", "/Subtype /TrueType /BaseFont /Times#20New#20Roman /FontDescriptor 4 0 R",
         afmWidths("NimbusRoman-Regular")},
        {"bold of a family not installed, serif", "/Subtype /TrueType /BaseFont /Garamond,Bold /FontDescriptor 5 0 R",
         afmWidths("NimbusRoman-Bold")},
        {"bold of a family not installed, sans", "/Subtype /TrueType /BaseFont /CenturyGothic-Bold /FontDescriptor 4 0 R",
         afmWidths("NimbusSans-Bold")},
        {"a narrow font", "/Subtype /TrueType /BaseFont /ArialNarrow /FontDescriptor 4 0 R",
         afmWidths("NimbusSansNarrow-Regular")},
        {"a narrow bold font", "/Subtype /TrueType /BaseFont /ArialNarrow-BoldMT /FontDescriptor 4 0 R",
         afmWidths("NimbusSansNarrow-Bold")},
        {"subset tag, PS and MT, italic flag", "/Subtype /TrueType /BaseFont /ABCDEF+TimesNewRomanPS-BoldItalicMT /FontDescriptor 6 0 R",
         afmWidths("NimbusRoman-BoldItalic")},
        {"ForceBold", "/Subtype /Type1 /BaseFont /Foo /FontDescriptor 7 0 R", afmWidths("NimbusSans-Bold")},
        {"fixed pitch", "/Subtype /Type1 /BaseFont /Foo /FontDescriptor 8 0 R", afmWidths("NimbusMonoPS-Regular")},
        {"italic by the name", "/Subtype /TrueType /BaseFont /Foo,Italic /FontDescriptor 4 0 R", afmWidths("NimbusSans-Italic")},
        {"symbolic", "/Subtype /Type1 /BaseFont /SymbolMT /FontDescriptor 9 0 R", afmWidths("StandardSymbolsPS"), "abgdpWS"},
        {"wider than the face, another family", "/Subtype /TrueType /BaseFont /Foo /FontDescriptor 4 0 R",
         afmWidths("NimbusSans-Regular", 1.3)},
        {"a standard font at narrower widths", "/Subtype /Type1 /BaseFont /Helvetica", afmWidths("NimbusSansNarrow-Regular"),
         "Hamburgefonstiv", Judge::LikePoppler},
        {"weight by FontWeight", "/Subtype /TrueType /BaseFont /Foo /FontDescriptor 10 0 R", afmWidths("NimbusSans-Bold"),
         "Hamburgefonstiv", Judge::MissingOnly},
    };
    const int count = static_cast<int>(std::size(cases));
    testpdf::PdfBuilder b;
    std::string kids;
    for (int i = 0; i < count; ++i) {
        const int page = 20 + 3 * i;
        kids += std::to_string(page) + " 0 R ";
        b.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 440 64] /Contents " + std::to_string(page + 1) +
                           " 0 R /Resources << /Font << /F " + std::to_string(page + 2) + " 0 R >> >> >>");
        b.stream(page + 1, "", std::string("BT /F 40 Tf 10 18 Td (") + cases[i].text + ") Tj ET");
        b.object(page + 2, std::string("<< /Type /Font ") + cases[i].font + " " + cases[i].widths + " >>");
    }
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count " + std::to_string(count) + " /Kids [" + kids + "] >>");
    const std::string common = " /FontBBox [-200 -300 1200 1000] /ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700";
    b.object(4, "<< /Type /FontDescriptor /Flags 32 /StemV 80" + common + " >>");
    b.object(5, "<< /Type /FontDescriptor /Flags 34 /StemV 80" + common + " >>");
    b.object(6, "<< /Type /FontDescriptor /Flags 98 /StemV 80" + common + " >>");
    b.object(7, "<< /Type /FontDescriptor /Flags 262176 /StemV 80" + common + " >>");
    b.object(8, "<< /Type /FontDescriptor /Flags 33 /StemV 80" + common + " >>");
    b.object(9, "<< /Type /FontDescriptor /Flags 4 /StemV 80" + common + " >>");
    b.object(10, "<< /Type /FontDescriptor /Flags 32 /FontWeight 700 /StemV 80" + common + " >>");
    b.finish(b.classicXref("/Size " + std::to_string(20 + 3 * count) + " /Root 1 0 R"));

    testsupport::TempDir dir;
    testsupport::writeFile(dir / "faces.pdf", b.bytes());
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].what);
        const testsupport::GrayImage ours = renderOurs(dir / "faces.pdf", i + 1);
        const testsupport::GrayImage reference =
            cases[i].judge == Judge::LikePoppler ? testsupport::RenderWithPoppler(dir / "faces.pdf", i + 1, kDpi, dir.path())
                                                 : testsupport::RenderWithMupdf(dir / "faces.pdf", i + 1, kDpi, dir.path());
        ASSERT_FALSE(ours.empty());
        ASSERT_FALSE(reference.empty());
        const int missing = testsupport::MissingMarks(ours, reference), added = testsupport::MissingMarks(reference, ours);
        std::printf("  %-40s missing %d, added %d\n", cases[i].what, missing, added);
        EXPECT_LE(missing, 1);
        if (cases[i].judge != Judge::MissingOnly)
            EXPECT_LE(added, 1);
    }
}
