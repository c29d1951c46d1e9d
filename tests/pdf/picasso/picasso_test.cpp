#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <QStringList>
#include <QtGlobal>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/picasso/picasso.h"

namespace pdf {
namespace {

using RGB = std::array<int, 3>;

RGB pixel(const TPDFBitmap &b, int x, int y) {
    const std::uint8_t *p = b.Row(y) + x * 4;
    return {p[2], p[1], p[0]};
}

void expectNear(const RGB &got, const RGB &want, int tolerance, const char *where) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << where << " channel " << i;
}

constexpr RGB kWhite{255, 255, 255}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};

void rect(TPDFGenericCanvas &c, double x, double y, double w, double h) {
    c.BeginPath();
    c.MoveTo(x, y);
    c.LineTo(x + w, y);
    c.LineTo(x + w, y + h);
    c.LineTo(x, y + h);
    c.ClosePath();
}

struct Smooth {
    TPDFBitmap page{40, 40};
    TPDFPicasso canvas;
    explicit Smooth(bool antiAlias = true) {
        TGDIPlusSettings s;
        s.AntiAlias = antiAlias;
        canvas.BeginGDIPlus(page, s);
    }
};

TEST(PicassoTest, FillsWithTheColourConvertedFromTColor) {
    Smooth t;
    t.canvas.SetFillColor(platform::RGB(255, 0, 0));
    rect(t.canvas, 10, 10, 10, 10);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 15, 15), kRed, 0, "inside");
    expectNear(pixel(t.page, 5, 5), kWhite, 0, "outside");
    expectNear(pixel(t.page, 9, 15), kWhite, 0, "left of the edge");
    expectNear(pixel(t.page, 10, 15), kRed, 0, "first column");
}

TEST(PicassoTest, FillRulesDecideTheHole) {
    for (int rule : {1, 2}) {
        Smooth t;
        t.canvas.SetFillMode(rule);
        rect(t.canvas, 5, 5, 30, 30);
        t.canvas.MoveTo(15, 15);
        t.canvas.LineTo(25, 15);
        t.canvas.LineTo(25, 25);
        t.canvas.LineTo(15, 25);
        t.canvas.ClosePath();
        t.canvas.FillPath();
        expectNear(pixel(t.page, 20, 20), rule == 1 ? kBlack : kWhite, 0, "hole");
        expectNear(pixel(t.page, 8, 8), kBlack, 0, "ring");
    }
}

TEST(PicassoTest, SetFillModeChangesTheOpenPath) {
    Smooth t;
    t.canvas.SetFillMode(1);
    rect(t.canvas, 5, 5, 30, 30);
    rect(t.canvas, 15, 15, 10, 10);
    t.canvas.SetFillMode(2);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 20, 20), kBlack, 0, "second rect begins a new path: no hole");
    Smooth u;
    u.canvas.SetFillMode(1);
    u.canvas.BeginPath();
    for (double inset : {5.0, 15.0}) {
        u.canvas.MoveTo(inset, inset);
        u.canvas.LineTo(40 - inset, inset);
        u.canvas.LineTo(40 - inset, 40 - inset);
        u.canvas.LineTo(inset, 40 - inset);
        u.canvas.ClosePath();
    }
    u.canvas.SetFillMode(2);
    u.canvas.FillPath();
    expectNear(pixel(u.page, 20, 20), kWhite, 0, "even-odd hole");
}

TEST(PicassoTest, PendingClipAppliesAfterThePaint) {
    Smooth t;
    t.canvas.SetFillColor(platform::RGB(255, 0, 0));
    rect(t.canvas, 10, 10, 10, 10);
    t.canvas.Clip(1);
    t.canvas.FillPath();
    t.canvas.SetFillColor(platform::RGB(0, 0, 255));
    rect(t.canvas, 0, 0, 40, 40);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 15, 15), kBlue, 0, "inside the clip");
    expectNear(pixel(t.page, 30, 30), kWhite, 0, "outside the clip");
}

TEST(PicassoTest, ClipThenFlushIntersectsAndRestoreClipUndoes) {
    Smooth t;
    const int saved = t.canvas.SaveClip();
    EXPECT_EQ(saved, 1);
    rect(t.canvas, 0, 0, 20, 40);
    t.canvas.Clip(1);
    t.canvas.FlushPath();
    rect(t.canvas, 0, 0, 40, 20);
    t.canvas.Clip(2);
    t.canvas.FlushPath();
    rect(t.canvas, 0, 0, 40, 40);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 10, 10), kBlack, 0, "in both clips");
    expectNear(pixel(t.page, 30, 10), kWhite, 0, "in the second only");
    expectNear(pixel(t.page, 10, 30), kWhite, 0, "in the first only");
    t.canvas.RestoreClip(saved);
    t.canvas.SetFillColor(platform::RGB(0, 0, 255));
    rect(t.canvas, 0, 0, 40, 40);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 30, 30), kBlue, 0, "clip restored to none");
}

TEST(PicassoTest, UprightRectangleClipsCoverWholePixels) {
    // Blue clipped to a rectangle ending between pixels (a form's box), then a blue fill from that
    // edge on: where they meet no white of the page may show through, as two half-covered edges
    // would leave a light line. The clip takes every pixel it touches, no more.
    Smooth t;
    const int saved = t.canvas.SaveState();
    rect(t.canvas, 4.7, 4.3, 30.6, 16.2);  // x 4.7 to 35.3, y 4.3 to 20.5
    t.canvas.Clip(1);
    t.canvas.FlushPath();
    t.canvas.SetFillColor(platform::RGB(0, 0, 255));
    rect(t.canvas, 0, 0, 40, 40);
    t.canvas.FillPath();
    t.canvas.RestoreState(saved);
    rect(t.canvas, 0, 20.5, 40, 19.5);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 20, 20), kBlue, 0, "where clip and fill meet");
    expectNear(pixel(t.page, 4, 10), kBlue, 0, "left edge");
    expectNear(pixel(t.page, 35, 10), kBlue, 0, "right edge");
    expectNear(pixel(t.page, 20, 4), kBlue, 0, "top edge");
    expectNear(pixel(t.page, 3, 10), kWhite, 0, "left of it");
    expectNear(pixel(t.page, 36, 10), kWhite, 0, "right of it");
    expectNear(pixel(t.page, 20, 3), kWhite, 0, "above it");
}

TEST(PicassoTest, ClipsOfOtherShapesKeepSmoothedEdges) {
    // A square turned by 45 degrees.
    Smooth t;
    const int saved = t.canvas.SaveState();
    t.canvas.BeginPath();
    t.canvas.MoveTo(20, 0.5);
    t.canvas.LineTo(40, 20.5);
    t.canvas.LineTo(20, 40.5);
    t.canvas.LineTo(0, 20.5);
    t.canvas.ClosePath();
    t.canvas.Clip(1);
    t.canvas.FlushPath();
    t.canvas.SetFillColor(platform::RGB(0, 0, 255));
    rect(t.canvas, 0, 0, 40, 40);
    t.canvas.FillPath();
    t.canvas.RestoreState(saved);
    int partial = 0;
    for (int x = 20; x < 40; ++x)
        partial += pixel(t.page, x, 10)[0] > 20 && pixel(t.page, x, 10)[0] < 235;
    EXPECT_GE(partial, 1) << "the turned edge is smoothed";
}

TEST(PicassoTest, RestoreStateDropsLaterStates) {
    Smooth t;
    const int outer = t.canvas.SaveState();
    rect(t.canvas, 0, 0, 10, 10);
    t.canvas.Clip(1);
    t.canvas.FlushPath();
    const int inner = t.canvas.SaveState();
    EXPECT_EQ(inner, outer + 1);
    t.canvas.RestoreState(outer);
    t.canvas.RestoreState(inner);  // already dropped: no effect
    rect(t.canvas, 0, 0, 40, 40);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 30, 30), kBlack, 0, "clip gone with the state");
}

TEST(PicassoTest, SavedStatesAreCappedAndTheCapIsReported) {
    Smooth t;
    int last = 0;
    for (int i = 0; i < TPDFPicasso::kMaxSavedStates; ++i)
        last = t.canvas.SaveState();
    EXPECT_EQ(last, TPDFPicasso::kMaxSavedStates);
    EXPECT_FALSE(t.canvas.StatesCapped());
    EXPECT_EQ(t.canvas.SaveState(), 0) << "past the cap nothing is saved";
    EXPECT_EQ(t.canvas.SaveClip(), 1) << "clips have their own count";
    EXPECT_TRUE(t.canvas.StatesCapped());
    // What was saved still restores.
    t.canvas.RestoreState(1);
    EXPECT_EQ(t.canvas.SaveState(), 1);
}

TEST(PicassoTest, LineWidthInDevicePixelsAndThePlainModeRounds) {
    Smooth t(false);
    t.canvas.SetLineWidth(4);
    t.canvas.BeginPath();
    t.canvas.MoveTo(5, 20);
    t.canvas.LineTo(35, 20);
    t.canvas.StrokePath();
    for (int y : {18, 19, 20, 21})
        expectNear(pixel(t.page, 20, y), kBlack, 0, "inside the 4-pixel pen");
    expectNear(pixel(t.page, 20, 17), kWhite, 0, "above");
    expectNear(pixel(t.page, 20, 22), kWhite, 0, "below");

    TPDFBitmap page(40, 40);
    TPDFPicasso plain;
    plain.SetCanvas(page);
    plain.SetLineWidth(0.4);
    plain.BeginPath();
    plain.MoveTo(5, 20);
    plain.LineTo(35, 20);
    plain.StrokePath();
    int dark = 0;
    for (int y = 15; y < 25; ++y)
        dark += pixel(page, 20, y)[0] == 0;
    EXPECT_EQ(dark, 1) << "width 0.4 rounds to the one-pixel pen";
}

TEST(PicassoTest, ThinLinesKeepAQuarterPixelOfInk) {
    // Hatches and rules a tenth of a pixel wide would fade to nothing under antialiasing; they
    // keep a quarter pixel of ink. Width 0 stays the one-pixel line, wider lines their own width.
    const struct {
        double width, minInk, maxInk;
    } cases[] = {{0.02, 0.22, 0.3}, {0.1, 0.22, 0.3}, {0.2, 0.22, 0.3}, {0.6, 0.55, 0.65}, {0, 0.95, 1.05}, {2, 1.95, 2.05}};
    for (const auto &c : cases) {
        Smooth t;
        t.canvas.SetLineWidth(c.width);
        t.canvas.BeginPath();
        t.canvas.MoveTo(20.5, 5);
        t.canvas.LineTo(20.5, 35);
        t.canvas.StrokePath();
        double ink = 0;
        for (int x = 15; x < 26; ++x)
            ink += (255 - pixel(t.page, x, 20)[0]) / 255.0;
        EXPECT_GE(ink, c.minInk) << "width " << c.width;
        EXPECT_LE(ink, c.maxInk) << "width " << c.width;
    }
    // A widened dashed line keeps its dashes' lengths: 0.1 wide, 50 widths on and off, 5 pixels each.
    Smooth t;
    t.canvas.SetLineWidth(0.1);
    t.canvas.SetDash({50, 50}, 0);
    t.canvas.BeginPath();
    t.canvas.MoveTo(0, 20.5);
    t.canvas.LineTo(40, 20.5);
    t.canvas.StrokePath();
    for (int x : {1, 3, 11, 13})
        EXPECT_LT(pixel(t.page, x, 20)[0], 250) << "dash at " << x;
    for (int x : {6, 8, 16, 18})
        EXPECT_EQ(pixel(t.page, x, 20)[0], 255) << "gap at " << x;
}

TEST(PicassoTest, MiterLimitIsTen) {
    // A join of about 23 degrees: miter length ratio 5, inside PDF's limit 10, beyond QPen's default 2.
    Smooth t(false);
    t.canvas.SetLineWidth(4);
    t.canvas.BeginPath();
    t.canvas.MoveTo(5, 10);
    t.canvas.LineTo(30, 15);
    t.canvas.LineTo(5, 20);
    t.canvas.StrokePath();
    expectNear(pixel(t.page, 35, 15), kBlack, 0, "miter tip");
    TPDFBitmap page(40, 40);
    TPDFPicasso bevel;
    bevel.BeginGDIPlus(page, TGDIPlusSettings{});
    bevel.SetLineWidth(4);
    bevel.SetLineJoin(2);
    bevel.BeginPath();
    bevel.MoveTo(5, 10);
    bevel.LineTo(30, 15);
    bevel.LineTo(5, 20);
    bevel.StrokePath();
    expectNear(pixel(page, 35, 15), kWhite, 0, "bevel has no tip");
}

TEST(PicassoTest, DashesCountInLineWidths) {
    Smooth t(false);
    t.canvas.SetLineWidth(2);
    t.canvas.SetDash({2, 2}, 0);
    t.canvas.BeginPath();
    t.canvas.MoveTo(0, 20);
    t.canvas.LineTo(40, 20);
    t.canvas.StrokePath();
    for (int x : {1, 2, 9, 10})
        expectNear(pixel(t.page, x, 20), kBlack, 0, "dash");
    for (int x : {5, 6, 13, 14})
        expectNear(pixel(t.page, x, 20), kWhite, 0, "gap");
}

TEST(PicassoTest, OddAndEmptyDashPatterns) {
    Smooth t(false);
    t.canvas.SetLineWidth(1);
    t.canvas.SetDash({3}, 0);  // 3 on, 3 off
    t.canvas.BeginPath();
    t.canvas.MoveTo(0, 10.5);
    t.canvas.LineTo(40, 10.5);
    t.canvas.StrokePath();
    expectNear(pixel(t.page, 1, 10), kBlack, 0, "dash");
    expectNear(pixel(t.page, 4, 10), kWhite, 0, "gap");
    t.canvas.SetDash({0, 0}, 0);
    t.canvas.BeginPath();
    t.canvas.MoveTo(0, 20.5);
    t.canvas.LineTo(40, 20.5);
    t.canvas.StrokePath();
    expectNear(pixel(t.page, 4, 20), kBlack, 0, "a pattern without length is solid");
}

TEST(PicassoTest, AlphaBlendsInSmoothModeOnly) {
    Smooth t;
    t.canvas.SetFillColor(platform::RGB(255, 0, 0));
    t.canvas.SetFillAlpha(0.5);
    rect(t.canvas, 0, 0, 40, 40);
    t.canvas.FillPath();
    expectNear(pixel(t.page, 20, 20), RGB{255, 127, 127}, 1, "half red on white");

    TPDFBitmap page(10, 10);
    TPDFPicasso plain;
    plain.SetCanvas(page);
    plain.SetFillColor(platform::RGB(255, 0, 0));
    plain.SetFillAlpha(0.5);
    rect(plain, 0, 0, 10, 10);
    plain.FillPath();
    expectNear(pixel(page, 5, 5), kRed, 0, "plain mode ignores alpha");
}

TPDFBitmap quadrants() {
    TPDFBitmap img(2, 2);
    const std::uint8_t colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {0, 0, 0}};  // BGR
    for (int i = 0; i < 4; ++i) {
        std::uint8_t *p = img.Row(i / 2) + (i % 2) * 4;
        p[0] = colours[i][0];
        p[1] = colours[i][1];
        p[2] = colours[i][2];
    }
    return img;
}

TEST(PicassoTest, DrawImageMapsOntoTheParallelogram) {
    Smooth t(false);
    // Upper-left (10,10), upper-right (30,10), lower-left (10,30).
    t.canvas.DrawImage(quadrants(), 10, 10, 30, 10, 10, 30);
    expectNear(pixel(t.page, 15, 15), kRed, 0, "first row, first pixel");
    expectNear(pixel(t.page, 25, 15), RGB{0, 255, 0}, 0, "first row, second pixel");
    expectNear(pixel(t.page, 15, 25), kBlue, 0, "second row");
    expectNear(pixel(t.page, 5, 5), kWhite, 0, "outside");
    // Mirrored vertically: the first row lands at the bottom.
    Smooth u(false);
    u.canvas.DrawImage(quadrants(), 10, 30, 30, 30, 10, 10);
    expectNear(pixel(u.page, 15, 25), kRed, 0, "mirrored first row");
}

TEST(PicassoTest, EnlargedImagesStayCrispOnWholePixels) {
    Smooth t;
    // Edges off the pixel grid: the image covers the pixels they touch, each source pixel a block.
    t.canvas.DrawImage(quadrants(), 10.3, 10.3, 29.6, 10.3, 10.3, 29.6);
    expectNear(pixel(t.page, 10, 10), kRed, 0, "first covered pixel");
    expectNear(pixel(t.page, 19, 12), kRed, 0, "last pixel of the first block");
    expectNear(pixel(t.page, 20, 12), RGB{0, 255, 0}, 0, "first pixel of the next block");
    expectNear(pixel(t.page, 29, 29), kBlack, 0, "last covered pixel");
    expectNear(pixel(t.page, 30, 30), kWhite, 0, "beyond");
    expectNear(pixel(t.page, 9, 9), kWhite, 0, "before");
}

TEST(PicassoTest, ImagesTurnedAQuarterAndReducedImages) {
    // The quadrants image (red, green / blue, black) by its upper-left, upper-right and lower-left
    // corners, and where its red, green and blue pixels land.
    struct Case {
        const char *name;
        int scale;  // the image enlarged this many times first (8 draws it reduced)
        double corners[6];
        std::array<int, 2> red, green, blue;
    };
    const Case cases[] = {
        {"rows down, columns leftwards", 1, {30, 10, 30, 30, 10, 10}, {25, 15}, {25, 25}, {15, 15}},
        {"rows up, columns rightwards", 1, {10, 30, 10, 10, 30, 30}, {15, 25}, {15, 15}, {25, 25}},
        {"transposed", 4, {10, 10, 10, 30, 30, 10}, {15, 15}, {15, 25}, {25, 15}},
        {"reduced, transposed", 40, {10, 10, 10, 30, 30, 10}, {14, 14}, {14, 26}, {26, 14}},
    };
    for (const Case &c : cases) {
        Smooth t;
        const double *p = c.corners;
        t.canvas.DrawImage(quadrants().Scaled(2 * c.scale, 2 * c.scale), p[0], p[1], p[2], p[3], p[4], p[5]);
        expectNear(pixel(t.page, c.red[0], c.red[1]), kRed, 0, c.name);
        expectNear(pixel(t.page, c.green[0], c.green[1]), RGB{0, 255, 0}, 0, c.name);
        expectNear(pixel(t.page, c.blue[0], c.blue[1]), kBlue, 0, c.name);
    }

    // A one-pixel checkerboard reduced four times averages to mid grey instead of dropping lines.
    TPDFBitmap board(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if ((x + y) % 2)
                std::fill_n(board.Row(y) + x * 4, 3, std::uint8_t{0});
    Smooth u;
    u.canvas.DrawImage(board, 0, 0, 10, 0, 0, 10);
    for (int x : {0, 3, 9})
        expectNear(pixel(u.page, x, x), RGB{128, 128, 128}, 12, "reduced");
}

// A glyph outline in a unit em: a triangle with a notch, curved on one side.
void drawGlyphOutline(TPDFGenericCanvas &c, const TPDFMatrix &m) {
    const auto at = [&m](double x, double y) { return TransformPoint(m, {x, y}); };
    const TPDFPoint p0 = at(0, 0), p1 = at(1, 0), c1 = at(1, 0.6), c2 = at(0.7, 1), p2 = at(0.2, 1), n = at(0.4, 0.5);
    c.MoveTo(p0.x, p0.y);
    c.LineTo(p1.x, p1.y);
    c.CurveTo(c1.x, c1.y, c2.x, c2.y, p2.x, p2.y);
    c.LineTo(n.x, n.y);
    c.ClosePath();
}

TEST(PicassoTest, GlyphsFilledThroughKeptCoverageMatchTheirOutlines) {
    const TPDFGenericCanvas::GlyphOutline outline = drawGlyphOutline;
    const int font = 0;
    Smooth kept, plain;
    ASSERT_TRUE(kept.canvas.CachesGlyphs());
    for (Smooth *t : {&kept, &plain})
        t->canvas.SetFillColor(platform::RGB(0, 0, 255));
    // Origins on quarter pixels across and whole pixels down: kept coverage is exact there.
    for (const auto &[x, y] : {std::pair{3.25, 15.0}, {21.75, 15.0}, {3.5, 35.0}, {21.25, 35.0}}) {
        const TPDFMatrix m{12, 0, 0, -12, x, y};
        kept.canvas.FillGlyph(&font, "g", m, outline);
        plain.canvas.TPDFGenericCanvas::FillGlyph(&font, "g", m, outline);
    }
    // Kept coverage is scan-converted by the canvas itself (exact area, curves flattened finely);
    // Qt's path fill flattens curves more coarsely, so edge pixels on curves differ a little while
    // the ink as a whole agrees.
    int inked = 0;
    double keptInk = 0, plainInk = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            expectNear(pixel(kept.page, x, y), pixel(plain.page, x, y), 16, "kept against filled");
            inked += pixel(kept.page, x, y)[0] < 128;
            keptInk += 255 - pixel(kept.page, x, y)[0];
            plainInk += 255 - pixel(plain.page, x, y)[0];
        }
    EXPECT_GT(inked, 4 * 30);
    EXPECT_NEAR(keptInk, plainInk, plainInk * 0.01);

    // The same glyph in another colour, and half transparent.
    kept.canvas.SetFillColor(platform::RGB(255, 0, 0));
    kept.canvas.FillGlyph(&font, "g", {12, 0, 0, -12, 3.25, 15}, outline);
    expectNear(pixel(kept.page, 8, 12), kRed, 0, "recoloured");
    Smooth faint;
    faint.canvas.SetFillAlpha(0.5);
    faint.canvas.FillGlyph(&font, "g", {12, 0, 0, -12, 3.25, 15}, outline);
    expectNear(pixel(faint.page, 8, 12), RGB{128, 128, 128}, 2, "half alpha");
    // A glyph too large to keep is filled where it stands.
    Smooth large;
    large.canvas.FillGlyph(&font, "g", {1000, 0, 0, -1000, -580, 320}, outline);
    expectNear(pixel(large.page, 20, 20), kBlack, 0, "large glyph");
}

// Horizontal baselines land on whole pixels: a line a third of a pixel lower looks the same one
// pixel lower (not softer); across the baseline quarter pixels still count. A turned glyph keeps
// its place.
TEST(PicassoTest, HorizontalBaselinesOnWholePixels) {
    const TPDFGenericCanvas::GlyphOutline outline = drawGlyphOutline;
    const int font = 0;
    const auto ink = [&](const TPDFMatrix &m) {
        Smooth t;
        t.canvas.FillGlyph(&font, "g", m, outline);
        std::vector<int> grey;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                grey.push_back(pixel(t.page, x, y)[0]);
        return grey;
    };
    EXPECT_EQ(ink({12, 0, 0, -12, 3.25, 15.3}), ink({12, 0, 0, -12, 3.25, 15}));
    EXPECT_EQ(ink({12, 0, 0, -12, 3.25, 15.7}), ink({12, 0, 0, -12, 3.25, 16}));
    EXPECT_NE(ink({12, 0, 0, -12, 3.5, 15}), ink({12, 0, 0, -12, 3.25, 15}));
    // A slanted font's glyph matrix still has a horizontal baseline.
    EXPECT_EQ(ink({12, 0, 2, -12, 3.25, 15.3}), ink({12, 0, 2, -12, 3.25, 15}));
    // Turned a quarter: the baseline runs down, so x goes to a whole pixel and y keeps its quarters.
    EXPECT_EQ(ink({0, 12, 12, 0, 10.3, 5.25}), ink({0, 12, 12, 0, 10, 5.25}));
    EXPECT_NE(ink({0, 12, 12, 0, 10, 5.5}), ink({0, 12, 12, 0, 10, 5.25}));
}

TEST(PicassoTest, GlyphDrawingsKeptAsCoverageTakeTheFillColour) {
    // A drawing in its own colour (as a Type 3 glyph's image mask may bring) inside a unit box.
    int drawn = 0;
    const TPDFGenericCanvas::GlyphOutline draw = [&drawn](TPDFGenericCanvas &c, const TPDFMatrix &m) {
        ++drawn;
        c.SetFillColor(platform::RGB(0, 128, 0));
        c.BeginPath();
        drawGlyphOutline(c, m);
        c.FillPath();
    };
    const int font = 0;
    const double box[4] = {0, 0, 1, 1};
    Smooth kept, plain;
    for (Smooth *t : {&kept, &plain})
        t->canvas.SetFillColor(platform::RGB(0, 0, 255));
    // One place within the pixel, so one coverage serves all three.
    for (const auto &[x, y] : {std::pair{3.25, 15.0}, {21.25, 15.0}, {11.25, 35.0}}) {
        const TPDFMatrix m{12, 0, 0, -12, x, y};
        kept.canvas.FillGlyphDrawing(&font, "g", m, box, draw);
        kept.canvas.SetFillColor(platform::RGB(0, 0, 255));
        plain.canvas.BeginPath();
        drawGlyphOutline(plain.canvas, m);
        plain.canvas.FillPath();
    }
    EXPECT_EQ(drawn, 1) << "drawn once, then its coverage reused";
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            expectNear(pixel(kept.page, x, y), pixel(plain.page, x, y), 3, "kept drawing against the outline");
    // Without a usable box it is simply drawn.
    Smooth loose;
    const double huge[4] = {0, 0, 1000, 1000};
    loose.canvas.FillGlyphDrawing(&font, "g", {12, 0, 0, -12, 3.25, 15}, huge, draw);
    EXPECT_EQ(drawn, 2);
    expectNear(pixel(loose.page, 8, 12), RGB{0, 128, 0}, 0, "drawn in its own colour");
}

TEST(PicassoTest, AlphaImagesBlendAndPlainModeDrawsNoImage) {
    Smooth t(false);
    TPDFBitmap img(1, 1, true);
    img.Fill(0, 0, 0, 0);
    t.canvas.DrawImage(img, 0, 0, 40, 0, 0, 40);
    expectNear(pixel(t.page, 20, 20), kWhite, 0, "transparent pixel");

    TPDFBitmap page(40, 40);
    TPDFPicasso plain;
    plain.SetCanvas(page);
    plain.DrawImage(quadrants(), 0, 0, 40, 0, 0, 40);
    expectNear(pixel(page, 10, 10), kWhite, 0, "no images in plain mode");
    plain.DrawBitmapRect(quadrants(), 0, 0, 40, 40);
    expectNear(pixel(page, 10, 10), kRed, 0, "DrawBitmapRect draws in plain mode");
    expectNear(pixel(page, 30, 30), kBlack, 0, "stretched");
}

TEST(PicassoTest, UnboundAndNonFiniteInputDrawNothing) {
    TPDFPicasso unbound;
    rect(unbound, 0, 0, 10, 10);
    unbound.FillPath();
    EXPECT_EQ(unbound.SaveState(), 0);
    EXPECT_EQ(unbound.SaveClip(), 0);

    Smooth t;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    t.canvas.BeginPath();
    t.canvas.MoveTo(nan, 0);
    t.canvas.LineTo(1e300, nan);
    t.canvas.CurveTo(0, 0, nan, 1, 2, 2);
    t.canvas.SetLineWidth(std::numeric_limits<double>::infinity());
    t.canvas.SetDash({std::numeric_limits<float>::quiet_NaN(), -1}, nan);
    t.canvas.FillStrokePath();
    expectNear(pixel(t.page, 20, 20), kWhite, 0, "nothing drawn");
}

// A render cut short (out of work or time) leaves its saved states open: the canvas ends its
// painter quietly, also when it is bound to another bitmap.
TEST(PicassoTest, OpenSavedStatesEndQuietly) {
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { warnings << text; });
    {
        Smooth t;
        EXPECT_EQ(t.canvas.SaveState(), 1);
        EXPECT_EQ(t.canvas.SaveState(), 2);
        TPDFBitmap other(10, 10);
        t.canvas.BeginGDIPlus(other, TGDIPlusSettings{});
        EXPECT_EQ(t.canvas.SaveState(), 1);
        t.canvas.SetFillColor(platform::RGB(255, 0, 0));
        rect(t.canvas, 0, 0, 10, 10);
        t.canvas.FillPath();
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST(PicassoTest, FactoryMakesCanvasesInTheChosenMode) {
    const TPDFCanvasFactory makeCanvas = PicassoCanvasFactory();
    TPDFBitmap page(20, 20);
    TGDIPlusSettings settings;
    auto canvas = makeCanvas(page, settings);
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(dynamic_cast<TPDFPicasso &>(*canvas).Mode(), TPDFPicasso::TMode::GDIPlus);
    rect(*canvas, 0, 0, 20, 20);
    canvas->FillPath();
    canvas.reset();
    expectNear(pixel(page, 10, 10), kBlack, 0, "painted through the factory canvas");
    settings.UseGDIPlus = false;
    EXPECT_EQ(dynamic_cast<TPDFPicasso &>(*makeCanvas(page, settings)).Mode(), TPDFPicasso::TMode::GDI);
}

}  // namespace
}  // namespace pdf
