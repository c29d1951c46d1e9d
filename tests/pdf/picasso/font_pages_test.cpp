// Text drawn as MuPDF draws it where the font is the hard part: embedded programs whose own font
// matrix is not the usual thousandth of the em, under turned and upright text matrices. Each page
// is made here and judged against `mutool draw` by the marks ours leaves out and the marks ours
// adds.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "support/page_fidelity.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include "pdf/fonts/font_program_builder.h"

#include <gtest/gtest.h>

#include <string>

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
