// The curve and shape operations of the page: ellipses, arcs cut into Bézier pieces of at most a
// quarter turn, pies, rotated and rounded rectangles.
#include <cmath>
#include <cstdlib>

#include "pdf/writer/pdf_misc.h"
#include "pdf/writer/pdf_page.h"

namespace pdfwriter {

namespace {

// Control-point distance of a Bézier quarter circle, as a fraction of the radius: 4/3·(√2−1).
constexpr double kBezierCircle = 0.5522847498;
constexpr double kHalfPi = M_PI / 2;

}  // namespace

// Four quarters from (cx + rx, cy) through (cx, cy + ry), (cx − rx, cy) and (cx, cy − ry) back to
// the start, with no closing operator. Example: (0, 0, 100, 60) starts at (100, 30) with radii 50
// and 30.
void TPDFPage::Ellipse(double x1, double y1, double x2, double y2)
{
    const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    const double cx = x1 + rx, cy = y1 + ry;
    const double k = kBezierCircle;
    MoveTo(cx + rx, cy);
    CurveTo(cx + rx, cy + ry * k, cx + rx * k, cy + ry, cx, cy + ry);
    CurveTo(cx - rx * k, cy + ry, cx - rx, cy + ry * k, cx - rx, cy);
    CurveTo(cx - rx, cy - ry * k, cx - rx * k, cy - ry, cx, cy - ry);
    CurveTo(cx + rx * k, cy - ry, cx + rx, cy - ry * k, cx + rx, cy);
}

void TPDFPage::Circle(double x, double y, double r) { Ellipse(x - r, y - r, x + r, y + r); }

// One cubic piece, in radians, where angle t lies at (cx + rx·cos t, cy − ry·sin t); the fit needs
// a sweep of at most a quarter turn. A zero sweep becomes a line to the start point, so the path
// still gets a point there.
void TPDFPage::ArcSegment(bool moveFirst, double cx, double cy, double rx, double ry, double start, double sweep)
{
    if (sweep == 0) {
        const double x = cx + rx * std::cos(start), y = cy - ry * std::sin(start);
        if (moveFirst) MoveTo(x, y);
        LineTo(x, y);
        return;
    }
    // The unit arc from h down to −h is built symmetric about the x axis: its control points are
    // ((4 − c)/3, ±(1 − c)(3 − c)/(3s)), which c + k and y2 equal after expansion.
    const double h = sweep / 2, s = std::sin(h), c = std::cos(h);
    const double k = 4.0 / 3.0 * (1 - c);
    const double y2 = s - k * c / s;
    // Rotating by start + h maps (c, s) to the angle start and (c, −s) to start + sweep. Every
    // point, the first included, gets the same offset, so consecutive pieces still meet.
    const double m = start + h, cm = std::cos(m), sm = std::sin(m);
    const auto px = [&](double x, double y) { return cx + rx * (x * cm + y * sm) - 0.0001; };
    const auto py = [&](double x, double y) { return cy + ry * (-x * sm + y * cm) - 0.0001; };
    if (moveFirst) MoveTo(px(c, s), py(c, s));
    CurveTo(px(c + k, y2), py(c + k, y2), px(c + k, -y2), py(c + k, -y2), px(c, -s), py(c, -s));
}

// Only the first piece moves; the rest continue the path. Example: a sweep of 3π/2 gives two
// quarters and a last piece of exactly π/2, since the loop stops once no more than a quarter is
// left. A negative sweep draws nothing.
void TPDFPage::ArcRest(double cx, double cy, double rx, double ry, double a, double sweep)
{
    bool first = true;
    while (sweep > kHalfPi) {
        ArcSegment(first, cx, cy, rx, ry, a, kHalfPi);
        first = false;
        sweep -= kHalfPi;
        a += kHalfPi;
    }
    if (sweep >= 0) ArcSegment(first, cx, cy, rx, ry, a, sweep);
}

namespace {

struct Box {
    double cx, cy, rx, ry;
};

// Radii are half of each side less one, clamped at zero: x from 0 to 11 gives cx 5.5 and rx 5.
Box arcBox(double x1, double y1, double x2, double y2)
{
    Box b{(x1 + x2) / 2, (y1 + y2) / 2, (std::fabs(x1 - x2) - 1) / 2, (std::fabs(y1 - y2) - 1) / 2};
    if (b.rx < 0) b.rx = 0;
    if (b.ry < 0) b.ry = 0;
    return b;
}

}  // namespace

// Angles in degrees; a negative difference gets a full turn added, so equal angles give a zero
// sweep. Returns the arc's first point.
TPDFPage::Point TPDFPage::ArcAngles(double x1, double y1, double x2, double y2, double startAngle, double endAngle)
{
    const Box b = arcBox(x1, y1, x2, y2);
    const double a = startAngle * M_PI / 180;
    double sweep = endAngle * M_PI / 180 - a;
    if (sweep < 0) sweep += 2 * M_PI;
    const Point result{b.cx + b.rx * std::cos(a), b.cy - b.ry * std::sin(a)};
    ArcRest(b.cx, b.cy, b.rx, b.ry, a, sweep);
    return result;
}

// The ray angles are scaled by the other radius so that they match the parameter ArcSegment uses.
// Unlike ArcAngles, a sweep of zero becomes a full turn, so equal points draw the whole ellipse.
TPDFPage::Point TPDFPage::Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    const Box b = arcBox(x1, y1, x2, y2);
    const double a1 = std::atan2(-(y3 - b.cy) * b.rx, (x3 - b.cx) * b.ry);
    const double a2 = std::atan2(-(y4 - b.cy) * b.rx, (x4 - b.cx) * b.ry);
    double sweep = a2 - a1;
    if (sweep <= 0) sweep += 2 * M_PI;
    const Point result{b.cx + b.rx * std::cos(a1), b.cy - b.ry * std::sin(a1)};
    ArcRest(b.cx, b.cy, b.rx, b.ry, a1, sweep);
    return result;
}

// After the arc come a line to the centre and a second subpath from the arc's start to it; nothing
// closes the path.
TPDFPage::Point TPDFPage::Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    const Point start = Arc(x1, y1, x2, y2, x3, y3, x4, y4);
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    LineTo(cx, cy);
    MoveTo(start.X, start.Y);
    LineTo(cx, cy);
    return start;
}

void TPDFPage::RotatedRectangle(double x, double y, double w, double h, double angle)
{
    const double a = angle * 0.017453292519943295769, c = std::cos(a), s = std::sin(a);
    const auto at = [&](double px, double py) { LineTo(x + px * c - py * s, y + px * s + py * c); };
    MoveTo(x, y);
    at(w, 0);
    at(w, h);
    at(0, h);
    LineTo(x, y);
}

void TPDFPage::DevEllipse(double x1, double y1, double x2, double y2)
{
    ConvertedPath();
    Ellipse(DevToPdfX(x1), DevToPdfY(y1), DevToPdfX(x2), DevToPdfY(y2));
}

void TPDFPage::DevCircle(double x, double y, double r)
{
    ConvertedPath();
    // The radius goes from canvas units to points by dividing by factor_.
    Circle(DevToPdfX(x), DevToPdfY(y), r / factor_);
}

// The rays go in swapped, (x4, y4) first. The returned start point is converted back to canvas
// units.
TPDFPage::Point TPDFPage::DevArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    ConvertedPath();
    const Point p = Arc(DevToPdfX(x1), DevToPdfY(y1), DevToPdfX(x2), DevToPdfY(y2), DevToPdfX(x4), DevToPdfY(y4),
                        DevToPdfX(x3), DevToPdfY(y3));
    return {PdfToDevX(p.X), PdfToDevY(p.Y)};
}

void TPDFPage::DevPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4)
{
    // A pie is a path like any other: used as a clip it must not be dropped.
    ConvertedPath();
    Pie(DevToPdfX(x1), DevToPdfY(y1), DevToPdfX(x2), DevToPdfY(y2), DevToPdfX(x4), DevToPdfY(y4), DevToPdfX(x3),
        DevToPdfY(y3));
}

// Corner radii are half of w and h. The path starts where the top-left corner ends, at (x1 + rw,
// y1), and alternates edges and corner curves before closing.
void TPDFPage::DevRoundRect(int x1, int y1, int x2, int y2, int w, int h)
{
    NormalizeRect(x1, y1, x2, y2);
    const double rw = w / 2.0, rh = h / 2.0, k = kBezierCircle;
    DevMoveTo(x1 + rw, y1);
    DevLineTo(x2 - rw, y1);
    DevCurveTo(x2 - rw + rw * k, y1, x2, y1 + rh - rh * k, x2, y1 + rh);
    DevLineTo(x2, y2 - rh);
    DevCurveTo(x2, y2 - rh + rh * k, x2 - rw + rw * k, y2, x2 - rw, y2);
    DevLineTo(x1 + rw, y2);
    DevCurveTo(x1 + rw - rw * k, y2, x1, y2 - rh + rh * k, x1, y2 - rh);
    DevLineTo(x1, y1 + rh);
    DevCurveTo(x1, y1 + rh - rh * k, x1 + rw - rw * k, y1, x1 + rw, y1);
    ClosePath();
}

}  // namespace pdfwriter
