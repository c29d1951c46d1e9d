// Rendering whole pages of a document through the QPainter canvas: what lasts from one render to
// the next (the document's fonts) and what must not (objects of an earlier render).

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "support/page_fidelity.h"
#include "support/test_support.h"

#include "support/pdf_builder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// One page that shows a Type 3 glyph drawing an image of the font's own resources, then draws
// more forms than the document keeps objects for, so the font's objects leave the cache.
std::string type3File(int forms) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    std::string xobjects, draws;
    for (int i = 0; i < forms; ++i) {
        xobjects += "/X" + std::to_string(i) + " " + std::to_string(100 + i) + " 0 R ";
        draws += "/X" + std::to_string(i) + " Do ";
        b.stream(100 + i, "/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "");
    }
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /T3 5 0 R >>"
                " /XObject << " + xobjects + ">> >> >>");
    b.stream(4, "", "BT /T3 20 Tf 10 10 Td (a) Tj ET " + draws);
    b.object(5, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] /FirstChar 97"
                " /LastChar 97 /Widths [1] /Encoding << /Differences [97 /a] >> /CharProcs << /a 6 0 R >>"
                " /Resources << /XObject << /Ink 7 0 R >> >> >>");
    b.stream(6, "", "1 0 0 0 1 1 d1 /Ink Do");
    b.stream(7, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
             std::string(1, '\0'));
    b.finish(b.classicXref("/Size " + std::to_string(100 + forms) + " /Root 1 0 R"));
    return b.bytes();
}

int gray(const pdf::TPDFBitmap &bitmap, int x, int y) { return bitmap.Row(y)[x * 4 + 1]; }

// (R, G, B) of a pixel.
std::array<int, 3> rgb(const pdf::TPDFBitmap &bitmap, int x, int y) {
    const std::uint8_t *p = bitmap.Row(y) + x * 4;
    return {p[2], p[1], p[0]};
}

pdf::TPDFBitmap renderFirstPage(const std::filesystem::path &file) {
    pdf::TSmartPDFLink link(file, "", true);
    const pdf::TPDFIndRef *page = link.OK() ? link.Document()->GetPageRef(1) : nullptr;
    if (!page)
        return {};
    std::string error;
    return link.Document()->RenderPageBitmap(*page, 72, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
}

TEST(DocumentRender, Type3FontsKeptAcrossRendersDrawWithEachRendersObjects) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "t3.pdf", type3File(150));
    pdf::TSmartPDFLink link(dir / "t3.pdf", "", true);
    ASSERT_TRUE(link.OK());
    const pdf::TPDFIndRef *page = link.Document()->GetPageRef(1);
    ASSERT_NE(page, nullptr);
    // The glyph covers 10..30 across and 70..90 down; each render draws it from live objects.
    for (int render = 0; render < 3; ++render) {
        std::string error;
        const pdf::TPDFBitmap bitmap = link.Document()->RenderPageBitmap(*page, 72, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
        ASSERT_FALSE(bitmap.Empty());
        EXPECT_EQ(error, "");
        EXPECT_EQ(gray(bitmap, 20, 80), 0) << "render " << render;
        EXPECT_EQ(gray(bitmap, 50, 50), 255) << "render " << render;
    }
}

TEST(DocumentRender, RepeatedInlineImagesTakeTheirOwnColours) {
    // One inline image text four times: a stencil mask in two fill colours, and an indexed image
    // whose palette name means another palette in each of two forms.
    const std::string mask = "BI /IM true /W 1 /H 1 /BPC 1 ID " + std::string(1, '\0') + " EI";
    const std::string indexed = "BI /CS /P /W 1 /H 1 /BPC 8 ID " + std::string(1, '\0') + " EI";
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 40] /Contents 4 0 R"
                " /Resources << /XObject << /A 5 0 R /B 6 0 R >> >> >>");
    b.stream(4, "", "1 0 0 rg q 10 0 0 10 10 10 cm " + mask + " Q 0 0 1 rg q 10 0 0 10 30 10 cm " + mask +
                        " Q /A Do /B Do");
    b.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 100 40] /Resources << /ColorSpace << /P [/Indexed /DeviceRGB 0 <00ff00>] >> >>",
             "q 10 0 0 10 50 10 cm " + indexed + " Q");
    b.stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 100 40] /Resources << /ColorSpace << /P [/Indexed /DeviceRGB 0 <ffff00>] >> >>",
             "q 10 0 0 10 70 10 cm " + indexed + " Q");
    b.finish(b.classicXref("/Size 7 /Root 1 0 R"));
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "inline.pdf", b.bytes());
    const pdf::TPDFBitmap page = renderFirstPage(dir / "inline.pdf");
    ASSERT_FALSE(page.Empty());
    EXPECT_EQ(rgb(page, 15, 25), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(rgb(page, 35, 25), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(rgb(page, 55, 25), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(rgb(page, 75, 25), (std::array<int, 3>{255, 255, 0}));
}

}  // namespace

// Strokes whose look hangs on the stroke style more than on the path: sharp joins under the miter
// limit (M, and ML of a graphics state), and dashes of zero length that round and square caps turn
// into dots.
TEST(DocumentRender, MiterLimitAndZeroLengthDashes) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 160] /Contents 4 0 R"
                " /Resources << /ExtGState << /Sharp << /ML 2 >> >> >> >>");
    // Joins of about 23 degrees at x 60, width 4: a miter reaches x 70 (ratio 5.1 of miter length
    // to width), a bevel stops at x 60. Every line runs on the middle of a pixel row.
    const auto join = [](int y) {
        return "10 " + std::to_string(y + 10) + ".5 m 60 " + std::to_string(y) + ".5 l 10 " + std::to_string(y - 10) +
               ".5 l S ";
    };
    b.stream(4, "", "4 w " + join(140) + "q 4 M " + join(115) + "Q q 6 M " + join(90) + "Q q /Sharp gs " + join(65) +
                        "Q q 1 J [0 10] 0 d 10 30.5 m 90 30.5 l S Q q 2 J [0 10] 0 d 10 10.5 m 90 10.5 l S Q");
    b.finish(b.classicXref("/Size 5 /Root 1 0 R"));
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "strokes.pdf", b.bytes());
    const pdf::TPDFBitmap page = renderFirstPage(dir / "strokes.pdf");
    ASSERT_FALSE(page.Empty());
    struct Case {
        const char *what;
        int x, y;  // user space, the row's middle at y + 0.5
        bool dark;
    };
    const Case cases[] = {
        {"default limit 10: miter tip", 64, 140, true},
        {"limit 4 below the ratio: bevel", 64, 115, false},
        {"limit 6 above the ratio: miter tip", 64, 90, true},
        {"ML 2 of a graphics state: bevel", 64, 65, false},
        {"round dot of a zero dash", 10, 30, true},
        {"round dot further on", 50, 30, true},
        {"gap between round dots", 15, 30, false},
        {"square dot of a zero dash", 30, 10, true},
        {"gap between square dots", 35, 10, false},
    };
    for (const Case &c : cases) {
        const int value = gray(page, c.x, 159 - c.y);
        EXPECT_TRUE(c.dark ? value < 128 : value > 200) << c.what << ": " << value;
    }
}

// Annotations and fields without an appearance stream are drawn from their entries: colours,
// inherited values, the form's default appearance; flags still hide them.
TEST(DocumentRender, AnnotationsWithoutAppearanceDrawFromTheirEntries) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [9 0 R 10 0 R] /DA (/Helv 0 Tf 0 0 1 rg) >> >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R"
                " /Annots [5 0 R 6 0 R 7 0 R 8 0 R 10 0 R 11 0 R] >>");
    b.stream(4, "", "");
    b.object(5, "<< /Type /Annot /Subtype /Square /Rect [10 60 40 90] /C [0 0 1] /IC [1 0 0] /F 4 >>");
    b.object(6, "<< /Type /Annot /Subtype /Square /Rect [50 60 80 90] /IC [1 0 0] /F 2 >>");
    b.object(7, "<< /Type /Annot /Subtype /Square /Rect [90 60 120 90] /IC [1 0 0] /F 32 >>");
    b.object(8, "<< /Type /Annot /Subtype /Widget /FT /Btn /AS /Yes /Rect [130 60 160 90] /MK << /BC [0 0 0] >> >>");
    // A text field whose widget kid takes V from it and DA from the form: blue text.
    b.object(9, "<< /FT /Tx /T (t) /V (WWWW) /Kids [11 0 R] >>");
    b.object(10, "<< /Type /Annot /Subtype /Widget /FT /Btn /AS /Off /Rect [170 60 190 80] /MK << /BC [0 0 0] >> >>");
    b.object(11, "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /Rect [10 10 190 50] >>");
    b.finish(b.classicXref("/Size 12 /Root 1 0 R"));
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "annots.pdf", b.bytes());
    const pdf::TPDFBitmap page = renderFirstPage(dir / "annots.pdf");
    ASSERT_FALSE(page.Empty());
    const auto darkOrColoured = [&](int x0, int y0, int x1, int y1, auto &&test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(rgb(page, x, y));
        return n;
    };
    using RGB = std::array<int, 3>;
    EXPECT_EQ(rgb(page, 25, 25), (RGB{255, 0, 0})) << "interior colour";
    EXPECT_EQ(rgb(page, 10, 25), (RGB{0, 0, 255})) << "border colour";
    EXPECT_EQ(rgb(page, 65, 25), (RGB{255, 255, 255})) << "Hidden";
    EXPECT_EQ(rgb(page, 105, 25), (RGB{255, 255, 255})) << "NoView";
    // The check mark takes the form's colour too; the border stays outside the boxes counted.
    const auto inked = [](const RGB &p) { return p[0] < 200 || p[1] < 200; };
    EXPECT_GT(darkOrColoured(135, 15, 155, 35, inked), 20) << "a check box that is on shows its mark";
    EXPECT_EQ(darkOrColoured(173, 23, 187, 37, inked), 0) << "a check box that is off is empty";
    const auto blue = [](const RGB &p) { return p[2] > 150 && p[0] < 100 && p[1] < 100; };
    EXPECT_GT(darkOrColoured(12, 52, 188, 88, blue), 50) << "the inherited value in the form's colour";
}

// Annotations and fields whose look is made from their entries, one a page, each against MuPDF's
// render of the same page (when mutool is there) and always for the ink it must leave: framed
// icons, carets, redactions, line endings, free text on its colour, widgets whose appearance
// dictionary names no usable appearance, combs, list boxes and check marks.
TEST(DocumentRender, MadeAppearancesLookLikeMuPDFs) {
    struct Case {
        const char *what;
        std::string annotation;  // without /Type; on a page of 80 x 50
        // Marks a point or two from MuPDF's (its check mark is a shape of its own; comb text).
        bool nearby = false;
    };
    const Case cases[] = {
        {"note icon", "/Subtype /Text /Name /Comment /C [1 1 0] /Rect [30 15 50 35]"},
        {"note of a name without an icon", "/Subtype /Text /Name /Check /Rect [30 15 50 35]"},
        {"help icon on a dark colour", "/Subtype /Text /Name /Help /C [0 0 1] /Rect [30 15 50 35]"},
        {"attached file", "/Subtype /FileAttachment /Name /PushPin /C [1 0 0] /Rect [30 15 50 35]"},
        {"sound", "/Subtype /Sound /Rect [30 15 50 35]"},
        {"caret", "/Subtype /Caret /C [0 0 1] /Rect [20 10 60 40]"},
        {"redaction", "/Subtype /Redact /QuadPoints [10 40 70 40 10 10 70 10] /Rect [10 10 70 40]"},
        {"square and circle endings", "/Subtype /Line /L [15 25 65 25] /LE [/Square /Circle] /C [0 0 1] /IC [1 1 0] "
                                      "/BS << /W 2 >> /Rect [0 0 80 50]"},
        {"diamond and slash endings", "/Subtype /Line /L [15 25 65 25] /LE [/Diamond /Slash] /C [0 0 1] /IC [1 1 0] "
                                      "/BS << /W 2 >> /Rect [0 0 80 50]"},
        {"reversed arrow and butt endings", "/Subtype /Line /L [25 25 65 25] /LE [/ROpenArrow /Butt] /C [0 0 1] "
                                            "/BS << /W 2 >> /Rect [0 0 80 50]"},
        {"polyline's closed arrow", "/Subtype /PolyLine /Vertices [15 10 40 40 65 15] /LE [/ClosedArrow /None] "
                                    "/C [0 0 0] /IC [1 0 0] /BS << /W 2 >> /Rect [0 0 80 50]"},
        {"free text on its colour", "/Subtype /FreeText /DA (/Helv 10 Tf 1 0 0 rg) /C [0.8 0.8 1] /Contents (Text) "
                                    "/Rect [10 10 70 40]"},
        {"square without a normal appearance", "/Subtype /Square /C [1 0 0] /IC [0 1 0] /AP << /D 4 0 R >> /Rect [10 10 70 40]"},
        {"check box without its state's appearance", "/Subtype /Widget /FT /Btn /T (c) /AS /Yes /MK << /BC [0 0 0] >> "
                                                     "/AP << /N << /On 4 0 R >> >> /Rect [25 10 55 40]", true},
        {"check box with a caption", "/Subtype /Widget /FT /Btn /T (d) /AS /Yes /MK << /BC [0 0 0] /CA (8) >> "
                                     "/DA (/ZaDb 0 Tf 0 g) /Rect [25 10 55 40]", true},
        {"comb", "/Subtype /Widget /FT /Tx /T (e) /Ff 16777216 /MaxLen 4 /V (ab) /DA (/Helv 12 Tf 0 g) "
                 "/MK << /BC [1 0 0] >> /BS << /W 2 >> /Rect [5 10 75 40]", true},
        {"list box", "/Subtype /Widget /FT /Ch /T (f) /Opt [(One) [(x) (Two)] (Three)] /V (Two) /DA (/Helv 0 Tf 0 g) "
                     "/MK << /BC [0 0 0] >> /Rect [10 2 70 48]"},
    };
    const int count = static_cast<int>(std::size(cases));
    testpdf::PdfBuilder b;
    std::string kids, fields;
    for (int i = 0; i < count; ++i) {
        const int page = 10 + 2 * i, annotation = page + 1;
        kids += std::to_string(page) + " 0 R ";
        fields += std::to_string(annotation) + " 0 R ";
        b.object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 80 50] /Annots [" +
                           std::to_string(annotation) + " 0 R] >>");
        b.object(annotation, "<< /Type /Annot /F 4 /P " + std::to_string(page) + " 0 R " + cases[i].annotation + " >>");
    }
    b.object(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>");
    b.object(2, "<< /Type /Pages /Count " + std::to_string(count) + " /Kids [" + kids + "] >>");
    b.object(3, "<< /Fields [" + fields + "] /DA (/Helv 0 Tf 0 g) >>");
    // Stands for every stored appearance the cases must not draw: it would paint the page black.
    b.stream(4, "/BBox [0 0 1 1]", "0 g -1000 -1000 3000 3000 re f");
    b.finish(b.classicXref("/Size " + std::to_string(10 + 2 * count) + " /Root 1 0 R"));
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "made.pdf", b.bytes());
    pdf::TSmartPDFLink link(dir / "made.pdf", "", true);
    ASSERT_TRUE(link.OK());
    const bool mutool = testsupport::haveTool("mutool");
    constexpr int kDpi = 144;
    for (int i = 0; i < count; ++i) {
        const pdf::TPDFIndRef *ref = link.Document()->GetPageRef(i + 1);
        ASSERT_NE(ref, nullptr);
        std::string error;
        const pdf::TPDFBitmap bitmap =
            link.Document()->RenderPageBitmap(*ref, kDpi, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
        ASSERT_FALSE(bitmap.Empty()) << cases[i].what;
        const testsupport::GrayImage ours =
            testsupport::GrayFromBgrx(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
        EXPECT_FALSE(testsupport::IsBlank(ours)) << cases[i].what;
        if (!mutool)
            continue;
        const testsupport::GrayImage mupdf = testsupport::RenderWithMupdf(dir / "made.pdf", i + 1, kDpi, dir.path());
        ASSERT_FALSE(mupdf.empty()) << cases[i].what;
        const double ssim = testsupport::Ssim(ours, mupdf);
        const int missing = testsupport::MissingMarks(ours, mupdf);
        std::printf("  %-44s ssim %.3f missing %d\n", cases[i].what, ssim, missing);
        EXPECT_GE(ssim, cases[i].nearby ? 0.92 : 0.94) << cases[i].what;
        EXPECT_LE(missing, cases[i].nearby ? 2 : 0) << cases[i].what;
    }
}
