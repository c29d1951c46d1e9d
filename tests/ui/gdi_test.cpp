/*
 * Tests the canvas drawing helpers by painting onto a white 20 × 20 image and listing the pixels
 * that changed. Lines leave out their end point and move the pen there, and filled and framed
 * rectangles stop short of their right and bottom edges. A focus rectangle drawn twice cancels
 * out, a mask paints only its opaque pixels, and text starts at the given top-left corner. Picture
 * owns the image, a painter active on it from construction, and a canvas that draws through that
 * painter.
 */
#include "ui/gdi.h"

#include "ui/color.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::clBlack;
using platform::clNone;
using platform::clRed;
using platform::clWhite;

// A white 20 x 20 picture and a canvas on it.
struct Picture {
    QImage image{20, 20, QImage::Format_RGB32};
    QPainter painter;
    ui::TCanvas canvas;
    Picture() {
        image.fill(Qt::white);
        painter.begin(&image);
        canvas.Painter = &painter;
    }
    // The coordinates of every pixel that is not white, row by row.
    std::vector<QPoint> Set() {
        // Ending the painter flushes its drawing into the image before pixels are read. After this
        // call the canvas cannot draw until the painter is begun again.
        painter.end();
        std::vector<QPoint> out;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    out.emplace_back(x, y);
        return out;
    }
};

TEST(Gdi, LinesLeaveOutTheirEndPoint) {
    struct Case {
        QPoint from, to;
        std::vector<QPoint> pixels;
    };
    const Case cases[] = {
        {{2, 3}, {6, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {{6, 3}, {2, 3}, {{3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {{4, 1}, {4, 4}, {{4, 1}, {4, 2}, {4, 3}}},
        {{4, 4}, {4, 1}, {{4, 2}, {4, 3}, {4, 4}}},
        // The diagonal of the classic size grip: k pixels for a line k long.
        {{10, 14}, {14, 10}, {{13, 11}, {12, 12}, {11, 13}, {10, 14}}},
        {{5, 5}, {5, 5}, {}},
    };
    for (const Case &c : cases) {
        Picture p;
        p.canvas.PenColor = clBlack;
        ui::gdi::Line(p.canvas, c.from.x(), c.from.y(), c.to.x(), c.to.y());
        // The pen ends on the end point even though that pixel is not drawn, including for the
        // zero-length line that draws nothing.
        EXPECT_EQ(p.canvas.PenPos, c.to);
        std::vector<QPoint> want = c.pixels;
        // The expected pixels are sorted into the same row-major order Set returns, so both line
        // directions compare equal.
        std::sort(want.begin(), want.end(), [](QPoint a, QPoint b) { return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x(); });
        EXPECT_EQ(p.Set(), want) << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y();
    }
}

TEST(Gdi, RectanglesExcludeRightAndBottomEdges) {
    Picture p;
    ui::gdi::FillRect(p.canvas, ui::Rect(2, 2, 5, 4), clRed);
    const auto set = p.Set();
    // Rect(2, 2, 5, 4) covers x 2..4 and y 2..3, which is 3 × 2 = 6 pixels, the first at (2, 2)
    // and the last at (4, 3).
    ASSERT_EQ(set.size(), 6u);
    EXPECT_EQ(set.front(), QPoint(2, 2));
    EXPECT_EQ(set.back(), QPoint(4, 3));

    Picture q;
    q.canvas.PenColor = clBlack;
    q.canvas.BrushColor = clRed;
    ui::gdi::Rectangle(q.canvas, ui::Rect(1, 1, 6, 5));
    q.Set();
    // Rect(1, 1, 6, 5) frames (1, 1) to (5, 4) in the pen colour and fills the inside with the
    // brush colour, leaving (6, 5) white.
    EXPECT_EQ(q.image.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(q.image.pixel(5, 4), qRgb(0, 0, 0));
    EXPECT_EQ(q.image.pixel(6, 5), qRgb(255, 255, 255));
    EXPECT_EQ(q.image.pixel(3, 2), qRgb(255, 0, 0));

    Picture f;
    ui::gdi::FrameRect(f.canvas, ui::Rect(0, 0, 4, 3), clBlack);
    EXPECT_EQ(f.Set().size(), 10u);  // 4 + 4 + 1 + 1

    Picture none;
    // With the brush colour clNone, FillRect without a colour argument draws nothing.
    none.canvas.BrushColor = clNone;
    ui::gdi::FillRect(none.canvas, ui::Rect(0, 0, 5, 5));
    EXPECT_TRUE(none.Set().empty());
}

TEST(Gdi, FocusRectTwiceRestoresThePicture) {
    Picture p;
    ui::gdi::DrawFocusRect(p.canvas, ui::Rect(2, 2, 9, 7));
    QImage once = p.image.copy();
    // The painter is ended to read pixels and begun again, so the second draw goes onto the same
    // image.
    p.painter.end();
    // The frame is dotted: (2, 2) turns black while its neighbour (3, 2) stays white.
    EXPECT_EQ(p.image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(p.image.pixel(3, 2), qRgb(255, 255, 255));
    p.painter.begin(&p.image);
    ui::gdi::DrawFocusRect(p.canvas, ui::Rect(2, 2, 9, 7));
    // Drawing the same rectangle again turns its pixels back, leaving the picture all white.
    EXPECT_TRUE(p.Set().empty());
}

TEST(Gdi, MaskTakesTheColourOnlyWhereSet) {
    QImage mask(3, 1, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    // Only pixel 1 of the 3 × 1 mask is opaque, so drawn at (4, 5) it lands on (5, 5).
    mask.setPixel(1, 0, qRgba(0, 0, 0, 255));
    Picture p;
    ui::gdi::DrawMask(p.canvas, 4, 5, mask, clRed);
    const auto set = p.Set();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0], QPoint(5, 5));
    EXPECT_EQ(p.image.pixel(5, 5), qRgb(255, 0, 0));
}

TEST(Gdi, TextStartsAtTheCellsTopLeft) {
    Picture p;
    p.canvas.Font.setPixelSize(12);
    p.canvas.FontColor = clBlack;
    ui::gdi::TextOut(p.canvas, 3, 4, QStringLiteral("H"));
    const auto set = p.Set();
    ASSERT_FALSE(set.empty());
    int minX = 99, minY = 99;
    for (QPoint q : set) {
        minX = std::min(minX, q.x());
        minY = std::min(minY, q.y());
    }
    // Glyph pixels may start inside the text cell, but never left of or above (3, 4). The first
    // glyph row must lie within one text height below it.
    EXPECT_GE(minX, 3);
    EXPECT_GE(minY, 4);
    EXPECT_LE(minY, 4 + ui::gdi::TextHeight(p.canvas, QStringLiteral("H")));
}

}  // namespace
