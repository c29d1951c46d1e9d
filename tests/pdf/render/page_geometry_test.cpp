#include "pdf/objects/structure.h"
#include "pdf/render/targets/page_geometry.h"

#include <gtest/gtest.h>

using namespace pdf;

namespace {

TPDFPoint at(const TPDFMatrix &m, double x, double y) { return TransformPoint(m, {x, y}); }

}  // namespace

TEST(PageGeometry, BoxRotationSizeAndMatrix) {
    struct Case {
        const char *box;  // MediaBox text, empty for none
        std::int64_t rotate;
        double dpi;
        std::int64_t width, height;
        // Where the box's lower-left and upper-right corners land.
        TPDFPoint lowerLeft, upperRight;
    };
    const Case cases[] = {
        {"", 0, 72, 612, 792, {0, 792}, {612, 0}},
        // Fractional sides: the page's top left corner is the bitmap's, whatever the rotation.
        {"[0 0 595.3 841.9]", 0, 72, 596, 842, {0, 841.9}, {595.3, 0}},
        {"[0 0 595.3 841.9]", 90, 72, 842, 596, {0, 0}, {841.9, 595.3}},
        {"[0 0 595.3 841.9]", 180, 72, 596, 842, {595.3, 0}, {0, 841.9}},
        {"[0 0 595.3 841.9]", 270, 72, 842, 596, {841.9, 595.3}, {0, 0}},
        {"[0 0 170.08 170.08]", 0, 72, 171, 171, {0, 170.08}, {170.08, 0}},
        {"[612 792 0 0]", 0, 72, 612, 792, {0, 792}, {612, 0}},
        {"[10 20 110 220]", 0, 144, 200, 400, {0, 400}, {200, 0}},
        {"[10 20 110 220]", 180, 72, 100, 200, {100, 0}, {0, 200}},
        {"[10 20 110 220]", 270, 72, 200, 100, {200, 100}, {0, 0}},
        {"[10 20 110 220]", -90, 72, 200, 100, {200, 100}, {0, 0}},
        {"[10 20 110 220]", 450, 72, 200, 100, {0, 0}, {200, 100}},
        {"[10 20 110 220]", 45, 72, 100, 200, {0, 200}, {100, 0}},
        {"[0 0 (a) 5]", 0, 72, 612, 792, {0, 792}, {612, 0}},
        {"[0 0 100]", 0, 72, 612, 792, {0, 792}, {612, 0}},
    };
    for (const Case &c : cases) {
        TPDFStructure s;
        const TPageBox box = ReadPageBox(c.box[0] ? s.ParseObject(c.box) : nullptr);
        const TPageRaster r = BitmapRaster(box, PageRotation(c.rotate), c.dpi);
        EXPECT_EQ(r.width, c.width) << c.box << " " << c.rotate;
        EXPECT_EQ(r.height, c.height) << c.box << " " << c.rotate;
        const TPDFPoint ll = at(r.device, box.x1, box.y1), ur = at(r.device, box.x2, box.y2);
        EXPECT_NEAR(ll.x, c.lowerLeft.x, 1e-9) << c.box << " " << c.rotate;
        EXPECT_NEAR(ll.y, c.lowerLeft.y, 1e-9) << c.box << " " << c.rotate;
        EXPECT_NEAR(ur.x, c.upperRight.x, 1e-9) << c.box << " " << c.rotate;
        EXPECT_NEAR(ur.y, c.upperRight.y, 1e-9) << c.box << " " << c.rotate;
    }
}

TEST(PageGeometry, Rotation) {
    const std::pair<std::int64_t, int> cases[] = {{0, 0}, {90, 90}, {-90, 270}, {450, 90}, {100, 90},
                                                  {45, 0}, {180, 180}, {-180, 180}, {-270, 90}, {360, 0}};
    for (const auto &[rotate, expected] : cases)
        EXPECT_EQ(PageRotation(rotate), expected) << rotate;
}

TEST(PageGeometry, HugeSizesStayIn64Bits) {
    TPDFStructure s;
    const TPageBox box = ReadPageBox(s.ParseObject("[0 0 14400 14400]"));
    const TPageRaster r = BitmapRaster(box, 0, 2147483647.0);
    EXPECT_EQ(r.width, 429496729400LL);  // 14400 * 2147483647 / 72, no overflow
}

TEST(PrinterMatrix, PlacesThePage) {
    // A4-like page on a sheet at 300 DPI with a printable area inset by 50 pixels each side.
    TPageBox box;
    box.x2 = box.w = 600;
    box.y2 = box.h = 800;
    TPrinterSheet sheet{2400, 3300, 2500, 3400, 50, 50};
    const double s = 300.0 / 72;
    // Neither fit nor auto-rotate: the page's top-left meets the sheet's top-left.
    TPDFMatrix m = PrinterMatrix(box, 300, sheet, pfNone, false);
    EXPECT_NEAR(at(m, 0, 800).x, -50, 1e-6);
    EXPECT_NEAR(at(m, 0, 800).y, -50, 1e-6);
    EXPECT_NEAR(at(m, 600, 0).x, 600 * s - 50, 1e-6);

    // Fit: scaled to the printable area and centred in it.
    m = PrinterMatrix(box, 300, sheet, pfFit, false);
    const TPDFPoint tl = at(m, 0, 800), br = at(m, 600, 0);
    EXPECT_NEAR(tl.x + br.x, 2400, 1e-6);
    EXPECT_NEAR(tl.y + br.y, 3300, 1e-6);
    EXPECT_NEAR(std::max(br.x - tl.x - 2400, br.y - tl.y - 3300), 0, 1e-6);  // one side fills the area

    // Shrink only: a small page keeps its size.
    m = PrinterMatrix(box, 30, sheet, pfShrinkOnly, false);
    EXPECT_NEAR(at(m, 600, 0).x - at(m, 0, 0).x, 600 * 30.0 / 72, 1e-6);

    // Auto-rotate: a landscape page on a portrait sheet is turned a quarter and centred.
    TPageBox wide;
    wide.x2 = wide.w = 800;
    wide.y2 = wide.h = 600;
    m = PrinterMatrix(wide, 300, sheet, pfFit, true);
    const TPDFPoint a = at(m, 0, 0), b = at(m, 800, 600);
    EXPECT_NEAR(std::abs(b.x - a.x) / std::abs(b.y - a.y), 600.0 / 800, 1e-9);  // turned
    EXPECT_NEAR(a.x + b.x, 2400, 1e-6);
    EXPECT_NEAR(a.y + b.y, 3300, 1e-6);
    // A portrait page is only centred.
    m = PrinterMatrix(box, 300, sheet, pfFit, true);
    EXPECT_NEAR(at(m, 0, 800).x + at(m, 600, 0).x, 2400, 1e-6);
}
