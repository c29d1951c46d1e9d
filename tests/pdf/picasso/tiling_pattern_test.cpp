// Pages painted with tiling patterns, and text shown as a clip, drawn whole through the QPainter
// canvas and read back pixel by pixel.

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/picasso/picasso.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A pixel of the page (200 × 200 points at 72 DPI: device y is 200 minus the page's y) and the
// colour it must have.
struct Expect {
    int x, y;
    std::array<int, 3> rgb;
};

constexpr std::array<int, 3> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0};

struct PageCase {
    const char *name;
    std::string content;
    std::string resources;        // the page's resource entries; object 5 on is the objects below
    std::vector<std::string> objects;  // "dict|data" for a stream, a plain object otherwise
    std::vector<Expect> expects;
};

std::string pageFile(const PageCase &c) {
    testpdf::PdfBuilder b;
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << " + c.resources +
                     " >> >>");
    b.stream(4, "", c.content);
    int n = 5;
    for (const std::string &object : c.objects) {
        const std::size_t bar = object.find('|');
        if (bar == std::string::npos)
            b.object(n++, object);
        else
            b.stream(n++, object.substr(0, bar), object.substr(bar + 1));
    }
    b.finish(b.classicXref("/Size " + std::to_string(n) + " /Root 1 0 R"));
    return b.bytes();
}

pdf::TPDFBitmap render(const std::string &bytes, std::string &error) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "page.pdf", bytes);
    pdf::TSmartPDFLink link(dir / "page.pdf", "", true);
    const pdf::TPDFIndRef *page = link.OK() ? link.Document()->GetPageRef(1) : nullptr;
    if (!page)
        return {};
    return link.Document()->RenderPageBitmap(*page, 72, pdf::TGDIPlusSettings{}, pdf::PicassoCanvasFactory(), error);
}

std::array<int, 3> rgb(const pdf::TPDFBitmap &bitmap, int x, int y) {
    const std::uint8_t *p = bitmap.Row(y) + x * 4;
    return {p[2], p[1], p[0]};
}

bool near(const std::array<int, 3> &a, const std::array<int, 3> &b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

// A tiling pattern stream: the dictionary entries after the common ones, and the cell's content.
std::string tiling(const std::string &entries, const std::string &content, int paintType = 1) {
    return "/Type /Pattern /PatternType 1 /PaintType " + std::to_string(paintType) + " /TilingType 1 " + entries + "|" +
           content;
}

// Left half red, right half blue, one step of 20.
const std::string kHalves = tiling("/BBox [0 0 20 20] /XStep 20 /YStep 20", "1 0 0 rg 0 0 10 20 re f 0 0 1 rg 10 0 10 20 re f");
const std::string kSolidGreen = tiling("/BBox [0 0 5 5] /XStep 5 /YStep 5", "0 1 0 rg 0 0 5 5 re f");
const std::string kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>";

class TilingPatternPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(TilingPatternPage, PixelsTakeThePatternsColours) {
    const PageCase &c = GetParam();
    std::string error;
    const pdf::TPDFBitmap bitmap = render(pageFile(c), error);
    ASSERT_EQ(bitmap.Width(), 200);
    EXPECT_EQ(error, "");
    for (const Expect &e : c.expects)
        EXPECT_TRUE(near(rgb(bitmap, e.x, e.y), e.rgb, 8))
            << "at " << e.x << "," << e.y << ": " << rgb(bitmap, e.x, e.y)[0] << " " << rgb(bitmap, e.x, e.y)[1] << " "
            << rgb(bitmap, e.x, e.y)[2];
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TilingPatternPage,
    ::testing::Values(
        PageCase{"Upright", "/Pattern cs /P scn 0 0 200 200 re f", "/Pattern << /P 5 0 R >>", {kHalves},
                 {{5, 100, kRed}, {15, 100, kBlue}, {25, 100, kRed}, {195, 5, kBlue}}},
        // The cell lies in the page's space: cm since changes the area, not the cell.
        PageCase{"PatternSpaceIsThePagesNotTheCTMs", "2 0 0 2 0 0 cm /Pattern cs /P scn 0 0 100 100 re f",
                 "/Pattern << /P 5 0 R >>", {kHalves}, {{5, 100, kRed}, {15, 100, kBlue}, {35, 100, kBlue}}},
        PageCase{"NegativeSteps", "/Pattern cs /P scn 0 0 200 200 re f", "/Pattern << /P 5 0 R >>",
                 {tiling("/BBox [0 0 20 20] /XStep -20 /YStep -20", "1 0 0 rg 0 0 10 20 re f 0 0 1 rg 10 0 10 20 re f")},
                 {{5, 100, kRed}, {15, 100, kBlue}, {45, 100, kRed}}},
        PageCase{"MatrixMovesTheCell", "/Pattern cs /P scn 0 0 200 200 re f", "/Pattern << /P 5 0 R >>",
                 {tiling("/BBox [0 0 20 20] /XStep 20 /YStep 20 /Matrix [1 0 0 1 10 0]",
                         "1 0 0 rg 0 0 10 20 re f 0 0 1 rg 10 0 10 20 re f")},
                 {{5, 100, kBlue}, {15, 100, kRed}}},
        // Colour operators inside an uncoloured cell change nothing: it paints in the scn colour.
        PageCase{"UncolouredTakesTheScnColour", "/C cs 0 1 0 /P scn 0 0 200 200 re f",
                 "/Pattern << /P 5 0 R >> /ColorSpace << /C [/Pattern /DeviceRGB] >>",
                 {tiling("/BBox [0 0 20 20] /XStep 20 /YStep 20", "1 0 0 rg 0 0 10 20 re f", 2)},
                 {{5, 100, kGreen}, {15, 100, kWhite}, {25, 100, kGreen}}},
        PageCase{"UncolouredInTwoColours", "/C cs 0 1 0 /P scn 0 0 100 200 re f 0 0 1 /P scn 100 0 100 200 re f",
                 "/Pattern << /P 5 0 R >> /ColorSpace << /C [/Pattern /DeviceRGB] >>",
                 {tiling("/BBox [0 0 20 20] /XStep 20 /YStep 20", "0 0 10 20 re f", 2)},
                 {{5, 100, kGreen}, {105, 100, kBlue}, {115, 100, kWhite}}},
        // Steps wider than the box leave the backdrop between cells.
        PageCase{"StepsBeyondTheBoxShowTheBackdrop", "0 0 1 rg 0 0 200 200 re f /Pattern cs /P scn 0 0 200 200 re f",
                 "/Pattern << /P 5 0 R >>",
                 {tiling("/BBox [0 0 10 10] /XStep 20 /YStep 20", "1 0 0 rg 0 0 10 10 re f")},
                 {{5, 195, kRed}, {15, 195, kBlue}, {5, 185, kBlue}, {25, 195, kRed}}},
        // A box wider than the step: what lies beyond one step shows in the next cell.
        PageCase{"BoxBeyondTheStepReachesTheNextCell", "/Pattern cs /P scn 0 0 200 200 re f", "/Pattern << /P 5 0 R >>",
                 {tiling("/BBox [0 0 30 10] /XStep 20 /YStep 10", "1 0 0 rg 20 0 5 10 re f")},
                 {{2, 195, kRed}, {22, 195, kRed}, {10, 195, kWhite}, {17, 195, kWhite}}},
        // Turned with a step of no whole pixels, a cell that fills itself leaves no seam.
        PageCase{"TurnedCellsMeetWithoutSeams", "/Pattern cs /P scn 0 0 200 200 re f", "/Pattern << /P 5 0 R >>",
                 {tiling("/BBox [0 0 7.3 7.3] /XStep 7.3 /YStep 7.3 /Matrix [0.866 0.5 -0.5 0.866 3 1]",
                         "1 0 0 rg 0 0 7.3 7.3 re f")},
                 [] {
                     std::vector<Expect> all;
                     for (int y = 10; y < 190; y += 3)
                         for (int x = 10; x < 190; x += 1)
                             all.push_back({x, y, kRed});
                     return all;
                 }()},
        PageCase{"Stroke", "/Pattern CS /P SCN 20 w 0 100 m 200 100 l S", "/Pattern << /P 5 0 R >>", {kSolidGreen},
                 {{100, 100, kGreen}, {100, 95, kGreen}, {100, 80, kWhite}}},
        // Only the glyph is painted: an I's stem is 64..214 thousandths of the em across.
        PageCase{"TextFill", "BT /F 150 Tf /Pattern cs /P scn 20 40 Td (I) Tj ET",
                 "/Pattern << /P 5 0 R >> /Font << /F 6 0 R >>", {kSolidGreen, kFont},
                 {{40, 100, kGreen}, {100, 100, kWhite}, {10, 100, kWhite}}},
        PageCase{"Nested", "/Pattern cs /Out scn 0 0 200 200 re f", "/Pattern << /Out 6 0 R >>",
                 {kSolidGreen, tiling("/BBox [0 0 20 20] /XStep 40 /YStep 40 /Resources << /Pattern << /In 5 0 R >> >>",
                                      "/Pattern cs /In scn 0 0 20 20 re f")},
                 {{10, 190, kGreen}, {50, 190, kGreen}, {30, 190, kWhite}, {10, 170, kWhite}}},
        // Mode 7 over a picture: the clip gathers the glyphs of both strings and only they show.
        PageCase{"TextClipOverAnImage", "BT /F 150 Tf 7 Tr 20 40 Td (I) Tj 60 0 Td (I) Tj ET q 200 0 0 200 0 0 cm /Im Do Q",
                 "/Font << /F 5 0 R >> /XObject << /Im 6 0 R >>",
                 {kFont, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8|" +
                             std::string(1, '\0')},
                 {{40, 100, kBlack}, {100, 100, kBlack}, {70, 100, kWhite}, {150, 100, kWhite}, {40, 20, kWhite}}},
        // Mode 5 strokes the outline in its colour and clips what follows to the glyph.
        PageCase{"TextStrokeAndClip", "q BT /F 150 Tf 5 Tr 1 0 0 RG 20 40 Td (I) Tj ET 0 0 1 rg 0 0 200 200 re f Q",
                 "/Font << /F 5 0 R >>", {kFont}, {{40, 100, kBlue}, {100, 100, kWhite}}}),
    [](const ::testing::TestParamInfo<PageCase> &info) { return std::string(info.param.name); });

}  // namespace
