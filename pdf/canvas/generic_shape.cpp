#include "pdf/canvas/generic_shape.h"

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
    if (segments_.size() == capacity_)
        capacity_ += kGrowth;
}

void DrawShape(TPDFGenericCanvas &canvas, const TPDFGenericShape &shape, const TPDFMatrix &matrix) {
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
