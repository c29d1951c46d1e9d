// The outline of a stroke as an area to fill.
#include "pdf/render/paint/stroke_outline.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace pdf {

namespace {

// Segments a curve is cut into at most, and the device length of one at least.
constexpr int kMaxCurveSteps = 64;
// A curve whose control polygon is 10 pixels long is cut into 5 segments, and one of 500 pixels
// into the most, 64.
constexpr double kCurveStep = 2;

// A polyline in device space; closed means its last point joins back to its first, which
// StrokeOutline draws by appending the first point again.
struct Subpath {
    std::vector<TPDFPoint> points;
    bool closed = false;
};

bool finite(const TPDFPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Adds a polygon to the path, turned so that its signed area is positive.
void addPolygon(TPDFPath &out, std::vector<TPDFPoint> polygon) {
    // Twice the signed area, by the shoelace sum; a polygon with no area (all points on a line),
    // or one whose sum is infinite or NaN, adds nothing to the path.
    double area = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TPDFPoint &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (!(std::fabs(area) > 0) || !std::isfinite(area))
        return;
    // Reversing makes every polygon wind with positive area, so under the nonzero rule overlapping
    // pieces add up instead of cancelling.
    if (area < 0)
        std::reverse(polygon.begin(), polygon.end());
    out.Begin();
    out.Add(TPDFPathVerb::Move, {{polygon[0], polygon[0]}});
    for (std::size_t i = 1; i < polygon.size(); ++i)
        out.Add(TPDFPathVerb::Line, {{polygon[i], polygon[i]}});
    out.Add(TPDFPathVerb::Close, {});
}

void addDisc(TPDFPath &out, const TPDFPoint &c, double r) {
    // One side per half pixel of radius, kept between 8 and 64: r = 1.5 gives 8 sides, r = 10
    // gives 20, and r = 40 gives 64.
    const int sides = std::clamp(static_cast<int>(std::ceil(r * 2)), 8, 64);
    std::vector<TPDFPoint> polygon;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        // Out to the circle's edge at the sides' middles, so the disc is not smaller than the circle.
        const double reach = r / std::cos(std::numbers::pi / sides);
        polygon.push_back({c.x + reach * std::cos(a), c.y + reach * std::sin(a)});
    }
    addPolygon(out, std::move(polygon));
}

// A rectangle of half-width r around the segment a to b, lengthened by extendA before a and by
// extendB after b; a segment of zero or NaN length adds nothing.
void addBand(TPDFPath &out, TPDFPoint a, TPDFPoint b, double r, double extendA, double extendB) {
    const double length = PointDistance(a, b);
    if (!(length > 0))
        return;
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    a = {a.x - ux * extendA, a.y - uy * extendA};
    b = {b.x + ux * extendB, b.y + uy * extendB};
    // The unit direction turned a quarter turn and scaled to r, giving the offset of the band's
    // long sides.
    const double nx = -uy * r, ny = ux * r;
    addPolygon(out, {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
}

// The return inside the segment callback skips only that segment when any of its points is not
// finite, so the current point stays where it was.
std::vector<Subpath> flatten(const TPDFPath &path, bool close) {
    std::vector<Subpath> subpaths;
    TPDFPoint current{};
    const auto lineTo = [&](const TPDFPoint &p) {
        // A Line or Curve before any Move starts a subpath at the current point, which is the
        // origin at first.
        if (subpaths.empty())
            subpaths.push_back({{current}});
        subpaths.back().points.push_back(p);
        current = p;
    };
    path.ForEachSegment([&](const TPDFPathSegment &segment) {
        const TPDFPathPoint *p = segment.points;
        const std::size_t count = TPDFPath::PointCount(segment.verb);
        for (std::size_t i = 0; i < count; ++i)
            if (!finite(p[i].device))
                return;
        switch (segment.verb) {
        case TPDFPathVerb::Move:
            subpaths.push_back({{p[0].device}});
            current = p[0].device;
            break;
        case TPDFPathVerb::Line:
            lineTo(p[0].device);
            break;
        case TPDFPathVerb::Curve: {
            const TPDFPoint p0 = current, p1 = p[0].device, p2 = p[1].device, p3 = p[2].device;
            // The control polygon's length bounds the curve's length: for example, a length of 0
            // still gives 1 step.
            const double length = PointDistance(p0, p1) + PointDistance(p1, p2) + PointDistance(p2, p3);
            const int steps = std::clamp(static_cast<int>(std::ceil(length / kCurveStep)), 1, kMaxCurveSteps);
            for (int i = 1; i <= steps; ++i) {
                const double t = static_cast<double>(i) / steps, s = 1 - t;
                const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
                lineTo({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
            }
            break;
        }
        case TPDFPathVerb::Close:
            if (!subpaths.empty()) {
                subpaths.back().closed = true;
                // After Close, drawing goes on from the subpath's start without a Move; this
                // leaves a one-point subpath when nothing follows.
                current = subpaths.back().points.front();
                subpaths.push_back({{current}});
            }
            break;
        case TPDFPathVerb::Rectangle:
            subpaths.push_back({{p[0].device, p[1].device, p[2].device, p[3].device}, true});
            current = p[0].device;
            subpaths.push_back({{current}});
            break;
        }
    });
    // Only the last subpath is closed by the flag.
    if (close && !subpaths.empty())
        subpaths.back().closed = true;
    return subpaths;
}

}  // namespace

TPDFPath StrokeOutline(const TPDFPath &path, bool close, double width, int cap) {
    TPDFPath out;
    // A width below 1 is still drawn one pixel wide: r is at least 0.5.
    const double r = std::max(width, 1.0) / 2;
    for (Subpath &sub : flatten(path, close)) {
        std::vector<TPDFPoint> &pts = sub.points;
        if (sub.closed && pts.size() > 1)
            pts.push_back(pts.front());
        // Only a zero-length subpath of two or more equal points gets a dot; a lone point, such as
        // the one left after Close, gets nothing.
        if (pts.size() == 1 || std::all_of(pts.begin(), pts.end(), [&](const TPDFPoint &p) { return p == pts[0]; })) {
            // A subpath of one point shows only as a round cap's dot.
            if (cap == 1 && pts.size() > 1)
                addDisc(out, pts[0], r);
            continue;
        }
        const bool open = !sub.closed;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const bool first = i == 0, last = i + 2 == pts.size();
            // Square caps lengthen only the first and last segments, by r at the open ends; a
            // closed subpath has no caps.
            const double square = cap == 2 && open ? r : 0;
            addBand(out, pts[i], pts[i + 1], r, first ? square : 0, last ? square : 0);
            // A disc at each inner vertex makes a round join; on a closed subpath pts[0] gets one
            // too, since its start is also a join.
            if (!first || !open)
                addDisc(out, pts[i], r);
        }
        if (open && cap == 1) {
            addDisc(out, pts.front(), r);
            addDisc(out, pts.back(), r);
        }
    }
    return out;
}

}  // namespace pdf
