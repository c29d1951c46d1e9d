/*
 * Records path segments, estimates how much device work filling the recorded outline through a
 * matrix would take, and replays the outline onto a canvas. The Add methods and ClosePath funnel
 * into AddSegment. ShapeCost walks the segments, tracking the current row and the row where the
 * subpath started. DrawShape maps each segment's points and calls the canvas operation of its
 * kind.
 */
#include "pdf/canvas/generic_shape.h"

#include <algorithm>
#include <cmath>

#include "pdf/canvas/generic_canvas.h"

namespace pdf {

TPDFGenericShape::TPDFGenericShape() { segments_.reserve(kGrowth); }

void TPDFGenericShape::AddMove(double x, double y) { AddSegment({kMove, x, y}); }

void TPDFGenericShape::AddLine(double x, double y) { AddSegment({kLine, x, y}); }

void TPDFGenericShape::AddCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
    AddSegment({kCurve, x1, y1, x2, y2, x3, y3});
}

void TPDFGenericShape::AddQuadCurve(double x1, double y1, double x2, double y2) {
    AddSegment({kQuadCurve, x1, y1, x2, y2});
}

void TPDFGenericShape::ClosePath() { AddSegment({kClose}); }

void TPDFGenericShape::AddSegment(const Segment &segment) {
    // The capacity is kept in steps of 20 as the shape reports it; the storage itself grows
    // geometrically, so long outlines are not copied again at every step.
    segments_.push_back(segment);
    // The reported capacity stays above the count: the 20th segment makes the size 20, so Capacity
    // then reports 40.
    if (segments_.size() == capacity_)
        capacity_ += kGrowth;
}

TPDFShapeCost ShapeCost(const TPDFGenericShape &shape, const TPDFMatrix &matrix, double outputWidth,
                        double outputHeight) {
    // Device coordinates clamped into the output; a point that is no number counts as its far side.
    const double width = outputWidth > 0 ? outputWidth : 1e9, height = outputHeight > 0 ? outputHeight : 1e9;
    double left = width, right = 0;
    // Maps a point to the device, widens the column range by its clamped x, and returns its
    // clamped row.
    const auto row = [&](double x, double y) {
        const TPDFPoint p = TransformPoint(matrix, {x, y});
        const double column = std::isfinite(p.x) ? std::clamp(p.x, 0.0, width) : width;
        left = std::min(left, column);
        right = std::max(right, column);
        return std::isfinite(p.y) ? std::clamp(p.y, 0.0, height) : height;
    };
    TPDFShapeCost cost;
    cost.segments = shape.Count();
    // A segment before any move spans from row 0. The box starts inverted (top at the bottom edge,
    // bottom at 0), so a shape that crosses no rows keeps an empty box.
    double current = 0, start = 0, top = height, bottom = 0;
    // Adds the rows crossed to edgeRows, widens the vertical box, and moves the current row to
    // end. For example, a line from row 10 up to row 4 adds 6.
    const auto spanTo = [&](double lo, double hi, double end) {
        cost.edgeRows += hi - lo;
        top = std::min(top, lo);
        bottom = std::max(bottom, hi);
        current = end;
    };
    for (const auto &s : shape.Segments()) {
        const double y1 = row(s.x1, s.y1);
        switch (s.kind) {
        case TPDFGenericShape::kMove:
            current = start = y1;
            break;
        case TPDFGenericShape::kLine:
            spanTo(std::min(current, y1), std::max(current, y1), y1);
            break;
        case TPDFGenericShape::kCurve: {
            // The control polygon bounds the curve.
            const double y2 = row(s.x2, s.y2), y3 = row(s.x3, s.y3);
            spanTo(std::min({current, y1, y2, y3}), std::max({current, y1, y2, y3}), y3);
            break;
        }
        case TPDFGenericShape::kQuadCurve: {
            const double y2 = row(s.x2, s.y2);
            // The quadratic's control triangle bounds it, as the polygon does for the cubic.
            spanTo(std::min({current, y1, y2}), std::max({current, y1, y2}), y2);
            break;
        }
        case TPDFGenericShape::kClose:
            // Closing draws back to the subpath's start row, so those rows count too, and the
            // current row returns there.
            spanTo(std::min(current, start), std::max(current, start), start);
            break;
        default:
            break;
        }
    }
    // The clamp to 0 reports an empty box as 0 rather than a negative span.
    cost.rows = std::max(0.0, bottom - top);
    cost.columns = std::max(0.0, right - left);
    return cost;
}

void DrawShape(TPDFGenericCanvas &canvas, const TPDFGenericShape &shape, const TPDFMatrix &matrix) {
    // All three points are mapped for every segment, even for kinds that use fewer.
    for (const auto &s : shape.Segments()) {
        const TPDFPoint p1 = TransformPoint(matrix, {s.x1, s.y1});
        const TPDFPoint p2 = TransformPoint(matrix, {s.x2, s.y2});
        const TPDFPoint p3 = TransformPoint(matrix, {s.x3, s.y3});
        switch (s.kind) {
        case TPDFGenericShape::kBeginPath: canvas.BeginPath(); break;
        case TPDFGenericShape::kMove: canvas.MoveTo(p1.x, p1.y); break;
        case TPDFGenericShape::kLine: canvas.LineTo(p1.x, p1.y); break;
        case TPDFGenericShape::kCurve: canvas.CurveTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y); break;
        case TPDFGenericShape::kQuadCurve: canvas.QuadCurveTo(p1.x, p1.y, p2.x, p2.y); break;
        case TPDFGenericShape::kClose: canvas.ClosePath(); break;
        case TPDFGenericShape::kStroke: canvas.StrokePath(); break;
        case TPDFGenericShape::kFill: canvas.FillPath(); break;
        case TPDFGenericShape::kFillStroke: canvas.FillStrokePath(); break;
        default: break;
        }
    }
}

}  // namespace pdf
