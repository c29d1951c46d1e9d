/*
 * Turns TrueType glyph records into path segments. appendGlyph maps a simple glyph's points
 * through the matrix and hands each contour to appendContour. A composite recurses into its
 * components, each with its transform combined with the caller's. The points placed so far are
 * collected in order so that a point-matched component can be shifted onto one of them, and a Walk
 * shared by the recursion bounds it.
 */
#include "pdf/fonts/truetype_outline.h"

#include <algorithm>
#include <vector>

namespace pdf {

namespace {

constexpr std::uint32_t kArgsAreXY = 0x0002;

void appendContour(const std::vector<TPDFPoint> &points, const std::vector<std::uint8_t> &flags, std::size_t first,
                   std::size_t last, TPDFGenericShape &shape) {
    // appendGlyph passes first <= last, so n is at least 1; indices wrap modulo n.
    const std::size_t n = last - first + 1;
    const auto on = [&](std::size_t i) { return (flags[first + i % n] & 1) != 0; };
    const auto pt = [&](std::size_t i) { return points[first + i % n]; };
    const auto mid = [](TPDFPoint a, TPDFPoint b) { return TPDFPoint{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    // The walk starts on the curve: at the first point, else the last, else between the two.
    TPDFPoint start;
    std::size_t from = 0, count = n;
    // Trace with A off, B on, C off: the walk starts midway between C and A, curves through A to
    // B, then from control C back to the start.
    if (on(0)) {
        start = pt(0);
        from = 1;
        count = n - 1;
    } else if (on(n - 1)) {
        start = pt(n - 1);
        count = n - 1;
    } else {
        start = mid(pt(n - 1), pt(0));
    }
    shape.AddMove(start.x, start.y);
    bool pending = false;
    TPDFPoint control{};
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = from + k;
        const TPDFPoint p = pt(i);
        if (on(i)) {
            if (pending)
                shape.AddQuadCurve(control.x, control.y, p.x, p.y);
            else
                shape.AddLine(p.x, p.y);
            pending = false;
        } else {
            // Two off-curve points in a row imply an on-curve point midway between them, where
            // this curve ends.
            if (pending) {
                const TPDFPoint m = mid(control, p);
                shape.AddQuadCurve(control.x, control.y, m.x, m.y);
            }
            control = p;
            pending = true;
        }
    }
    if (pending)
        shape.AddQuadCurve(control.x, control.y, start.x, start.y);
    shape.ClosePath();
}

// The glyphs being placed (a component that is one of them would loop) and what is left of the
// number of glyphs one outline may place (nesting multiplies the work).
struct Walk {
    std::vector<int> open;
    int budget = kMaxCompositeGlyphs;
};

bool appendGlyph(const TPDFTrueTypeParser &font, int glyphIndex, const TPDFMatrix &matrix, TPDFGenericShape &shape,
                 std::vector<TPDFPoint> &placed, int depth, Walk &walk) {
    const TPDFTTglyfTable *glyph = font.Glyph(glyphIndex);
    if (!glyph)
        return false;
    // With the budget spent, the glyph adds nothing but still counts as drawn.
    if (--walk.budget < 0)
        return true;
    if (glyph->numberOfContours > 0) {
        std::vector<TPDFPoint> points;
        points.reserve(glyph->points.size());
        for (const auto &p : glyph->points)
            points.push_back(TransformPoint(matrix, {static_cast<double>(p.x), static_cast<double>(p.y)}));
        std::size_t first = 0;
        for (const std::uint16_t end : glyph->endPtsOfContours) {
            // An end below first, from a repeated end value, gives an empty contour that is
            // skipped.
            if (end >= points.size())
                break;
            if (end >= first)
                appendContour(points, glyph->flags, first, end, shape);
            first = static_cast<std::size_t>(end) + 1;
        }
        // placed numbers the points of the composite so far, for point matching.
        placed.insert(placed.end(), points.begin(), points.end());
        return true;
    }
    // Composites and empty glyphs land here. Past the depth limit or when already open, a glyph
    // adds nothing, which ends a cycle.
    if (depth >= kMaxCompositeDepth ||
        std::find(walk.open.begin(), walk.open.end(), glyphIndex) != walk.open.end())
        return true;
    walk.open.push_back(glyphIndex);
    for (const TPDFTTComponent &c : glyph->components) {
        TPDFMatrix local{c.xScale, c.scale01, c.scale10, c.yScale, 0, 0};
        TPDFMatrix m;
        if (c.flags & kArgsAreXY) {
            local.e = c.argument1;
            local.f = c.argument2;
            MatrixMultiply(m, local, matrix);
            appendGlyph(font, static_cast<int>(c.glyphIndex), m, shape, placed, depth + 1, walk);
            continue;
        }
        // Point matching: the component's point argument2 lands on the placed point argument1.
        // The component is drawn once unplaced to learn its points, then for real.
        TPDFGenericShape scratch;
        std::vector<TPDFPoint> own;
        MatrixMultiply(m, local, matrix);
        // This pass spends budget too, so a point-matched component counts twice; with either
        // point number out of range, the component is drawn unshifted.
        appendGlyph(font, static_cast<int>(c.glyphIndex), m, scratch, own, depth + 1, walk);
        const auto a1 = static_cast<std::size_t>(c.argument1), a2 = static_cast<std::size_t>(c.argument2);
        if (a1 < placed.size() && a2 < own.size()) {
            m.e += placed[a1].x - own[a2].x;
            m.f += placed[a1].y - own[a2].y;
        }
        appendGlyph(font, static_cast<int>(c.glyphIndex), m, shape, placed, depth + 1, walk);
    }
    walk.open.pop_back();
    return true;
}

}  // namespace

// False only when the top-level index has no glyph; component results are ignored.
bool AppendTrueTypeGlyph(const TPDFTrueTypeParser &font, int glyphIndex, const TPDFMatrix &matrix, TPDFGenericShape &shape) {
    std::vector<TPDFPoint> placed;
    Walk walk;
    return appendGlyph(font, glyphIndex, matrix, shape, placed, 0, walk);
}

}  // namespace pdf
