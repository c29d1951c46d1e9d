/*
 * Writes the Windows metafile. The constructor leaves the headers blank, emits the window setup
 * and creates the first objects. Every record goes through Begin and End, which check the byte
 * limit and patch in the record's length. Path calls only gather device points in Figures, which
 * Polys and SelectClipPath turn into records and then clear. Object slots follow the player's
 * table: NewSlot takes the lowest free place, and Replace selects the new object before deleting
 * the old one. Finish fills in the headers.
 */
#include "platform/metafile/wmf_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/exceptions.h"

namespace platform::metafile {

namespace {

enum : std::uint16_t {
    META_SAVEDC = 0x001E, META_RESTOREDC = 0x0127, META_SETPOLYFILLMODE = 0x0106,
    META_SELECTOBJECT = 0x012D, META_DELETEOBJECT = 0x01F0, META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C, META_CREATEPENINDIRECT = 0x02FA, META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYLINE = 0x0325, META_POLYPOLYGON = 0x0538, META_INTERSECTCLIPRECT = 0x0416,
    META_STRETCHDIB = 0x0F43, META_EOF = 0x0000,
};

// Byte sizes of the placeable and the standard header that the constructor leaves blank for
// Finish; each Bezier becomes 16 lines.
constexpr std::size_t kPlaceable = 22, kHeader = 18;
constexpr int kCurveSegments = 16;

std::int16_t Clamp16(double v) {
    // Rounds half away from zero, then saturates into the 16-bit range: 40000.4 gives 32767.
    return static_cast<std::int16_t>(std::clamp(RoundCoord(v), -32768, 32767));
}

}  // namespace

TWmfCanvas::TWmfCanvas(int widthPx, int heightPx, int dpi)
    : width_(std::clamp(widthPx, 1, 32767)), height_(std::clamp(heightPx, 1, 32767)), dpi_(std::clamp(dpi, 1, 65535)) {
    out_.bytes.resize(kPlaceable + kHeader);
    std::size_t r = Begin(META_SETWINDOWORG);
    out_.I16(0);
    out_.I16(0);
    End(r);
    r = Begin(META_SETWINDOWEXT);
    // The height goes before the width, as every record below writes y before x.
    out_.I16(static_cast<std::int16_t>(height_));
    out_.I16(static_cast<std::int16_t>(width_));
    End(r);
    // The table starts with the pen fills are drawn with (the format outlines every polygon),
    // then the default black pen and white brush.
    nullPen_ = NewSlot();
    r = Begin(META_CREATEPENINDIRECT);
    out_.U16(PS_NULL);
    out_.I16(0);
    out_.I16(0);
    out_.U32(0);
    End(r);
    // Pen_ and brush_ start at -1, so these first calls delete nothing, and the two objects take
    // slots 1 and 2.
    SetPen(0, 1);
    SetBrush(0xFFFFFF);
}

std::size_t TWmfCanvas::Begin(std::uint16_t function) {
    if (finished_) throw Exception("The metafile is already finished");
    // Checked before anything is appended, so a canvas already past its limit throws at once.
    CheckSize(out_.Size());
    const std::size_t start = out_.Size();
    out_.U32(0);
    out_.U16(function);
    return start;
}

void TWmfCanvas::End(std::size_t start) {
    CheckSize(out_.Size());
    // Length in 16-bit words including the six-byte prefix: a select record of 8 bytes gives 4.
    // The largest length goes into the header.
    const std::uint32_t words = static_cast<std::uint32_t>((out_.Size() - start) / 2);
    out_.Patch32(start, words);
    maxRecord_ = std::max(maxRecord_, words);
}

void TWmfCanvas::Point(PointD d) {
    out_.I16(Clamp16(d.x));
    out_.I16(Clamp16(d.y));
}

int TWmfCanvas::NewSlot() {
    // The format gives a new object the lowest free place of the table.
    const auto it = std::find(slots_.begin(), slots_.end(), false);
    const int slot = static_cast<int>(it - slots_.begin());
    // With no free place, the table grows by one; its size becomes the header's object count.
    if (it == slots_.end()) slots_.push_back(true);
    else *it = true;
    return slot;
}

void TWmfCanvas::Select(int slot) {
    const std::size_t r = Begin(META_SELECTOBJECT);
    out_.U16(static_cast<std::uint16_t>(slot));
    End(r);
}

void TWmfCanvas::Replace(int &slot, int created) {
    // Selecting first means the old object is no longer selected when it is deleted. The shared
    // null pen is never deleted and keeps its slot.
    Select(created);
    std::size_t r = 0;
    if (slot >= 0 && slot != nullPen_) {
        r = Begin(META_DELETEOBJECT);
        out_.U16(static_cast<std::uint16_t>(slot));
        End(r);
        slots_[slot] = false;
    }
    slot = created;
}

void TWmfCanvas::SaveDC() {
    End(Begin(META_SAVEDC));
    saved_.push_back(world_);
}

void TWmfCanvas::RestoreDC(int relative) {
    // Only negative values up to the number of saves are taken: with three saves, -1 restores the
    // third and leaves two, and -4 throws.
    if (relative >= 0 || static_cast<std::size_t>(-relative) > saved_.size())
        throw Exception("No saved state to restore");
    const std::size_t r = Begin(META_RESTOREDC);
    out_.I16(static_cast<std::int16_t>(relative));
    End(r);
    world_ = saved_[saved_.size() + relative];
    saved_.resize(saved_.size() + relative);
    // Pens and brushes are not part of what the canvas saves: the ones set last stay selected.
    Select(pen_);
    Select(brush_);
}

// Only stored: no record is written, and the points and pen widths that follow are transformed
// here.
void TWmfCanvas::SetWorldTransform(const XForm &xform) { world_ = xform; }

void TWmfCanvas::SetPolyFillMode(PolyFillMode mode) {
    const std::size_t r = Begin(META_SETPOLYFILLMODE);
    out_.U16(static_cast<std::uint16_t>(mode));
    End(r);
}

void TWmfCanvas::SetPen(std::uint32_t rgb, double width) {
    // The longer of the transform's two axis vectors, so the width is in device pixels: width 1 at
    // scale 2.5 rounds to 3.
    const double scale = std::max(std::hypot(world_.eM11, world_.eM12), std::hypot(world_.eM21, world_.eM22));
    // The slot is taken while the old pen still holds its own, so the new pen never lands in it.
    const int slot = NewSlot();
    const std::size_t r = Begin(META_CREATEPENINDIRECT);
    out_.U16(PS_SOLID);
    out_.I16(Clamp16(width * scale));
    out_.I16(0);
    out_.U32(RgbToColorRef(rgb));
    End(r);
    Replace(pen_, slot);
}

void TWmfCanvas::SetNullPen() { Replace(pen_, nullPen_); }

void TWmfCanvas::SetBrush(std::uint32_t rgb) {
    const int slot = NewSlot();
    const std::size_t r = Begin(META_CREATEBRUSHINDIRECT);
    out_.U16(BS_SOLID);
    out_.U32(RgbToColorRef(rgb));
    out_.U16(0);
    End(r);
    Replace(brush_, slot);
}

void TWmfCanvas::BeginPath() { figures_.clear(); }

void TWmfCanvas::MoveTo(PointD p) {
    current_ = Apply(world_, p);
    figures_.push_back({{current_}, false});
}

void TWmfCanvas::LineTo(PointD p) {
    // After CloseFigure, or with no MoveTo, a new figure starts at the current point.
    if (figures_.empty() || figures_.back().closed) figures_.push_back({{current_}, false});
    current_ = Apply(world_, p);
    figures_.back().points.push_back(current_);
}

void TWmfCanvas::PolyBezierTo(std::span<const PointD> points) {
    if (figures_.empty() || figures_.back().closed) figures_.push_back({{current_}, false});
    // Points go in threes, and one or two left over are ignored. Each curve adds 16 points,
    // flattened in device space.
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) {
        const PointD p1 = Apply(world_, points[i]), p2 = Apply(world_, points[i + 1]), p3 = Apply(world_, points[i + 2]);
        FlattenBezier(current_, p1, p2, p3, kCurveSegments, figures_.back().points);
        current_ = p3;
    }
}

void TWmfCanvas::CloseFigure() {
    if (figures_.empty()) return;
    figures_.back().closed = true;
    current_ = figures_.back().points.front();
}

void TWmfCanvas::EndPath() {}

void TWmfCanvas::Polys(bool fill, bool stroke) {
    std::vector<const Figure *> figures;
    std::size_t total = 0;
    for (const Figure &f : figures_)
        if (f.points.size() >= 2 && f.points.size() < 0x4000) {
            figures.push_back(&f);
            total += f.points.size();
        }
    // When the counts pass these bounds, the fill is dropped but the stroke still goes out.
    if (fill && !figures.empty() && figures.size() < 0x4000 && total < 0x7FFF) {
        // Filled without an outline; the stroke follows as polylines so open figures stay open.
        Select(nullPen_);
        std::size_t r = Begin(META_POLYPOLYGON);
        out_.U16(static_cast<std::uint16_t>(figures.size()));
        for (const Figure *f : figures) out_.U16(static_cast<std::uint16_t>(f->points.size()));
        for (const Figure *f : figures)
            for (PointD p : f->points) Point(p);
        End(r);
        Select(pen_);
    }
    if (stroke)
        for (const Figure *f : figures) {
            const std::size_t r = Begin(META_POLYLINE);
            // A closed figure repeats its first point, so the polyline draws the closing side.
            out_.U16(static_cast<std::uint16_t>(f->points.size() + (f->closed ? 1 : 0)));
            for (PointD p : f->points) Point(p);
            if (f->closed) Point(f->points.front());
            End(r);
        }
    figures_.clear();
}

void TWmfCanvas::FillPath() { Polys(true, false); }
void TWmfCanvas::StrokePath() { Polys(false, true); }
void TWmfCanvas::StrokeAndFillPath() { Polys(true, true); }

// The region mode is ignored: the clip only narrows, to the box round every gathered point.
void TWmfCanvas::SelectClipPath(RegionMode) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Figure &f : figures_)
        for (PointD p : f.points) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    figures_.clear();
    // An empty path clips to an empty rectangle at the origin.
    if (x0 > x1) x0 = y0 = x1 = y1 = 0;
    const std::size_t r = Begin(META_INTERSECTCLIPRECT);
    // Bottom, right, top, left, rounded outward: points from x 1.2 to 5.7 clip from 1 to 6.
    out_.I16(Clamp16(std::ceil(y1)));
    out_.I16(Clamp16(std::ceil(x1)));
    out_.I16(Clamp16(std::floor(y0)));
    out_.I16(Clamp16(std::floor(x0)));
    End(r);
}

void TWmfCanvas::StretchDIBits(double x, double y, double width, double height, const Dib &dib) {
    if (dib.Empty()) return;
    // Only the rectangle round the transformed image: the format cannot turn a bitmap.
    const PointD c[] = {Apply(world_, {x, y}), Apply(world_, {x + width, y}), Apply(world_, {x, y + height}),
                        Apply(world_, {x + width, y + height})};
    double x0 = c[0].x, y0 = c[0].y, x1 = x0, y1 = y0;
    for (PointD p : c) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    const std::vector<std::uint8_t> packed = SavePackedDib(dib);
    const std::size_t r = Begin(META_STRETCHDIB);
    out_.U32(SRCCOPY);
    out_.U16(0);  // DIB_RGB_COLORS
    // Source height and width, source origin 0,0, then the destination box's height, width, top
    // and left.
    out_.I16(static_cast<std::int16_t>(dib.Height()));
    out_.I16(static_cast<std::int16_t>(dib.Width()));
    out_.I16(0);
    out_.I16(0);
    out_.I16(Clamp16(y1 - y0));
    out_.I16(Clamp16(x1 - x0));
    out_.I16(Clamp16(y0));
    out_.I16(Clamp16(x0));
    out_.Append(packed);
    End(r);
}

std::vector<std::uint8_t> TWmfCanvas::Finish() {
    // Lifting the limit lets the end record fit however much was written before.
    SetByteLimit(SIZE_MAX);
    // A second call throws in Begin, since finished_ is set here.
    End(Begin(META_EOF));
    finished_ = true;
    TByteSink h;
    // Placeable header: key, no handle, bounds from 0,0 to width,height in pixels, and dpi units
    // per inch.
    h.U32(0x9AC6CDD7);
    h.U16(0);
    h.I16(0);
    h.I16(0);
    h.I16(static_cast<std::int16_t>(width_));
    h.I16(static_cast<std::int16_t>(height_));
    h.U16(static_cast<std::uint16_t>(dpi_));
    h.U32(0);
    std::uint16_t sum = 0;
    // The checksum XORs the ten 16-bit words before it.
    for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(h.bytes[i] | (h.bytes[i + 1] << 8));
    h.U16(sum);
    h.U16(1);  // in memory
    h.U16(9);  // header words
    h.U16(0x0300);
    // The size in words counts the standard header and the records, not the placeable header.
    h.U32(static_cast<std::uint32_t>((out_.Size() - kPlaceable) / 2));
    // Slots are never removed, so the table's size is the most objects ever alive at once.
    h.U16(static_cast<std::uint16_t>(slots_.size()));
    h.U32(maxRecord_);
    h.U16(0);
    std::copy(h.bytes.begin(), h.bytes.end(), out_.bytes.begin());
    return std::move(out_.bytes);
}

}  // namespace platform::metafile
