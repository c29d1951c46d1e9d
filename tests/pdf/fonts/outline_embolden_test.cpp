// Emboldened outlines: every contour pushed outward by half the strength on each side, holes
// shrinking, whichever way the outer contours of the font turn.

#include "pdf/fonts/outline_embolden.h"

#include <gtest/gtest.h>

#include "pdf/fonts/outline_compare.h"

namespace pdf {
namespace {

// A square ring: the outer square 0..100 and a hole 30..70, the hole turning the other way.
TPDFGenericShape ring(bool outerCounterClockwise) {
    TPDFGenericShape shape;
    const auto square = [&](double lo, double hi, bool counterClockwise) {
        shape.AddMove(lo, lo);
        if (counterClockwise) {
            shape.AddLine(hi, lo);
            shape.AddLine(hi, hi);
            shape.AddLine(lo, hi);
        } else {
            shape.AddLine(lo, hi);
            shape.AddLine(hi, hi);
            shape.AddLine(hi, lo);
        }
        shape.ClosePath();
    };
    square(0, 100, outerCounterClockwise);
    square(30, 70, !outerCounterClockwise);
    return shape;
}

fonttest::Outline drawn(const TPDFGenericShape &shape) {
    fonttest::OutlineCanvas canvas;
    DrawShape(canvas, shape, TPDFMatrix{});
    return canvas.outline;
}

TEST(OutlineEmbolden, ContoursMoveOutwardAndHolesShrink) {
    // CFF outlines turn counter-clockwise, TrueType outlines clockwise.
    for (const bool counterClockwise : {true, false}) {
        SCOPED_TRACE(counterClockwise);
        const fonttest::Outline outline = drawn(EmboldenedOutline(ring(counterClockwise), 20, 10));
        ASSERT_EQ(outline.size(), 2u);
        const fonttest::Box outer = fonttest::Bounds({outline[0]}), hole = fonttest::Bounds({outline[1]});
        EXPECT_DOUBLE_EQ(outer.left, -10);
        EXPECT_DOUBLE_EQ(outer.right, 110);
        EXPECT_DOUBLE_EQ(outer.bottom, -5);
        EXPECT_DOUBLE_EQ(outer.top, 105);
        EXPECT_DOUBLE_EQ(hole.left, 40);
        EXPECT_DOUBLE_EQ(hole.right, 60);
        EXPECT_DOUBLE_EQ(hole.bottom, 35);
        EXPECT_DOUBLE_EQ(hole.top, 65);
    }
}

// Curves move by their control points; a point repeated (a contour closed onto its start) moves
// with its twin; an outline without area is left as it is.
TEST(OutlineEmbolden, CurvesRepeatedPointsAndFlatOutlines) {
    TPDFGenericShape drop;
    drop.AddMove(0, 0);
    drop.AddLine(100, 0);
    drop.AddQuadCurve(100, 100, 0, 100);
    drop.AddLine(0, 0);
    drop.ClosePath();
    const fonttest::Outline bold = drawn(EmboldenedOutline(drop, 20, 20));
    ASSERT_EQ(bold.size(), 1u);
    const fonttest::Box box = fonttest::Bounds(bold);
    EXPECT_DOUBLE_EQ(box.left, -10);
    EXPECT_DOUBLE_EQ(box.bottom, -10);
    EXPECT_DOUBLE_EQ(box.right, 110);
    EXPECT_DOUBLE_EQ(box.top, 110);
    // The closing line ends where the contour starts.
    EXPECT_DOUBLE_EQ(bold[0].segments.back().pts[0][0], bold[0].start[0]);
    EXPECT_DOUBLE_EQ(bold[0].segments.back().pts[0][1], bold[0].start[1]);

    TPDFGenericShape line;
    line.AddMove(0, 0);
    line.AddLine(100, 0);
    line.ClosePath();
    EXPECT_EQ(EmboldenedOutline(line, 20, 20).Segments(), line.Segments());
}

}  // namespace
}  // namespace pdf
