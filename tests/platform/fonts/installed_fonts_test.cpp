/*
 * Covers how Windows family names are mapped, how installed files and faces are found through
 * fontconfig, and the glyph outlines the vector converter builds from them. Tests that need a
 * given font package skip when a different family is found.
 */
#include "platform/fonts/installed_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/fonts/ttf_to_vector.h"

namespace platform {
namespace {

TEST(InstalledFonts, WindowsFamiliesMapThroughOneTable) {
    EXPECT_EQ(MapWindowsFontFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(MapWindowsFontFamily("times new roman"), "Liberation Serif");
    EXPECT_EQ(MapWindowsFontFamily("MS UI Gothic"), "IPAGothic");
    // A family with no entry in the table comes back unchanged, and the lowercase case shows that
    // the lookup ignores letter case.
    EXPECT_EQ(MapWindowsFontFamily("DejaVu Sans"), "DejaVu Sans");
}

TEST(InstalledFonts, FindsFilesAndFamilies) {
    TInstalledFontFile file;
    ASSERT_TRUE(FindInstalledFont("Arial", true, false, file));
    // Arial is found through whatever substitute exists, so the family name shows whether the
    // expected package is present.
    if (file.family != "Liberation Sans")
        GTEST_SKIP() << "fonts-liberation2 is not installed";
    EXPECT_NE(file.path.find("LiberationSans-Bold"), std::string::npos) << file.path;
    int face = -1;
    EXPECT_GT(GetInstalledFontData("Arial", false, false, &face).size(), 10000u);
    EXPECT_EQ(face, 0);
    const auto families = InstalledFontFamilies();
    EXPECT_NE(std::find(families.begin(), families.end(), "Liberation Sans"), families.end());
}

// Faces asked for by weight and width class as well: the nearest the family has.
TEST(InstalledFonts, FacesByWeightAndWidth) {
    const struct {
        TFaceRequest request;
        const char *file;
    } cases[] = {
        {{"DejaVu Sans"}, "/DejaVuSans.ttf"},
        {{"DejaVu Sans", 700, false, 3}, "/DejaVuSansCondensed-Bold.ttf"},
        {{"DejaVu Sans", 400, true, 4}, "/DejaVuSansCondensed-Oblique.ttf"},
        {{"DejaVu Sans", 200}, "/DejaVuSans-ExtraLight.ttf"},
        {{"DejaVu Sans", 900}, "/DejaVuSans-Bold.ttf"},
    };
    for (const auto &c : cases) {
        TInstalledFontFile file;
        ASSERT_TRUE(FindInstalledFace(c.request, file, true)) << c.file;
        if (file.family != "DejaVu Sans")
            GTEST_SKIP() << "fonts-dejavu-core is not installed";
        EXPECT_TRUE(file.path.ends_with(c.file)) << file.path;
    }
}

TEST(TTFToVector, OutlinesAtAThousandUnitsPerEm) {
    TTTFToVectorConverter converter;
    TFont font;
    font.Name = "Arial";
    // 750 points at 96 pixels per inch is 750 × 96 / 72 = 1000 pixels, so one pixel matches one
    // unit of a 1000-unit em.
    font.Size = 750;  // 1000 pixels at 96 per inch
    converter.SetFont(font);
    converter.GetGlyphOutline(' ');
    // A space has an advance but no contours.
    EXPECT_TRUE(converter.Curves.StartPoints.empty());
    converter.GetGlyphOutline('O');
    ASSERT_EQ(converter.Curves.StartPoints.size(), 2u);
    EXPECT_NEAR(converter.Advance, 778, 1);
    // The cubic pieces come from quadratic ones: both controls lie two thirds towards one point.
    const auto &contour = converter.Curves.Contours[0];
    TFontPoint from = converter.Curves.StartPoints[0];
    int splines = 0;
    for (const auto &segment : contour) {
        if (segment.spline) {
            const auto &c = segment.curve;
            // A quadratic control q between points p0 and p3 becomes the cubic controls p0 + 2/3(q
            // − p0) and p3 + 2/3(q − p3). So (3·c1 − p0)/2 and (3·c2 − p3)/2 must both give q
            // back.
            const double bx1 = (3 * c.c1x - from.x) / 2, bx2 = (3 * c.c2x - c.x) / 2;
            const double by1 = (3 * c.c1y - from.y) / 2, by2 = (3 * c.c2y - c.y) / 2;
            EXPECT_NEAR(bx1, bx2, 1e-6);
            EXPECT_NEAR(by1, by2, 1e-6);
            ++splines;
            from = {c.x, c.y};
        } else {
            from = {segment.line.x, segment.line.y};
        }
    }
    EXPECT_GT(splines, 4);
    // A second request appends a second outline.
    converter.GetGlyphOutline('O');
    EXPECT_EQ(converter.Curves.StartPoints.size(), 4u);
}

}  // namespace
}  // namespace platform
