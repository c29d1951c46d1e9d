#include "pdf/fonts/outline_embolden.h"

#include <cmath>
#include <vector>

namespace pdf {

namespace {

using Segment = TPDFGenericShape::Segment;

struct TPoint {
    double x, y;
};

// A point of a contour's control polygon where it lies in the segment list.
struct TPointRef {
    double *x, *y;
    TPoint at() const { return {*x, *y}; }
};

// The control polygon of each contour, in order.
std::vector<std::vector<TPointRef>> contoursOf(std::vector<Segment> &segments) {
    std::vector<std::vector<TPointRef>> contours;
    for (Segment &s : segments) {
        if (s.kind == TPDFGenericShape::kMove || contours.empty())
            contours.emplace_back();
        auto &points = contours.back();
        switch (s.kind) {
        case TPDFGenericShape::kCurve:
            points.push_back({&s.x1, &s.y1});
            points.push_back({&s.x2, &s.y2});
            points.push_back({&s.x3, &s.y3});
            break;
        case TPDFGenericShape::kQuadCurve:
            points.push_back({&s.x1, &s.y1});
            points.push_back({&s.x2, &s.y2});
            break;
        case TPDFGenericShape::kMove:
        case TPDFGenericShape::kLine:
            points.push_back({&s.x1, &s.y1});
            break;
        default:
            break;
        }
    }
    return contours;
}

bool same(TPoint a, TPoint b) { return a.x == b.x && a.y == b.y; }

TPoint unit(TPoint from, TPoint to) {
    const double dx = to.x - from.x, dy = to.y - from.y, length = std::hypot(dx, dy);
    return {dx / length, dy / length};
}

}  // namespace

TPDFGenericShape EmboldenedOutline(const TPDFGenericShape &outline, double strengthX, double strengthY) {
    std::vector<Segment> segments = outline.Segments();
    const auto contours = contoursOf(segments);
    // Twice the signed area of the control polygons: positive when the outer contours turn
    // counter-clockwise (y up), which puts the outside on the right of the way they run.
    double area = 0;
    for (const auto &points : contours)
        for (std::size_t i = 0; i < points.size(); ++i) {
            const TPoint a = points[i].at(), b = points[(i + 1) % points.size()].at();
            area += a.x * b.y - b.x * a.y;
        }
    if (area == 0 || !std::isfinite(area))
        return outline;
    const double outwardSide = area > 0 ? 1 : -1;
    // A miter longer than this many strengths (a very sharp corner) is cut back to it.
    constexpr double kMaxMiter = 4;

    for (const auto &points : contours) {
        const std::size_t n = points.size();
        std::vector<TPoint> moved(n);
        for (std::size_t i = 0; i < n; ++i) {
            const TPoint p = points[i].at();
            // The nearest points before and after that differ from this one.
            std::size_t before = i, after = i;
            for (std::size_t k = 1; k < n && same(points[before].at(), p); ++k)
                before = (i + n - k) % n;
            for (std::size_t k = 1; k < n && same(points[after].at(), p); ++k)
                after = (i + k) % n;
            moved[i] = p;
            if (same(points[before].at(), p) || same(points[after].at(), p))
                continue;
            const TPoint in = unit(points[before].at(), p), out = unit(p, points[after].at());
            const TPoint normalIn{outwardSide * in.y, -outwardSide * in.x}, normalOut{outwardSide * out.y, -outwardSide * out.x};
            // Along the bisector, as far as keeps both edges at the strength's distance.
            const double q = 1 + normalIn.x * normalOut.x + normalIn.y * normalOut.y;
            if (q < 1e-6)
                continue;
            double sx = (normalIn.x + normalOut.x) / q, sy = (normalIn.y + normalOut.y) / q;
            if (const double length = std::hypot(sx, sy); length > kMaxMiter)
                sx *= kMaxMiter / length, sy *= kMaxMiter / length;
            moved[i] = {p.x + sx * strengthX / 2, p.y + sy * strengthY / 2};
        }
        for (std::size_t i = 0; i < n; ++i)
            *points[i].x = moved[i].x, *points[i].y = moved[i].y;
    }
    TPDFGenericShape bold;
    for (const Segment &s : segments)
        bold.AddSegment(s);
    return bold;
}

}  // namespace pdf
