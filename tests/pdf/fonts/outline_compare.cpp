/*
 * Turns glyph outlines into comparable plain data. Our canvas calls and FreeType's decomposition
 * callbacks both append to the same Contour and Segment lists. Normalized drops zero-length lines,
 * each contour's closing line and empty contours. CompareOutlines then walks both normalized
 * outlines in step and reports the first mismatch in contour count, start point, segment count,
 * segment kind or point position. Bounds takes the box of every stored point.
 */
#include "pdf/fonts/outline_compare.h"


#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace fonttest {

namespace {

// A segment arriving before any MoveTo opens a contour at (0,0). Values fill points pairwise:
// value i goes to point i/2, coordinate i%2, so six values fill all three points of a cubic.
void addSegment(Outline &outline, int kind, std::initializer_list<double> values) {
    if (outline.empty())
        outline.push_back({{0, 0}, {}});
    Segment s{kind, {}};
    int i = 0;
    for (double v : values) {
        s.pts[i / 2][i % 2] = v;
        ++i;
    }
    outline.back().segments.push_back(s);
}

// Index 0 is the contour start; otherwise it is the last point of segment i-1, which sits at
// kind-1 (pts[0] for a line, pts[2] for a cubic).
const double *endPoint(const Contour &c, std::size_t i) {
    return i == 0 ? c.start : c.segments[i - 1].pts[c.segments[i - 1].kind - 1];
}

// FreeType passes the Outline through user, and returning 0 lets decomposition continue.
int moveTo(const FT_Vector *to, void *user) {
    static_cast<Outline *>(user)->push_back({{double(to->x), double(to->y)}, {}});
    return 0;
}
int lineTo(const FT_Vector *to, void *user) {
    addSegment(*static_cast<Outline *>(user), 1, {double(to->x), double(to->y)});
    return 0;
}
int conicTo(const FT_Vector *c, const FT_Vector *to, void *user) {
    addSegment(*static_cast<Outline *>(user), 2, {double(c->x), double(c->y), double(to->x), double(to->y)});
    return 0;
}
int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
    addSegment(*static_cast<Outline *>(user), 3,
               {double(c1->x), double(c1->y), double(c2->x), double(c2->y), double(to->x), double(to->y)});
    return 0;
}

}  // namespace

void OutlineCanvas::MoveTo(double x, double y) { outline.push_back({{x, y}, {}}); }
void OutlineCanvas::LineTo(double x, double y) { addSegment(outline, 1, {x, y}); }
void OutlineCanvas::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    addSegment(outline, 3, {x1, y1, x2, y2, x3, y3});
}
void OutlineCanvas::QuadCurveTo(double x1, double y1, double x2, double y2) { addSegment(outline, 2, {x1, y1, x2, y2}); }

bool FreeTypeOutline(FT_Face face, unsigned glyphIndex, Outline &outline) {
    // No scaling keeps font units and no hinting keeps the raw points. A glyph that loads as
    // anything but an outline, such as a bitmap, yields false.
    if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    // Shift and delta of 0 hand coordinates to the callbacks unchanged.
    static const FT_Outline_Funcs funcs = {moveTo, lineTo, conicTo, cubicTo, 0, 0};
    return FT_Outline_Decompose(&face->glyph->outline, &funcs, &outline) == 0;
}

Outline Normalized(const Outline &outline) {
    Outline out;
    for (const Contour &c : outline) {
        Contour n{{c.start[0], c.start[1]}, {}};
        for (const Segment &s : c.segments) {
            // The end point comes from the kept segments, so a run of repeated points is measured
            // against what remains.
            const double *from = endPoint(n, n.segments.size());
            // Only lines are dropped; a curve is kept even when degenerate.
            if (s.kind == 1 && std::fabs(s.pts[0][0] - from[0]) < 1e-6 && std::fabs(s.pts[0][1] - from[1]) < 1e-6)
                continue;
            n.segments.push_back(s);
        }
        // Example: start (0,0) with lines to (10,0), (10,0), (0,0) keeps one line to (10,0). A
        // contour holding only a MoveTo is left empty and dropped below.
        if (!n.segments.empty() && n.segments.back().kind == 1 &&
            std::fabs(n.segments.back().pts[0][0] - n.start[0]) < 1e-6 && std::fabs(n.segments.back().pts[0][1] - n.start[1]) < 1e-6)
            n.segments.pop_back();
        if (!n.segments.empty())
            out.push_back(n);
    }
    return out;
}

std::string CompareOutlines(const Outline &ours, const Outline &reference, double tolerance) {
    const Outline a = Normalized(ours), b = Normalized(reference);
    if (a.size() != b.size())
        return "contours " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (std::size_t c = 0; c < a.size(); ++c) {
        const auto near = [&](const double *p, const double *q) {
            return std::fabs(p[0] - q[0]) <= tolerance && std::fabs(p[1] - q[1]) <= tolerance;
        };
        // Segment index 0 in messages stands for the start point, so segment s is reported as s+1.
        const auto where = [&](std::size_t s, const double *p, const double *q) {
            return "contour " + std::to_string(c) + " segment " + std::to_string(s) + ": (" + std::to_string(p[0]) + "," +
                   std::to_string(p[1]) + ") vs (" + std::to_string(q[0]) + "," + std::to_string(q[1]) + ")";
        };
        if (!near(a[c].start, b[c].start))
            return where(0, a[c].start, b[c].start);
        if (a[c].segments.size() != b[c].segments.size())
            return "contour " + std::to_string(c) + " segments " + std::to_string(a[c].segments.size()) + " vs " +
                   std::to_string(b[c].segments.size());
        for (std::size_t s = 0; s < a[c].segments.size(); ++s) {
            const Segment &p = a[c].segments[s], &q = b[c].segments[s];
            if (p.kind != q.kind)
                return "contour " + std::to_string(c) + " segment " + std::to_string(s) + " kind " + std::to_string(p.kind) +
                       " vs " + std::to_string(q.kind);
            // Only the kind's own points are compared; the remaining slots of pts are ignored.
            for (int k = 0; k < p.kind; ++k)
                if (!near(p.pts[k], q.pts[k]))
                    return where(s + 1, p.pts[k], q.pts[k]);
        }
    }
    return {};
}

Box Bounds(const Outline &outline) {
    bool first = true;
    Box box{0, 0, 0, 0};
    // The first point seeds the box, so an outline with no contours returns all zeros.
    const auto take = [&](const double *p) {
        if (first)
            box = {p[0], p[1], p[0], p[1]};
        first = false;
        box = {std::min(box.left, p[0]), std::min(box.bottom, p[1]), std::max(box.right, p[0]), std::max(box.top, p[1])};
    };
    for (const Contour &c : outline) {
        take(c.start);
        for (const Segment &s : c.segments)
            for (int i = 0; i < s.kind; ++i)
                take(s.pts[i]);
    }
    return box;
}

}  // namespace fonttest
