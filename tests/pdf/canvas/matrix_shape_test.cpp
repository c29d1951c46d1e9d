/*
 * Checks the canvas geometry: matrix multiply and invert in the six-number PDF form, the generic
 * shape that stores path segments and replays them through a matrix onto a canvas, and the
 * bitmap's size cap and scaling. TPDFRecordingCanvas turns each call into a line of text, so
 * replay order and mapped coordinates are compared as strings.
 */
#include <gtest/gtest.h>

#include "pdf/canvas/generic_shape.h"
#include "pdf/canvas/matrix.h"
#include "support/recording_canvas.h"

namespace pdf {
namespace {

using Calls = std::vector<std::string>;

// MatrixMultiply(r, a, b) applies a first. Scaling (1,1) to (2,3) and then shifting gives (12,23);
// shifting first gives (11,21), which scales to (22,63).
TEST(MatrixTest, MultiplyMapsFirstThroughAThenB) {
    const TPDFMatrix scale{2, 0, 0, 3, 0, 0}, shift{1, 0, 0, 1, 10, 20};
    TPDFMatrix r;
    MatrixMultiply(r, scale, shift);
    EXPECT_EQ(TransformPoint(r, {1, 1}), (TPDFPoint{12, 23}));
    MatrixMultiply(r, shift, scale);
    EXPECT_EQ(TransformPoint(r, {1, 1}), (TPDFPoint{22, 63}));
}

// Passing r as either input must give the same product as writing to a separate result.
TEST(MatrixTest, ResultMayAliasEitherInput) {
    const TPDFMatrix a{1, 2, 3, 4, 5, 6}, b{-1, 0.5, 2, 1, 7, -3};
    TPDFMatrix expected;
    MatrixMultiply(expected, a, b);
    TPDFMatrix r = a;
    MatrixMultiply(r, r, b);
    EXPECT_EQ(r, expected);
    r = b;
    MatrixMultiply(r, a, r);
    EXPECT_EQ(r, expected);
}

// The second row of the singular matrix is twice the first, so MatrixInvert returns false and
// leaves its output as it was.
TEST(MatrixTest, InvertUndoesTheMappingAndRefusesSingular) {
    const TPDFMatrix m{2, 1, -1, 3, 4, 5};
    TPDFMatrix inv;
    ASSERT_TRUE(MatrixInvert(inv, m));
    const TPDFPoint p = TransformPoint(inv, TransformPoint(m, {3, -7}));
    EXPECT_NEAR(p.x, 3, 1e-12);
    EXPECT_NEAR(p.y, -7, 1e-12);
    TPDFMatrix untouched{9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(MatrixInvert(untouched, {1, 2, 2, 4, 0, 0}));
    EXPECT_EQ(untouched, (TPDFMatrix{9, 9, 9, 9, 9, 9}));
}

// Growth happens on the add that would fill the last slot, so the twentieth point raises capacity
// from 20 to 40.
TEST(ShapeTest, CapacityGrowsByTwentyKeepingAFreeEntry) {
    TPDFGenericShape shape;
    EXPECT_EQ(shape.Capacity(), 20u);
    for (int i = 0; i < 19; ++i)
        shape.AddLine(i, i);
    EXPECT_EQ(shape.Capacity(), 20u);
    shape.AddLine(19, 19);
    EXPECT_EQ(shape.Capacity(), 40u);
}

// With {2,0,0,-2,10,20}, the point (1,1) maps to (2+10, -2+20) = (12,18). A default matrix leaves
// points unchanged.
TEST(ShapeTest, ReplayMapsEveryPointAndKeepsOrder) {
    TPDFGenericShape shape;
    shape.AddMove(1, 1);
    shape.AddLine(2, 0);
    shape.AddCurve(0, 0, 1, 2, 3, 4);
    shape.AddQuadCurve(1, 0, 0, 1);
    shape.ClosePath();
    TPDFRecordingCanvas canvas;
    DrawShape(canvas, shape, {2, 0, 0, -2, 10, 20});
    EXPECT_EQ(canvas.Calls(), (Calls{"MoveTo 12 18", "LineTo 14 20", "CurveTo 10 20 12 16 16 12",
                                     "QuadCurveTo 12 20 10 18", "ClosePath"}));
    canvas.ClearCalls();
    DrawShape(canvas, shape, {});
    EXPECT_EQ(canvas.Calls().front(), "MoveTo 1 1");
}

// Five bare segments give four calls in their order, so one of the kinds is skipped. An empty
// shape makes no calls at all.
TEST(ShapeTest, ReplayHandlesPaintKindsAndSkipsUnknown) {
    TPDFGenericShape shape;
    for (std::uint8_t kind : {0, 6, 7, 8, 9})
        shape.AddSegment({kind});
    TPDFRecordingCanvas canvas;
    DrawShape(canvas, shape, {});
    EXPECT_EQ(canvas.Calls(), (Calls{"BeginPath", "StrokePath", "FillPath", "FillStrokePath"}));
    TPDFRecordingCanvas empty;
    DrawShape(empty, TPDFGenericShape{}, {});
    EXPECT_TRUE(empty.Calls().empty());
}

// A zero side, or a 16384-square size, leaves the bitmap empty. Scaling 2×1 to 4×2 repeats each
// pixel. Pixels are four bytes wide here, since the second source pixel starts at byte 4 and
// appears at bytes 8 and 12.
TEST(BitmapTest, SizeCapsAndScaling) {
    EXPECT_TRUE(TPDFBitmap(0, 5).Empty());
    EXPECT_TRUE(TPDFBitmap(1 << 14, 1 << 14).Empty());
    TPDFBitmap b(2, 1);
    b.Row(0)[0] = 10;
    b.Row(0)[4] = 20;
    const TPDFBitmap s = b.Scaled(4, 2);
    EXPECT_EQ(s.Row(1)[0], 10);
    EXPECT_EQ(s.Row(1)[4], 10);
    EXPECT_EQ(s.Row(1)[8], 20);
    EXPECT_EQ(s.Row(0)[12], 20);
}

}  // namespace
}  // namespace pdf
