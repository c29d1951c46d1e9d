/*
 * Plays an enhanced metafile onto a PDF page as path, clip and colour operators. Execute reads the
 * header, resets dc_ and the scales, and passes each record to ExecuteRecord, whose table picks
 * the handler by record type. Handlers take logical coordinates through Map into the page's canvas
 * units: dc_'s transform, minus origin_, times the scales, clamped. Between BeginPath and the
 * record that paints, inPath_ is set, and handlers then only add figures to the page's path. Clips
 * open graphics-state saves counted in clips_, savedClips_ keeps that count at each SaveDC, and
 * the cached fill, stroke and width are dropped whenever a restore undoes them.
 */
#include "pdf/writer/emw_parser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/exceptions.h"
#include "platform/metafile/blit.h"
#include "platform/utf8.h"
#include "platform/stream.h"
#include "pdf/writer/pdf_image.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"

namespace pdfwriter {

using namespace platform::metafile;

namespace {

constexpr double kReferenceDpi = kCanvasDpi;

// The reference device's resolution from the header's size in pixels and millimetres.
double HeaderDpi(std::int32_t pixels, std::int32_t um) { return pixels > 0 && um > 0 ? pixels * 25400.0 / um : kReferenceDpi; }

// Readers before PDF 1.5 took no number beyond this; coordinates are kept within it.
constexpr double kMaxPdfNumber = 32767;

// Dashes by pen style (solid and inside-frame draw solid; null and the rest leave the dash).
const char *const kDashes[] = {"", "[4 4] 0", "[1 1] 0", "[4 1 1 1] 0", "[4 1 1 1 1 1] 0"};

}  // namespace

// These scales come from kCanvasDpi; GetMetafileSize uses them until Execute replaces them from
// the header.
TEMWParser::TEMWParser(TPDFPage &page) : page_(page) {
    xScale_ = yScale_ = page.Document().Resolution / kReferenceDpi;
}

// Only the span is kept, so the bytes must outlive every later call.
void TEMWParser::LoadMetafile(std::span<const std::uint8_t> emf) { emf_ = emf; }

// Makes Execute put the frame's top-left corner at the page origin, or the bounds' corner when
// there is no frame.
void TEMWParser::PlaceByFrame() { byFrame_ = true; }

// Makes Execute stretch the reference device's full size in pixels over the page.
void TEMWParser::SpanPage() { spanPage_ = true; }

// The right and bottom bounds plus one, in canvas units at the current scales; the left and top
// bounds are not subtracted.
void TEMWParser::GetMetafileSize(int &width, int &height) const {
    TEmfReader reader(emf_);
    width = static_cast<int>(std::lround(reader.Header().boundsRight * xScale_)) + 1;
    height = static_cast<int>(std::lround(reader.Header().boundsBottom * yScale_)) + 1;
}

// Returns the number of records that threw, plus one if the reader found the file cut short.
int TEMWParser::Execute() {
    TEmfReader reader(emf_);
    const TEmfHeader &h = reader.Header();
    // The reference device's resolution, for the fixed map modes.
    const double dpiX = HeaderDpi(h.deviceWidth, h.deviceWidthUm), dpiY = HeaderDpi(h.deviceHeight, h.deviceHeightUm);
    // A fresh device-context state is made for each run, at the header's resolution.
    dc_ = TDcState(dpiX, dpiY);
    // Device pixels of the recording reach canvas units through the reference resolution.
    xScale_ = page_.Document().Resolution / dpiX;
    yScale_ = page_.Document().Resolution / dpiY;
    if (spanPage_ && h.deviceWidth > 0 && h.deviceHeight > 0) {
        const double unitsPerPoint = page_.Document().Resolution / 72.0;
        // Page size in points times units per point, over the device's pixels. Example: a
        // 612-point page at Resolution 72 on a 1224-pixel-wide device gives 0.5.
        xScale_ = page_.Width() * unitsPerPoint / h.deviceWidth;
        yScale_ = page_.Height() * unitsPerPoint / h.deviceHeight;
    }
    // The object table holds the header's handle count.
    dc_.SetHandleCount(h.handles);
    // The frame is in hundredths of a millimetre of the reference device; one without area
    // leaves the bounds to say where the picture lies.
    origin_ = {};
    if (byFrame_) {
        if (h.frameRight > h.frameLeft && h.frameBottom > h.frameTop)
            origin_ = {h.frameLeft / 2540.0 * dpiX, h.frameTop / 2540.0 * dpiY};
        else
            origin_ = {static_cast<double>(h.boundsLeft), static_cast<double>(h.boundsTop)};
    }
    stateDirty_ = true;
    // Round caps, which SetPixelV's dot depends on.
    page_.SetLineCap(1);
    int failed = 0;
    TEmfRecord r;
    // A failed record only raises the count and the rest still play, with path, clip and DC state
    // left as that record left them.
    while (reader.Next(r)) {
        try {
            ExecuteRecord(r);
        } catch (const platform::Exception &) {
            ++failed;
        }
    }
    // Every clip save is closed so the page's graphics state is balanced at the end.
    CloseClips(0);
    return failed + (reader.Truncated() ? 1 : 0);
}

// Throws on a non-finite point, so Execute counts the record as failed.
PointD TEMWParser::Map(PointD p) const {
    const PointD d = dc_.ToDevice(p);
    const PointD out{(d.x - origin_.x) * xScale_, (d.y - origin_.y) * yScale_};
    // A degenerate transform (infinite or undefined) cannot be written: the record is dropped.
    if (!std::isfinite(out.x) || !std::isfinite(out.y)) throw EMetafileError("Coordinate out of range");
    return Clamp(out);
}

// x is kept within ±32767 times the factor, and y within 32767 times the factor of the page
// height. Example: factor 1 and height 792 keep y within -31975 .. 33559.
PointD TEMWParser::Clamp(PointD c) const {
    // Points are canvas units over the factor, y counted up from the page's bottom edge.
    const double f = page_.Factor(), top = page_.Height();
    return {std::clamp(c.x, -kMaxPdfNumber * f, kMaxPdfNumber * f),
            std::clamp(c.y, (top - kMaxPdfNumber) * f, (top + kMaxPdfNumber) * f)};
}

// A non-finite length becomes 0; any other length gets the same bounds as x in Clamp.
double TEMWParser::ClampLength(double canvas) const {
    return std::isfinite(canvas) ? std::clamp(canvas, -kMaxPdfNumber * page_.Factor(), kMaxPdfNumber * page_.Factor()) : 0;
}

// Reads two signed 32-bit values at offset and offset + 4, x then y.
PointD TEMWParser::MapRecordPoint(const Record &r, std::size_t offset) const {
    return Map({static_cast<double>(r.I32(offset)), static_cast<double>(r.I32(offset + 4))});
}

double TEMWParser::MapLength(double logical) const {
    // A length under rotation or shear: the transform's mean scale.
    const XForm m = dc_.DeviceTransform();
    // The square root of the determinant's magnitude is the mean of the two axis scales. Example:
    // x doubled and y times 8 give a determinant of 16, so lengths scale by 4; the result then
    // takes xScale_ only.
    return ClampLength(logical * std::sqrt(std::fabs(m.eM11 * m.eM22 - m.eM12 * m.eM21)) * xScale_);
}

// Without rotation or shear, a rectangle maps to one with edges parallel to the page.
bool TEMWParser::AxisAligned() const {
    const XForm m = dc_.DeviceTransform();
    return m.eM12 == 0 && m.eM21 == 0;
}

void TEMWParser::WriteFill(std::uint32_t rgb, bool always) {
    // The last colour written is cached; always writes it even when it is equal, as after a
    // graphics-state restore.
    if (!always && fillWritten_ == rgb) return;
    page_.SetRGBFillColor(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    fillWritten_ = rgb;
}

void TEMWParser::WriteStroke(std::uint32_t rgb) {
    // The stroke colour keeps the same cache without an override.
    if (strokeWritten_ == rgb) return;
    page_.SetRGBStrokeColor(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
    strokeWritten_ = rgb;
}

namespace {

// R2_BLACK and R2_WHITE paint their colour; every other mode but R2_NOP paints as the plain copy
// (inverting and merging need the destination's colours, which a page cannot read).
std::uint32_t Mixed(std::uint32_t rop2, std::uint32_t rgb) {
    return rop2 == R2_BLACK ? 0 : rop2 == R2_WHITE ? 0xFFFFFF : rgb;
}

}  // namespace

// Pen and brush colours as adjusted by the current mix mode.
std::uint32_t TEMWParser::PenColor() const { return Mixed(dc_.Current().rop2, dc_.Pen().color); }
std::uint32_t TEMWParser::BrushColor() const { return Mixed(dc_.Current().rop2, dc_.Brush().color); }

void TEMWParser::WritePenWidth(bool always) {
    // A width of 0 is one device pixel whatever the transform.
    const double w = dc_.Pen().width > 0 ? MapLength(dc_.Pen().width) : xScale_;
    // Nothing is written when the width is within 1e-9 of the last width written, unless always is
    // set.
    if (!always && widthWritten_ && std::fabs(*widthWritten_ - w) < 1e-9) return;
    page_.DevSetLineWidth(w);
    widthWritten_ = w;
}

namespace {

// Whether the fonts differ in what the PDF font is chosen by (escapement and width do not count).
bool OtherFont(const TLogFont &a, const TLogFont &b) {
    return a.face != b.face || a.weight != b.weight || a.italic != b.italic || a.underline != b.underline ||
           a.strikeOut != b.strikeOut || a.charset != b.charset || a.height != b.height;
}

// The LOGFONTW of a font record: the numbers, then the face up to its first zero (32 units).
TLogFont ReadLogFont(const TEmfRecord &r) {
    // Takes 92 bytes from offset 12: the LOGFONTW's 28 bytes of numbers and flags and its 32-unit
    // face.
    r.Require(12, 92, 1);
    TLogFont f;
    f.height = r.I32(12);
    f.width = r.I32(16);
    f.escapement = r.I32(20);
    f.orientation = r.I32(24);
    f.weight = r.I32(28);
    f.italic = r.data[32];
    f.underline = r.data[33];
    f.strikeOut = r.data[34];
    f.charset = r.data[35];
    f.face.clear();
    // Bytes 36..39 are not read; the face starts at byte 40.
    for (std::size_t i = 0; i < 32; ++i) {
        const char16_t c = static_cast<char16_t>(r.U16(40 + 2 * i));
        if (c == 0) break;
        // Each UTF-16 unit is converted on its own, so surrogate halves, which only make sense in
        // pairs, become '?'.
        platform::utf8::append(f.face, c >= 0xD800 && c < 0xE000 ? U'?' : c);
    }
    return f;
}

}  // namespace

void TEMWParser::SelectObject(std::uint32_t index) {
    const TLogFont before = dc_.Font();
    // An index that selects nothing changes neither the dash nor the font state.
    if (!dc_.SelectObject(index)) return;
    // Written after every selection, since the object may have been a pen.
    WriteDash();
    // A change in anything the PDF font is chosen by marks the state dirty.
    if (OtherFont(before, dc_.Font())) stateDirty_ = true;
}

void TEMWParser::RectanglePath(double l, double t, double rr, double b) {
    // Axis-aligned boxes go out as one rectangle from the two mapped corners; otherwise the four
    // corners form a closed polygon.
    if (AxisAligned()) {
        const PointD a = Map({l, t}), c = Map({rr, b});
        page_.DevRectangle(a.x, a.y, c.x, c.y);
        return;
    }
    const PointD corners[] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
    Figure(corners, false);
    page_.ClosePath();
}

void TEMWParser::WriteDash() {
    // Pens wider than one unit draw solid whatever their style.
    const TGdiObject &pen = dc_.Pen();
    // There are four cases. Solid draws solid, and styles 1..4 at width 1 or less take their dash.
    // Any other style at that width keeps the last dash, and every style wider than 1 draws solid.
    // Example: a dashed pen of width 3 draws solid.
    if (pen.style < std::size(kDashes) && !(pen.width > 1 && pen.style != PS_SOLID)) {
        if (pen.style == PS_SOLID) page_.NoDash();
        else page_.SetDash(kDashes[pen.style]);
    } else if (pen.width > 1) {
        page_.NoDash();
    }
}

void TEMWParser::StrokeCurrentPath() {
    // With a null pen or MixPaints() false, the path is discarded unpainted.
    if (dc_.Pen().null || !MixPaints()) {
        page_.NewPath();
        return;
    }
    WriteStroke(PenColor());
    WritePenWidth();
    page_.Stroke();
}

void TEMWParser::PaintCurrentPath() {
    // With no brush to paint, the path is only stroked, or discarded.
    if (dc_.Brush().null || !MixPaints()) return StrokeCurrentPath();
    WriteFill(BrushColor());
    // ALTERNATE fills even-odd; any other fill mode fills nonzero.
    const bool evenOdd = dc_.Current().polyFillMode == ALTERNATE;
    if (dc_.Pen().null) {
        evenOdd ? page_.EoFill() : page_.Fill();
        return;
    }
    WriteStroke(PenColor());
    WritePenWidth();
    evenOdd ? page_.EoFillAndStroke() : page_.FillAndStroke();
}

void TEMWParser::PaintBox() {
    // Boxes fill nonzero whatever the fill mode.
    if (!MixPaints()) {
        page_.NewPath();
    } else if (!dc_.Pen().null) {
        WriteStroke(PenColor());
        WritePenWidth();
        if (dc_.Brush().null) {
            page_.Stroke();
        } else {
            WriteFill(BrushColor());
            page_.FillAndStroke();
        }
    } else if (dc_.Brush().null) {
        page_.NewPath();
    } else {
        WriteFill(BrushColor());
        page_.Fill();
    }
}

void TEMWParser::Figure(std::span<const PointD> points, bool close) {
    // points needs at least one point; close adds a line back to the first point, not a close-path
    // operator.
    const PointD first = Map(points[0]);
    page_.DevMoveTo(first.x, first.y);
    for (std::size_t i = 1; i < points.size(); ++i) {
        const PointD p = Map(points[i]);
        page_.DevLineTo(p.x, p.y);
    }
    if (close) page_.DevLineTo(first.x, first.y);
}

void TEMWParser::Poly(const Record &r, bool small, bool fill, bool to) {
    const std::vector<PointD> pts = ReadPoints(r, 24, small);
    // A record without points draws nothing.
    if (pts.empty()) return;
    // The "to" forms draw from the current position and leave it at the last point; inside a
    // bracket they continue the path without a move.
    if (to) {
        if (!inPath_) {
            page_.NewPath();
            const PointD c = Map(dc_.Current().position);
            page_.DevMoveTo(c.x, c.y);
        }
        for (const PointD &p : pts) {
            const PointD m = Map(p);
            page_.DevLineTo(m.x, m.y);
        }
        dc_.Current().position = pts.back();
        if (!inPath_) StrokeCurrentPath();
        return;
    }
    // Inside a path bracket the figures add up: a polygon must not drop the path built so far.
    if (!inPath_) page_.NewPath();
    Figure(pts, false);
    if (inPath_) {
        // Inside a bracket a polygon is closed but is painted only by the path's painting record.
        if (fill) page_.ClosePath();
        return;
    }
    if (fill) {
        // Outside a bracket a polygon is closed, then filled and stroked at once.
        page_.ClosePath();
        PaintCurrentPath();
    } else {
        StrokeCurrentPath();
    }
}

void TEMWParser::PolyPoly(const Record &r, bool small, bool fill) {
    const auto figures = ReadPolyPoints(r, small);
    if (!inPath_) page_.NewPath();
    for (const auto &f : figures)
        if (!f.empty()) Figure(f, fill);
    if (inPath_) return;
    fill ? PaintCurrentPath() : StrokeCurrentPath();
}

void TEMWParser::PolyBezier(const Record &r, bool small, bool to) {
    const std::vector<PointD> pts = ReadPoints(r, 24, small);
    std::size_t i = 0;
    if (to) {
        // The "to" form needs three points per curve and starts from the current position; the
        // plain form needs a first point and three more.
        if (pts.size() < 3) return;
        if (!inPath_) {
            const PointD c = Map(dc_.Current().position);
            page_.DevMoveTo(c.x, c.y);
        }
    } else {
        if (pts.size() < 4) return;
        const PointD p = Map(pts[0]);
        page_.DevMoveTo(p.x, p.y);
        i = 1;
    }
    // Only whole curves are drawn, and leftover points are dropped. Example: 7 points give a move
    // to point 0 and curves through points 1..3 and 4..6.
    for (; i + 2 < pts.size(); i += 3) {
        const PointD a = Map(pts[i]), b = Map(pts[i + 1]), c = Map(pts[i + 2]);
        page_.DevCurveTo(a.x, a.y, b.x, b.y, c.x, c.y);
        // For the "to" form only, the current position follows each curve's end.
        if (to) dc_.Current().position = pts[i + 2];
    }
    if (!inPath_) StrokeCurrentPath();
}

void TEMWParser::PolyDraw(const Record &r, bool small) {
    const std::vector<PointD> pts = ReadPoints(r, 24, small);
    // The type bytes follow the count at 24 and the points at 28, which take 4 bytes each in the
    // 16-bit form and 8 in the other. Example: 3 points in the 16-bit form put the types at 40.
    const std::size_t typesAt = 28 + pts.size() * (small ? 4 : 8);
    r.Require(typesAt, pts.size(), 1);
    const auto type = [&](std::size_t i) { return r.data[typesAt + i]; };
    const auto lineTo = [&](PointD p) {
        const PointD m = Map(p);
        page_.DevLineTo(m.x, m.y);
    };
    PointD &position = dc_.Current().position;
    if (!inPath_) page_.NewPath();
    // The figure starts at the current position until a move sets another start.
    PointD start = position;
    const PointD c = Map(position);
    page_.DevMoveTo(c.x, c.y);
    // A closing point ends its figure with a line back to the figure's start; the figure is
    // closed there, as the format's close-figure flag says.
    const auto closeIf = [&](std::uint8_t t) {
        if (!(t & PT_CLOSEFIGURE)) return;
        lineTo(start);
        page_.ClosePath();
        position = start;
    };
    for (std::size_t i = 0; i < pts.size();) {
        const std::uint8_t t = type(i);
        // A move is matched exactly and first, because its value holds the line and curve bits
        // too.
        if (t == PT_MOVETO) {
            const PointD m = Map(pts[i]);
            page_.DevMoveTo(m.x, m.y);
            start = position = pts[i];
            ++i;
        } else if (t & PT_LINETO) {
            lineTo(pts[i]);
            position = pts[i];
            closeIf(t);
            ++i;
        } else if ((t & PT_BEZIERTO) && i + 2 < pts.size()) {
            const PointD a = Map(pts[i]), b = Map(pts[i + 1]), e = Map(pts[i + 2]);
            page_.DevCurveTo(a.x, a.y, b.x, b.y, e.x, e.y);
            position = pts[i + 2];
            closeIf(type(i + 2));
            i += 3;
        } else {
            ++i;  // no such point type, or a curve short of its points
        }
    }
    if (!inPath_) StrokeCurrentPath();
}

void TEMWParser::SetPixelV(const Record &r) {
    // One device pixel in its own colour: a dot of the round cap, drawn whatever pen and mix
    // mode are selected, as setting a pixel does.
    const PointD p = MapRecordPoint(r, 8);
    page_.NewPath();
    // The colour comes from offset 16; the selected pen is not used.
    WriteStroke(ObjectColorToRgb(r.U32(16)));
    // One device pixel wide, written only if it differs from the last width written, and recorded
    // so later pens compare with it.
    if (!widthWritten_ || std::fabs(*widthWritten_ - xScale_) > 1e-9) {
        page_.DevSetLineWidth(xScale_);
        widthWritten_ = xScale_;
    }
    page_.DevMoveTo(p.x, p.y);
    // A 0.01 segment gives the stroke a length, and the round caps make it a dot.
    page_.DevLineTo(p.x + 0.01, p.y + 0.01);
    page_.Stroke();
}

void TEMWParser::Arc(double left, double top, double right, double bottom, double a, double sweep, bool moveFirst) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = std::fabs(right - left) / 2, ry = std::fabs(bottom - top) / 2;
    // Angle t runs counter-clockwise on the screen since y grows downward; slope is the derivative
    // of at.
    auto at = [&](double t) { return PointD{cx + rx * std::cos(t), cy - ry * std::sin(t)}; };
    auto slope = [&](double t) { return PointD{-rx * std::sin(t), -ry * std::cos(t)}; };
    const PointD start = Map(at(a));
    // moveFirst starts a new subpath; otherwise a line joins the current point to the arc's start.
    if (moveFirst) page_.DevMoveTo(start.x, start.y);
    else page_.DevLineTo(start.x, start.y);
    // Each curve covers at most a quarter turn, and the 1e-9 keeps an exact quarter turn to one
    // piece. Example: a full turn makes 4 pieces and 100 degrees makes 2.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    // k times slope is the control handle of a cubic that approximates the elliptic arc over one
    // step; the controls are mapped like any other point, and an affine transform maps the curve
    // exactly.
    const double step = sweep / pieces, k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double t0 = a + i * step, t1 = t0 + step;
        const PointD p0 = at(t0), p3 = at(t1), d0 = slope(t0), d1 = slope(t1);
        const PointD c1 = Map({p0.x + k * d0.x, p0.y + k * d0.y}), c2 = Map({p3.x - k * d1.x, p3.y - k * d1.y});
        const PointD e = Map(p3);
        page_.DevCurveTo(c1.x, c1.y, c2.x, c2.y, e.x, e.y);
    }
}

void TEMWParser::Box(const Record &r) {
    const double l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
    if (r.type == EMR_RECTANGLE) {
        // A rectangle of zero width or height draws nothing.
        if (l == rr || t == b) {
            page_.NewPath();
            return;
        }
        RectanglePath(l, t, rr, b);
    } else {
        // The ellipse is a full closed turn from angle 0, the right end of its horizontal axis.
        Arc(l, t, rr, b, 0, 2 * std::numbers::pi, true);
        page_.ClosePath();
    }
    if (!inPath_) PaintBox();
}

void TEMWParser::RoundRect(const Record &r) {
    double l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
    // Corners given in any order are sorted into left-top and right-bottom.
    if (l > rr) std::swap(l, rr);
    if (t > b) std::swap(t, b);
    // The corner's size is a length: its ellipse's width and height, never more than the box.
    const double w = std::min(std::fabs(static_cast<double>(r.I32(24))), rr - l);
    const double h = std::min(std::fabs(static_cast<double>(r.I32(28))), b - t);
    constexpr double q = std::numbers::pi / 2;
    // Four quarter arcs run counter-clockwise from the top-right corner's right end. The lines
    // between them are the straight edges, and ClosePath adds the right edge. Example: a box
    // 0..100 by 0..50 with a 20 by 10 corner starts at (100, 5) and ends the first arc at (90, 0).
    Arc(rr - w, t, rr, t + h, 0, q, true);
    Arc(l, t, l + w, t + h, q, q, false);
    Arc(l, b - h, l + w, b, 2 * q, q, false);
    Arc(rr - w, b - h, rr, b, 3 * q, q, false);
    page_.ClosePath();
    if (!inPath_) PaintBox();
}

// kind is 0 for an arc, 1 for a chord and 2 for a pie.
void TEMWParser::ArcRecord(const Record &r, int kind) {
    const double l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
    const PointD s{static_cast<double>(r.I32(24)), static_cast<double>(r.I32(28))};
    const PointD e{static_cast<double>(r.I32(32)), static_cast<double>(r.I32(36))};
    const double cx = (l + rr) / 2, cy = (t + b) / 2, rx = std::fabs(rr - l) / 2, ry = std::fabs(b - t) / 2;
    // Angles counted counter-clockwise on the screen (y down), of the radials through the points.
    const double a1 = std::atan2(-(s.y - cy) * rx, (s.x - cx) * ry);
    const double a2 = std::atan2(-(e.y - cy) * rx, (e.x - cx) * ry);
    constexpr double full = 2 * std::numbers::pi;
    // Adding two turns keeps fmod's argument positive, since a2 - a1 is at least minus one turn;
    // the sweep lands in 0..2π.
    double sweep = std::fmod(a2 - a1 + 2 * full, full);
    // Equal start and end angles draw the whole ellipse.
    if (sweep <= 1e-12) sweep = full;
    // Clockwise arcs run the other way round from the same start to the same end: the other slice.
    if (dc_.Current().clockwise) sweep -= full;
    const bool to = r.type == EMR_ARCTO;
    // ArcTo moves to the current position, so a line runs from there to the arc's start.
    if (to) {
        const PointD c = Map(dc_.Current().position);
        page_.DevMoveTo(c.x, c.y);
    } else if (!inPath_ || kind != 0) {
        if (!inPath_) page_.NewPath();
    }
    // A pie starts at the centre, so a line runs from it to the arc's start.
    if (kind == 2) {  // pie: from the centre
        const PointD c = Map({cx, cy});
        page_.DevMoveTo(c.x, c.y);
    }
    Arc(l, t, rr, b, a1, sweep, !to && kind != 2);
    if (to) {
        const double a = a1 + sweep;
        // The current position becomes the arc's end, rounded to whole logical units.
        dc_.Current().position = {std::round(cx + rx * std::cos(a)), std::round(cy - ry * std::sin(a))};
    }
    // A chord closes from its end back to its start, and a pie from its end back to the centre.
    if (kind != 0) page_.ClosePath();
    if (inPath_) return;
    kind == 0 ? StrokeCurrentPath() : PaintCurrentPath();
}

void TEMWParser::OpenClip() {
    // Each clip gets its own save so that a restore can undo it; clips_ counts the saves still
    // open.
    page_.GStateSave();
    ++clips_;
}

void TEMWParser::CloseClips(std::size_t keep) {
    if (clips_ <= keep) return;
    // Restores until only keep saves remain open.
    while (clips_ > keep) {
        page_.GStateRestore();
        --clips_;
    }
    // The restore dropped the colours and the line width written since: write them again.
    stateDirty_ = true;
    fillWritten_.reset();
    strokeWritten_.reset();
    widthWritten_.reset();
    // The brush colour is written back, since the restore dropped it.
    WriteFill(BrushColor(), true);
}

void TEMWParser::Region(const Record &r, std::size_t sizeOffset, std::size_t dataOffset) {
    // The region data is a 32-byte header with the rectangle count at 8, then 16-byte rectangles;
    // size must hold both.
    const std::uint32_t size = r.U32(sizeOffset);
    r.Require(dataOffset, size, 1);
    if (size < 32) throw EMetafileError("Region without its header");
    const std::uint32_t count = r.U32(dataOffset + 8);
    r.Require(dataOffset + 32, count, 16);
    // A 64-bit sum, so a huge count cannot wrap.
    if (32 + std::uint64_t{count} * 16 > size) throw EMetafileError("Region rectangles beyond its data");
    page_.NewPath();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each rectangle is mapped through the current transform and added as a closed figure, all
        // in the same turning order, so nonzero filling gives their union.
        const std::size_t at = dataOffset + 32 + i * 16;
        const double l = r.I32(at), t = r.I32(at + 4), rr = r.I32(at + 8), b = r.I32(at + 12);
        const PointD corners[] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
        Figure(corners, false);
        page_.ClosePath();
    }
}

void TEMWParser::SetTextAlign(const Record &r) {
    // A horizontal value of 4 or a vertical one of 16 leaves that part as it was.
    const std::uint32_t flags = r.U32(8), old = dc_.Current().textAlign;
    // TA_CENTER's bits hold the horizontal part and TA_BASELINE's the vertical part; every other
    // flag but TA_UPDATECP is dropped. Example: old TA_RIGHT | TA_BOTTOM with flags 4 |
    // TA_BASELINE gives TA_RIGHT | TA_BASELINE.
    const std::uint32_t h = (flags & TA_CENTER) == 4 ? old & TA_CENTER : flags & TA_CENTER;
    const std::uint32_t v = (flags & TA_BASELINE) == 16 ? old & TA_BASELINE : flags & TA_BASELINE;
    dc_.Current().textAlign = h | v | (flags & TA_UPDATECP);
}

void TEMWParser::MoveToEx(const Record &r) {
    dc_.Current().position = {static_cast<double>(r.I32(8)), static_cast<double>(r.I32(12))};
    // Outside a bracket only the position moves; inside one it also starts a new subpath.
    if (inPath_) {
        const PointD p = Map(dc_.Current().position);
        page_.DevMoveTo(p.x, p.y);
    }
}

void TEMWParser::LineTo(const Record &r) {
    const PointD to{static_cast<double>(r.I32(8)), static_cast<double>(r.I32(12))};
    // Outside a bracket each line is its own stroked path.
    if (!inPath_) {
        const PointD c = Map(dc_.Current().position);
        page_.DevMoveTo(c.x, c.y);
    }
    const PointD p = Map(to);
    page_.DevLineTo(p.x, p.y);
    dc_.Current().position = to;
    if (!inPath_) StrokeCurrentPath();
}

void TEMWParser::RestoreDC(const Record &r) {
    const TLogFont font = dc_.Font();
    // If dc_ cannot restore, clips and caches stay as they are.
    if (!dc_.RestoreDC(r.I32(8))) return;
    if (OtherFont(font, dc_.Font())) stateDirty_ = true;
    // savedClips_ runs beside dc_'s save stack. After the restore, the entry at SavedCount() is
    // the clip count of the save restored to, and the resize pads it with 0 if the two are out of
    // step. Example: saves at 0 and 2 clips give {0, 2}; restoring one level leaves SavedCount()
    // at 1, so 2 clips stay.
    savedClips_.resize(dc_.SavedCount() + 1);
    const std::size_t keep = savedClips_[dc_.SavedCount()];
    savedClips_.resize(dc_.SavedCount());
    CloseClips(keep);
    // Pen and brush of the restored state are in force again.
    strokeWritten_.reset();
    widthWritten_.reset();
    // Sets the dash of the restored pen.
    WriteDash();
}

void TEMWParser::AngleArc(const Record &r) {
    // The radius is unsigned, and the angles are floats in degrees.
    const double cx = r.I32(8), cy = r.I32(12), rad = r.U32(16);
    const double a = r.F32(20) * std::numbers::pi / 180, sweep = r.F32(24) * std::numbers::pi / 180;
    if (!std::isfinite(a) || !std::isfinite(sweep)) throw EMetafileError("Angle out of range");
    const PointD c = Map(dc_.Current().position);
    // A line runs from the current position to the arc's start.
    page_.DevMoveTo(c.x, c.y);
    // Sweeps beyond a full turn are cut to one turn.
    Arc(cx - rad, cy - rad, cx + rad, cy + rad, a, std::clamp(sweep, -2 * std::numbers::pi, 2 * std::numbers::pi), false);
    dc_.Current().position = {std::round(cx + rad * std::cos(a + sweep)), std::round(cy - rad * std::sin(a + sweep))};
    if (!inPath_) StrokeCurrentPath();
}

void TEMWParser::BeginPath() {
    // The path begins at the current position.
    inPath_ = true;
    page_.NewPath();
    const PointD c = Map(dc_.Current().position);
    page_.DevMoveTo(c.x, c.y);
}

void TEMWParser::FillPath() {
    // The bracket ends here. With a brush and MixPaints() true the path is filled without a
    // stroke, and it is cleared either way.
    inPath_ = false;
    if (!dc_.Brush().null && MixPaints()) {
        WriteFill(BrushColor());
        dc_.Current().polyFillMode == ALTERNATE ? page_.EoFill() : page_.Fill();
    }
    page_.NewPath();
}

void TEMWParser::SelectClipPath(const Record &r) {
    // Clips intersect with the clip in force: each opens a "q" that the restore of its saved
    // state closes. RGN_COPY first drops the clips of this state.
    inPath_ = false;
    // RGN_COPY closes the clips opened since the last SaveDC, or all of them without one; every
    // other mode just intersects.
    if (r.U32(8) == RGN_COPY) CloseClips(savedClips_.empty() ? 0 : savedClips_.back());
    OpenClip();
    dc_.Current().polyFillMode == ALTERNATE ? page_.EoClip() : page_.Clip();
    page_.NewPath();
}

void TEMWParser::ClipRect(const Record &r, bool exclude) {
    const double l = r.I32(8), t = r.I32(12), rr = r.I32(16), b = r.I32(20);
    const PointD corners[] = {{l, t}, {rr, t}, {rr, b}, {l, b}};
    OpenClip();
    page_.NewPath();
    if (exclude) {
        // Everything but the rectangle: the page's box with the rectangle cut out, even-odd.
        const PointD low = Clamp({-kMaxPdfNumber * page_.Factor(), -kMaxPdfNumber * page_.Factor()});
        const PointD high = Clamp({kMaxPdfNumber * page_.Factor(), kMaxPdfNumber * page_.Factor()});
        // The box spans the whole clamped coordinate range.
        page_.DevRectangle(low.x, low.y, high.x, high.y);
    }
    // With exclude, the rectangle lies inside the big box, so the even-odd rule leaves only its
    // outside.
    Figure(corners, false);
    page_.ClosePath();
    exclude ? page_.EoClip() : page_.Clip();
    page_.NewPath();
}

void TEMWParser::ExtSelectClipRgn(const Record &r) {
    const std::uint32_t size = r.U32(8), mode = r.U32(12);
    // RGN_COPY with no region data goes back to the clip of the last save.
    if (mode == RGN_COPY) CloseClips(savedClips_.empty() ? 0 : savedClips_.back());
    if (size == 0) return;
    // Only intersection and copy are played; other modes throw, and the record counts as failed.
    if (mode != RGN_AND && mode != RGN_COPY) throw EMetafileError("Region mode not played");
    // The region's size is at 8 and its data at 16.
    Region(r, 8, 16);
    OpenClip();
    page_.Clip();
    page_.NewPath();
}

void TEMWParser::FillRgn(const Record &r) {
    // The record names its own brush.
    const std::uint32_t ih = r.U32(28);
    TGdiObject brush = dc_.Brush();
    // The current state is copied and written back, so selecting the brush just to read it leaves
    // the selection as it was; an index that selects nothing keeps the selected brush.
    const TDcState::State saved = dc_.Current();
    if (dc_.SelectObject(ih)) brush = dc_.Brush();
    dc_.Current() = saved;
    // Size at 24 and data at 32, after the brush index at 28.
    Region(r, 24, 32);
    if (!brush.null && MixPaints()) {
        WriteFill(Mixed(dc_.Current().rop2, brush.color));
        page_.Fill();
    }
    page_.NewPath();
}

// Each record type the player draws has its handler; the others are passed over.
void TEMWParser::ExecuteRecord(const Record &r) {
    using Handler = void (*)(TEMWParser &, const Record &);
    struct Row {
        std::uint32_t type;
        Handler handle;
    };
    // Built once on first use: a vector indexed by record type, each entry a capture-free lambda
    // turned into a function pointer.
    static const std::vector<Handler> handlers = [] {
        const Row rows[] = {
            {EMR_POLYBEZIER, [](TEMWParser &p, const Record &r) { p.PolyBezier(r, false, false); }},
            {EMR_POLYBEZIER16, [](TEMWParser &p, const Record &r) { p.PolyBezier(r, true, false); }},
            {EMR_POLYBEZIERTO, [](TEMWParser &p, const Record &r) { p.PolyBezier(r, false, true); }},
            {EMR_POLYBEZIERTO16, [](TEMWParser &p, const Record &r) { p.PolyBezier(r, true, true); }},
            {EMR_POLYGON, [](TEMWParser &p, const Record &r) { p.Poly(r, false, true, false); }},
            {EMR_POLYGON16, [](TEMWParser &p, const Record &r) { p.Poly(r, true, true, false); }},
            {EMR_POLYLINE, [](TEMWParser &p, const Record &r) { p.Poly(r, false, false, false); }},
            {EMR_POLYLINE16, [](TEMWParser &p, const Record &r) { p.Poly(r, true, false, false); }},
            {EMR_POLYLINETO, [](TEMWParser &p, const Record &r) { p.Poly(r, false, false, true); }},
            {EMR_POLYLINETO16, [](TEMWParser &p, const Record &r) { p.Poly(r, true, false, true); }},
            {EMR_POLYPOLYLINE, [](TEMWParser &p, const Record &r) { p.PolyPoly(r, false, false); }},
            {EMR_POLYPOLYLINE16, [](TEMWParser &p, const Record &r) { p.PolyPoly(r, true, false); }},
            {EMR_POLYPOLYGON, [](TEMWParser &p, const Record &r) { p.PolyPoly(r, false, true); }},
            {EMR_POLYPOLYGON16, [](TEMWParser &p, const Record &r) { p.PolyPoly(r, true, true); }},
            {EMR_SETWINDOWEXTEX, [](TEMWParser &p, const Record &r) { p.dc_.SetWindowExt(r.I32(8), r.I32(12)); }},
            {EMR_SETWINDOWORGEX, [](TEMWParser &p, const Record &r) { p.dc_.SetWindowOrg(r.I32(8), r.I32(12)); }},
            {EMR_SETVIEWPORTEXTEX, [](TEMWParser &p, const Record &r) { p.dc_.SetViewportExt(r.I32(8), r.I32(12)); }},
            {EMR_SETVIEWPORTORGEX, [](TEMWParser &p, const Record &r) { p.dc_.SetViewportOrg(r.I32(8), r.I32(12)); }},
            {EMR_SCALEVIEWPORTEXTEX,
             [](TEMWParser &p, const Record &r) { p.dc_.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); }},
            {EMR_SCALEWINDOWEXTEX,
             [](TEMWParser &p, const Record &r) { p.dc_.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20)); }},
            {EMR_SETMAPMODE, [](TEMWParser &p, const Record &r) { p.dc_.SetMapMode(r.U32(8)); p.stateDirty_ = true; }},
            {EMR_SETTEXTALIGN, [](TEMWParser &p, const Record &r) { p.SetTextAlign(r); }},
            {EMR_SETBKMODE, [](TEMWParser &p, const Record &r) { p.dc_.Current().bkMode = r.U32(8); }},
            {EMR_SETPOLYFILLMODE, [](TEMWParser &p, const Record &r) { p.dc_.Current().polyFillMode = r.U32(8); }},
            {EMR_SETROP2, [](TEMWParser &p, const Record &r) { p.dc_.Current().rop2 = r.U32(8); }},
            {EMR_SETPIXELV, [](TEMWParser &p, const Record &r) { p.SetPixelV(r); }},
            {EMR_POLYDRAW, [](TEMWParser &p, const Record &r) { p.PolyDraw(r, false); }},
            {EMR_POLYDRAW16, [](TEMWParser &p, const Record &r) { p.PolyDraw(r, true); }},
            {EMR_SETTEXTCOLOR, [](TEMWParser &p, const Record &r) { p.dc_.Current().textColor = ColorRefToRgb(r.U32(8)); }},
            {EMR_SETBKCOLOR, [](TEMWParser &p, const Record &r) { p.dc_.Current().bkColor = ColorRefToRgb(r.U32(8)); }},
            {EMR_SETARCDIRECTION, [](TEMWParser &p, const Record &r) { p.dc_.Current().clockwise = r.U32(8) == 2; }},
            {EMR_MOVETOEX, [](TEMWParser &p, const Record &r) { p.MoveToEx(r); }},
            {EMR_LINETO, [](TEMWParser &p, const Record &r) { p.LineTo(r); }},
            {EMR_SAVEDC, [](TEMWParser &p, const Record &) { if (p.dc_.SaveDC()) p.savedClips_.push_back(p.clips_); }},
            {EMR_RESTOREDC, [](TEMWParser &p, const Record &r) { p.RestoreDC(r); }},
            {EMR_SETWORLDTRANSFORM, [](TEMWParser &p, const Record &r) { p.dc_.SetWorldTransform(r.Transform(8)); }},
            {EMR_MODIFYWORLDTRANSFORM,
             [](TEMWParser &p, const Record &r) { p.dc_.ModifyWorldTransform(r.Transform(8), r.U32(32)); }},
            {EMR_SELECTOBJECT, [](TEMWParser &p, const Record &r) { p.SelectObject(r.U32(8)); }},
            {EMR_CREATEPEN, [](TEMWParser &p, const Record &r) {
                 // The low four bits are the pen style; the bits above them are dropped.
                 const std::uint32_t style = r.U32(12) & 15;
                 // Handle at 8, style at 12, width at 16 (the x of the width point), colour at 24.
                 p.dc_.CreateObject(r.U32(8), {TGdiObject::kPen, ObjectColorToRgb(r.U32(24)),
                                               static_cast<double>(r.I32(16)), style, style == PS_NULL});
             }},
            {EMR_EXTCREATEPEN, [](TEMWParser &p, const Record &r) {
                 const std::uint32_t style = r.U32(28) & 15;
                 // The extended pen's style is at 28, its width at 32 and its colour at 40.
                 p.dc_.CreateObject(r.U32(8), {TGdiObject::kPen, ObjectColorToRgb(r.U32(40)),
                                               static_cast<double>(r.U32(32)), style, style == PS_NULL});
             }},
            {EMR_CREATEBRUSHINDIRECT, [](TEMWParser &p, const Record &r) {
                 const std::uint32_t style = r.U32(12);
                 // Style at 12 and colour at 16; BS_NULL makes the brush null.
                 p.dc_.CreateObject(r.U32(8), {TGdiObject::kBrush, ObjectColorToRgb(r.U32(16)), 0, style, style == BS_NULL});
             }},
            {EMR_EXTCREATEFONTINDIRECTW, [](TEMWParser &p, const Record &r) { p.dc_.CreateFont(r.U32(8), ReadLogFont(r)); }},
            // Text inside a path bracket adds no outlines here: it is left out.
            {EMR_EXTTEXTOUTA, [](TEMWParser &p, const Record &r) { if (!p.inPath_) p.DoExtTextOut(r); }},
            {EMR_EXTTEXTOUTW, [](TEMWParser &p, const Record &r) { if (!p.inPath_) p.DoExtTextOut(r); }},
            {EMR_SMALLTEXTOUT, [](TEMWParser &p, const Record &r) { if (!p.inPath_) p.DoSmallTextOut(r); }},
            // Pattern brushes fill with a middle grey rather than not at all.
            {EMR_CREATEDIBPATTERNBRUSHPT, [](TEMWParser &p, const Record &r) {
                 p.dc_.CreateObject(r.U32(8), {TGdiObject::kBrush, 0x808080, 0, BS_SOLID, false});
             }},
            {EMR_DELETEOBJECT, [](TEMWParser &p, const Record &r) { p.dc_.DeleteObject(r.U32(8)); }},
            {EMR_RECTANGLE, [](TEMWParser &p, const Record &r) { p.Box(r); }},
            {EMR_ELLIPSE, [](TEMWParser &p, const Record &r) { p.Box(r); }},
            {EMR_ROUNDRECT, [](TEMWParser &p, const Record &r) { p.RoundRect(r); }},
            {EMR_ARC, [](TEMWParser &p, const Record &r) { p.ArcRecord(r, 0); }},
            {EMR_ARCTO, [](TEMWParser &p, const Record &r) { p.ArcRecord(r, 0); }},
            {EMR_CHORD, [](TEMWParser &p, const Record &r) { p.ArcRecord(r, 1); }},
            {EMR_PIE, [](TEMWParser &p, const Record &r) { p.ArcRecord(r, 2); }},
            {EMR_ANGLEARC, [](TEMWParser &p, const Record &r) { p.AngleArc(r); }},
            {EMR_BEGINPATH, [](TEMWParser &p, const Record &) { p.BeginPath(); }},
            {EMR_ENDPATH, [](TEMWParser &p, const Record &) { p.inPath_ = false; }},
            {EMR_CLOSEFIGURE, [](TEMWParser &p, const Record &) { p.page_.ClosePath(); }},
            {EMR_FILLPATH, [](TEMWParser &p, const Record &) { p.FillPath(); }},
            {EMR_STROKEPATH, [](TEMWParser &p, const Record &) {
                 // Ends the bracket, strokes the path and clears it.
                 p.inPath_ = false;
                 p.StrokeCurrentPath();
                 p.page_.NewPath();
             }},
            {EMR_STROKEANDFILLPATH, [](TEMWParser &p, const Record &) {
                 p.inPath_ = false;
                 p.PaintCurrentPath();
                 p.page_.NewPath();
             }},
            {EMR_ABORTPATH, [](TEMWParser &p, const Record &) {
                 // Drops the path unpainted and ends the bracket.
                 p.page_.NewPath();
                 p.inPath_ = false;
             }},
            {EMR_SELECTCLIPPATH, [](TEMWParser &p, const Record &r) { p.SelectClipPath(r); }},
            {EMR_INTERSECTCLIPRECT, [](TEMWParser &p, const Record &r) { p.ClipRect(r, false); }},
            {EMR_EXCLUDECLIPRECT, [](TEMWParser &p, const Record &r) { p.ClipRect(r, true); }},
            {EMR_EXTSELECTCLIPRGN, [](TEMWParser &p, const Record &r) { p.ExtSelectClipRgn(r); }},
            {EMR_FILLRGN, [](TEMWParser &p, const Record &r) { p.FillRgn(r); }},
            {EMR_BITBLT, [](TEMWParser &p, const Record &r) { p.Blit(r, r.type); }},
            {EMR_STRETCHBLT, [](TEMWParser &p, const Record &r) { p.Blit(r, r.type); }},
            {EMR_MASKBLT, [](TEMWParser &p, const Record &r) { p.Blit(r, r.type); }},
            {EMR_STRETCHDIBITS, [](TEMWParser &p, const Record &r) { p.Blit(r, r.type); }},
            {EMR_SETDIBITSTODEVICE, [](TEMWParser &p, const Record &r) { p.Blit(r, r.type); }},
            {EMR_ALPHABLEND, [](TEMWParser &p, const Record &r) { p.Blit(r, r.type); }},
            {EMR_TRANSPARENTBLT, [](TEMWParser &p, const Record &r) { p.Blit(r, r.type); }},
        };
        std::vector<Handler> byType;
        for (const Row &row : rows) {
            // The table grows to the largest type listed; types without a row stay null.
            byType.resize(std::max<std::size_t>(byType.size(), row.type + std::size_t{1}));
            byType[row.type] = row.handle;
        }
        return byType;
    }();
    // Types past the table or without a handler are passed over silently and not counted as
    // failed.
    if (r.type < handlers.size() && handlers[r.type])
        handlers[r.type](*this, r);
}

std::string MetafileToPdf(std::span<const std::uint8_t> emf, int &skipped) {
    const TEmfReader reader(emf);
    const TEmfHeader &h = reader.Header();
    platform::TMemoryStream stream;
    TPDFWriterDocument doc;
    doc.OutputStream = &stream;
    // 72 units per inch, so canvas units are points.
    doc.Resolution = 72;
    doc.BeginDoc();
    TPDFPage &page = *doc.CurrentPage();
    // The frame is in hundredths of a millimetre, inclusive; a file without one is as large as
    // its bounds (device pixels).
    const auto points = [](double length) { return static_cast<int>(std::clamp(std::lround(length * 72), 1L, 14400L)); };
    if (h.frameRight > h.frameLeft && h.frameBottom > h.frameTop) {
        // Example: a frame of 0..21000 spans 21001 hundredths of a millimetre, 8.27 inches, which
        // is 595 points.
        page.DevSetWidth(points((std::int64_t{h.frameRight} - h.frameLeft + 1) / 2540.0));
        page.DevSetHeight(points((std::int64_t{h.frameBottom} - h.frameTop + 1) / 2540.0));
    } else {
        // The bounds are in device pixels, divided by the header's resolution.
        page.DevSetWidth(points((std::int64_t{h.boundsRight} - h.boundsLeft + 1) / HeaderDpi(h.deviceWidth, h.deviceWidthUm)));
        page.DevSetHeight(points((std::int64_t{h.boundsBottom} - h.boundsTop + 1) / HeaderDpi(h.deviceHeight, h.deviceHeightUm)));
    }
    TEMWParser player(page);
    player.LoadMetafile(emf);
    // Puts the frame's corner at the page's corner.
    player.PlaceByFrame();
    // skipped receives the records that failed, plus one if the file was cut short.
    skipped = player.Execute();
    doc.EndDoc();
    return stream.Bytes();
}

}  // namespace pdfwriter
