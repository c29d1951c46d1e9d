/*
 * Builds an enhanced metafile in memory. The constructor reserves a 108-byte header, each drawing
 * call appends records through Begin, and Finish releases the selected objects and writes EMR_EOF.
 * Only then does Finish fill in the header, whose byte and record counts include everything
 * written. Alongside the records the canvas keeps a State (world transform, pen, clip box), which
 * SaveDC and RestoreDC push and pop. Touch grows a device-space box that becomes the header's
 * bounds. Paths run from BeginPath through MoveTo, LineTo or PolyBezierTo, which keep their points
 * in path_, to a fill, stroke or clip call that reads them.
 */
#include "platform/metafile/emf_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/exceptions.h"
#include "platform/utf8.h"

namespace platform::metafile {

namespace {

constexpr std::uint32_t kHeaderSize = 108;  // with both extensions (pixel format, micrometres)

}  // namespace

TEmfCanvas::TEmfCanvas(int widthPx, int heightPx, int dpi)
    : width_(std::max(1, widthPx)), height_(std::max(1, heightPx)), dpi_(std::max(1, dpi)) {
    out_.bytes.resize(kHeaderSize);  // filled in by Finish
    // The header counts as a record.
    records_ = 1;
}

void TEmfCanvas::Begin(std::uint32_t type, std::uint32_t size) {
    if (finished_) throw Exception("The metafile is already finished");
    // The size is declared before the body is written, so the caller must append exactly Size - 8
    // more bytes or every later record is misplaced.
    CheckSize(out_.Size() + size);
    out_.U32(type);
    out_.U32(size);
    ++records_;
}

void TEmfCanvas::Simple(std::uint32_t type) { Begin(type, 8); }

void TEmfCanvas::Bounds32(int left, int top, int right, int bottom) {
    out_.I32(left);
    out_.I32(top);
    out_.I32(right);
    out_.I32(bottom);
}

void TEmfCanvas::Touch(PointD logical, double pad) {
    // Works in device space. Points that transform to NaN or infinity are dropped instead of
    // spoiling the box.
    const PointD d = Apply(state_.world, logical);
    if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
    double l = d.x - pad, t = d.y - pad, r = d.x + pad, b = d.y + pad;
    if (state_.clipped) {
        // Drawing beyond the clip is no part of the picture.
        const auto into = [](double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); };
        // Example: x 10 with pad 2 under a clip from 0 to 11 spans 8 to 11.
        l = into(l, state_.clipLeft, state_.clipRight);
        r = into(r, state_.clipLeft, state_.clipRight);
        t = into(t, state_.clipTop, state_.clipBottom);
        b = into(b, state_.clipTop, state_.clipBottom);
    }
    // The first point seeds the box; the min and max below then leave it unchanged.
    if (!any_) {
        minX_ = l;
        minY_ = t;
        maxX_ = r;
        maxY_ = b;
        any_ = true;
    }
    minX_ = std::min(minX_, l);
    minY_ = std::min(minY_, t);
    maxX_ = std::max(maxX_, r);
    maxY_ = std::max(maxY_, b);
}

void TEmfCanvas::TouchPath(bool stroke) {
    // The pen's width is logical; its device size follows the transform's larger scale.
    const XForm &m = state_.world;
    // Example: a pen of width 4 under a transform that scales by 2 pads each point by 4. A fill
    // pads nothing, and a pen narrower than 1 counts as 1.
    const double scale = std::max(std::hypot(m.eM11, m.eM12), std::hypot(m.eM21, m.eM22));
    const double pad = stroke && state_.pen ? std::max(1.0, state_.penWidth) * scale / 2 : 0;
    for (const PointD &p : path_) Touch(p, pad);
}

std::uint32_t TEmfCanvas::NewHandle() {
    // The most recently freed handle is reused first. Otherwise numbering continues from 1, so 0
    // stands for no object in pen_, brush_ and font_.
    if (!freeHandles_.empty()) {
        const std::uint32_t h = freeHandles_.back();
        freeHandles_.pop_back();
        return h;
    }
    return ++maxHandle_;
}

void TEmfCanvas::ReplaceObject(std::uint32_t &current, std::uint32_t stock) {
    // The new object is selected before the old one is deleted, so a selected object is never
    // deleted; Stock is selected in between when only the stock object follows.
    if (current == 0) return;
    Begin(EMR_SELECTOBJECT, 12);
    out_.U32(kStockObjectFlag | stock);
    Begin(EMR_DELETEOBJECT, 12);
    out_.U32(current);
    freeHandles_.push_back(current);
    current = 0;
}

void TEmfCanvas::SelectNew(std::uint32_t handle, std::uint32_t &current) {
    Begin(EMR_SELECTOBJECT, 12);
    out_.U32(handle);
    // Callers allocate the new handle before this runs, while the old one is still live, so an
    // object is never created under a handle still in use.
    if (current != 0) {
        Begin(EMR_DELETEOBJECT, 12);
        out_.U32(current);
        freeHandles_.push_back(current);
    }
    current = handle;
}

void TEmfCanvas::SaveDC() {
    Simple(EMR_SAVEDC);
    saved_.push_back(state_);
}

void TEmfCanvas::RestoreDC(int relative) {
    if (relative >= 0 || static_cast<std::size_t>(-relative) > saved_.size())
        throw Exception("No saved state to restore");
    Begin(EMR_RESTOREDC, 12);
    out_.I32(relative);
    // Relative counts back from the latest save: with three saves, -2 restores saved_[1] and keeps
    // only saved_[0].
    state_ = saved_[saved_.size() + relative];
    saved_.resize(saved_.size() + relative);
    // Pens and brushes are not part of what the canvas saves: the ones set last stay selected
    // (those selected at the save may have been deleted since).
    Begin(EMR_SELECTOBJECT, 12);
    // Stock objects go out with kStockObjectFlag; penStock_ and brushStock_ say which one applies
    // when nothing created is held.
    out_.U32(pen_ != 0 ? pen_ : kStockObjectFlag | penStock_);
    Begin(EMR_SELECTOBJECT, 12);
    out_.U32(brush_ != 0 ? brush_ : kStockObjectFlag | brushStock_);
}

void TEmfCanvas::SetWorldTransform(const XForm &m) {
    Begin(EMR_SETWORLDTRANSFORM, 32);
    // State keeps the double values for the bounds, while the record carries floats.
    for (double v : {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy}) out_.F32(static_cast<float>(v));
    state_.world = m;
}

void TEmfCanvas::SetPolyFillMode(PolyFillMode mode) {
    Begin(EMR_SETPOLYFILLMODE, 12);
    out_.U32(mode);
}

void TEmfCanvas::SetPen(std::uint32_t rgb, double width) {
    const std::uint32_t h = NewHandle();
    // 28 bytes: header, handle, style, the width as a point with y 0, and the colour.
    Begin(EMR_CREATEPEN, 28);
    out_.U32(h);
    out_.U32(PS_SOLID);
    // Negative widths are written as 0; State keeps the unrounded width for padding.
    out_.I32(std::max(0, RoundCoord(width)));
    out_.I32(0);
    out_.U32(RgbToColorRef(rgb));
    SelectNew(h, pen_);
    state_.pen = true;
    state_.penWidth = width;
}

void TEmfCanvas::SetNullPen() {
    if (pen_ != 0) {
        // With a created pen held, NULL_PEN is selected before that pen is deleted; with none
        // held, only the select is needed.
        ReplaceObject(pen_, NULL_PEN);
    } else {
        Begin(EMR_SELECTOBJECT, 12);
        out_.U32(kStockObjectFlag | NULL_PEN);
    }
    // Remembered so RestoreDC reselects NULL_PEN when no created pen is held.
    penStock_ = NULL_PEN;
    state_.pen = false;
}

void TEmfCanvas::SetBrush(std::uint32_t rgb) {
    const std::uint32_t h = NewHandle();
    Begin(EMR_CREATEBRUSHINDIRECT, 24);
    out_.U32(h);
    out_.U32(BS_SOLID);
    out_.U32(RgbToColorRef(rgb));
    out_.U32(0);
    SelectNew(h, brush_);
}

void TEmfCanvas::BeginPath() {
    Simple(EMR_BEGINPATH);
    // path_ holds the current path's logical points, used only for bounds and clip boxes.
    path_.clear();
}

void TEmfCanvas::MoveTo(PointD p) {
    Begin(EMR_MOVETOEX, 16);
    out_.I32(RoundCoord(p.x));
    out_.I32(RoundCoord(p.y));
    // The record carries rounded coordinates, while path_ keeps the exact ones.
    path_.push_back(p);
}

void TEmfCanvas::LineTo(PointD p) {
    Begin(EMR_LINETO, 16);
    out_.I32(RoundCoord(p.x));
    out_.I32(RoundCoord(p.y));
    path_.push_back(p);
}

void TEmfCanvas::PolyBezierTo(std::span<const PointD> points) {
    // Only whole curves are written: 7 points give 6, and fewer than 3 write nothing.
    const std::size_t n = points.size() - points.size() % 3;
    if (n == 0) return;
    // 28 + 8n: header, bounds, count and one pair of 32-bit coordinates per point.
    Begin(EMR_POLYBEZIERTO, static_cast<std::uint32_t>(28 + 8 * n));
    // The record's own bounds: the control polygon's, which holds the curve.
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (std::size_t i = 0; i < n; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    Bounds32(RoundCoord(std::floor(x0)), RoundCoord(std::floor(y0)), RoundCoord(std::ceil(x1)),
             RoundCoord(std::ceil(y1)));
    out_.U32(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        out_.I32(RoundCoord(points[i].x));
        out_.I32(RoundCoord(points[i].y));
        path_.push_back(points[i]);
    }
}

void TEmfCanvas::CloseFigure() { Simple(EMR_CLOSEFIGURE); }
void TEmfCanvas::EndPath() { Simple(EMR_ENDPATH); }

void TEmfCanvas::FillPath() {
    // The canvas box grows before the record is written; the record's own bounds stay the empty
    // rectangle.
    TouchPath(false);
    Begin(EMR_FILLPATH, 24);
    Bounds32(0, 0, -1, -1);
}

void TEmfCanvas::StrokePath() {
    TouchPath(true);
    Begin(EMR_STROKEPATH, 24);
    Bounds32(0, 0, -1, -1);
}

void TEmfCanvas::StrokeAndFillPath() {
    TouchPath(true);
    Begin(EMR_STROKEANDFILLPATH, 24);
    Bounds32(0, 0, -1, -1);
}

void TEmfCanvas::SelectClipPath(RegionMode mode) {
    Begin(EMR_SELECTCLIPPATH, 12);
    out_.U32(mode);
    // The box of the new clip: the path's, within the old one for an intersection.
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    for (const PointD &p : path_) {
        const PointD d = Apply(state_.world, p);
        if (!std::isfinite(d.x) || !std::isfinite(d.y)) continue;
        l = std::min(l, d.x);
        t = std::min(t, d.y);
        r = std::max(r, d.x);
        b = std::max(b, d.y);
    }
    State &s = state_;
    // A difference only shrinks the clip, so the old box still bounds it.
    if (l > r || (mode != RGN_AND && mode != RGN_COPY)) {
        // Unions and exclusive-ors may reach beyond the old box; a path without points says nothing.
        if (mode != RGN_AND && mode != RGN_DIFF) s.clipped = false;
        return;
    }
    if (mode == RGN_AND && s.clipped) {
        l = std::max(l, s.clipLeft);
        t = std::max(t, s.clipTop);
        // Clamped so the box never inverts: an old clip of 0..100 and a path at 150..200 give a
        // zero-width box at 150.
        r = std::max(l, std::min(r, s.clipRight));
        b = std::max(t, std::min(b, s.clipBottom));
    }
    s.clipped = true;
    s.clipLeft = l;
    s.clipTop = t;
    s.clipRight = r;
    s.clipBottom = b;
}

void TEmfCanvas::StretchDIBits(double x, double y, double width, double height, const Dib &dib) {
    if (dib.Empty()) return;
    const std::vector<std::uint8_t> packed = SavePackedDib(dib);
    // The packed DIB is split into a 40-byte header plus 4 bytes per palette entry, with the rest
    // as the bits.
    const std::uint32_t cbBmi = 40 + 4 * static_cast<std::uint32_t>(dib.Palette().size());
    const std::uint32_t cbBits = static_cast<std::uint32_t>(packed.size()) - cbBmi;
    // 80 bytes: header, bounds, destination point, source point and size, the four offsets and
    // sizes, usage, raster operation and destination size.
    const std::uint32_t fixed = 80;
    for (PointD c : {PointD{x, y}, PointD{x + width, y}, PointD{x, y + height}, PointD{x + width, y + height}})
        Touch(c, 0);
    Begin(EMR_STRETCHDIBITS, fixed + static_cast<std::uint32_t>(packed.size()));
    const PointD a = Apply(state_.world, {x, y});
    const PointD b = Apply(state_.world, {x + width, y + height});
    Bounds32(RoundCoord(std::floor(std::min(a.x, b.x))), RoundCoord(std::floor(std::min(a.y, b.y))),
             RoundCoord(std::ceil(std::max(a.x, b.x)) - 1), RoundCoord(std::ceil(std::max(a.y, b.y)) - 1));
    out_.I32(RoundCoord(x));
    out_.I32(RoundCoord(y));
    out_.I32(0);
    out_.I32(0);
    out_.I32(dib.Width());
    out_.I32(dib.Height());
    out_.U32(fixed);
    out_.U32(cbBmi);
    // The header directly follows the fixed part, and the bits directly follow the header.
    out_.U32(fixed + cbBmi);
    out_.U32(cbBits);
    out_.U32(0);  // DIB_RGB_COLORS
    out_.U32(SRCCOPY);
    out_.I32(RoundCoord(width));
    out_.I32(RoundCoord(height));
    out_.Append(packed);
}

void TEmfCanvas::SetFont(const TLogFont &font) {
    const std::uint32_t h = NewHandle();
    // 104 bytes: header, handle and a LOGFONTW of five 32-bit fields, eight byte fields and a
    // 32-unit face.
    Begin(EMR_EXTCREATEFONTINDIRECTW, 104);
    out_.U32(h);
    for (std::int32_t v : {font.height, font.width, font.escapement, font.orientation, font.weight}) out_.I32(v);
    for (std::uint8_t v : {font.italic, font.underline, font.strikeOut, font.charset}) out_.U8(v);
    for (int i = 0; i < 4; ++i) out_.U8(0);  // precisions, quality, pitch and family
    // The face as 32 UTF-16 units, the last always a terminating zero.
    std::u16string face;
    for (std::size_t at = 0; at < font.face.size();) {
        const utf8::Decoded d = utf8::decode(font.face, at);
        // Invalid sequences and code points above 16 bits become '?', so each unit stands for one
        // character.
        face += d.valid && d.cp < 0x10000 ? static_cast<char16_t>(d.cp) : u'?';
        at += d.length;
    }
    for (std::size_t i = 0; i < 32; ++i) out_.U16(i < 31 && i < face.size() ? face[i] : 0);
    SelectNew(h, font_);
    // Kept for TouchText. A height of 0 is estimated as 16, and the sign is dropped.
    fontHeight_ = font.height == 0 ? 16 : std::abs(static_cast<double>(font.height));
}

void TEmfCanvas::SetTextAlign(std::uint32_t flags) {
    Begin(EMR_SETTEXTALIGN, 12);
    out_.U32(flags);
}

void TEmfCanvas::SetTextColor(std::uint32_t rgb) {
    Begin(EMR_SETTEXTCOLOR, 12);
    out_.U32(RgbToColorRef(rgb));
}

void TEmfCanvas::SetBkColor(std::uint32_t rgb) {
    Begin(EMR_SETBKCOLOR, 12);
    out_.U32(RgbToColorRef(rgb));
}

void TEmfCanvas::SetBkMode(std::uint32_t mode) {
    Begin(EMR_SETBKMODE, 12);
    out_.U32(mode);
}

void TEmfCanvas::TouchText(PointD reference, std::size_t count, std::span<const std::int32_t> advances,
                           const Rect *rect) {
    double length = 0;
    for (std::int32_t a : advances) length += std::abs(static_cast<double>(a));
    // Without advances, each character is estimated as wide as the font is high.
    if (advances.empty()) length = fontHeight_ * static_cast<double>(count);
    // Any alignment: the box reaches a length and twice the height each way.
    const double h = 2 * fontHeight_;
    // Example: reference (100, 50), font height 10 and advances 6, 6, 6 give x 82 to 118 and y 30
    // to 70.
    const PointD corners[] = {{reference.x - length, reference.y - h}, {reference.x + length, reference.y + h}};
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool first = true;
    auto add = [&](PointD p) {
        Touch(p, 0);
        const PointD d = Apply(state_.world, p);
        x0 = first ? d.x : std::min(x0, d.x);
        y0 = first ? d.y : std::min(y0, d.y);
        x1 = first ? d.x : std::max(x1, d.x);
        y1 = first ? d.y : std::max(y1, d.y);
        first = false;
    };
    for (PointD c : corners) {
        add(c);
        // Each corner is added with its y swapped for the other corner's, giving all four corners
        // of the box.
        add({c.x, corners[1].y - (c.y - corners[0].y)});
    }
    if (rect)
        for (PointD c : {PointD{double((*rect)[0]), double((*rect)[1])}, PointD{double((*rect)[2]), double((*rect)[3])}})
            add(c);
    // Written straight after Begin, so this fills the record's bounds field in device units.
    Bounds32(RoundCoord(std::floor(x0)), RoundCoord(std::floor(y0)), RoundCoord(std::ceil(x1)), RoundCoord(std::ceil(y1)));
}

void TEmfCanvas::Utf16(std::u16string_view text, bool oneByte) {
    for (const char16_t c : text) oneByte ? out_.U8(static_cast<std::uint8_t>(c)) : out_.U16(c);
    // Pads to a multiple of 4 bytes: three UTF-16 units take 6 bytes and get 2 zeros.
    for (std::size_t n = text.size() * (oneByte ? 1 : 2); n % 4 != 0; ++n) out_.U8(0);
}

void TEmfCanvas::ExtTextOut(PointD reference, std::uint32_t options, const Rect &rect, std::u16string_view text,
                            std::span<const std::int32_t> advances) {
    if (!advances.empty() && advances.size() != text.size())
        throw Exception("One advance per character");
    // 76 bytes: header, bounds, graphics mode, two scales and the text part up to its advance
    // offset.
    constexpr std::uint32_t fixed = 76;
    const std::uint32_t textBytes = static_cast<std::uint32_t>((text.size() * 2 + 3) / 4 * 4);
    const std::uint32_t n = static_cast<std::uint32_t>(text.size());
    Begin(EMR_EXTTEXTOUTW, fixed + textBytes + 4 * static_cast<std::uint32_t>(advances.size()));
    // The rectangle counts toward the box only when the options make it painted or clipping.
    TouchText(reference, text.size(), advances, (options & (ETO_OPAQUE | ETO_CLIPPED)) ? &rect : nullptr);
    out_.U32(1);  // GM_COMPATIBLE
    out_.F32(1);
    out_.F32(1);
    out_.I32(RoundCoord(reference.x));
    out_.I32(RoundCoord(reference.y));
    out_.U32(n);
    out_.U32(fixed);
    out_.U32(options);
    for (std::int32_t v : rect) out_.I32(v);
    // Zero means no advances; otherwise they follow the padded text.
    out_.U32(advances.empty() ? 0 : fixed + textBytes);
    Utf16(text, false);
    for (std::int32_t a : advances) out_.I32(a);
}

void TEmfCanvas::SmallTextOut(PointD reference, std::uint32_t options, const Rect &rect, std::u16string_view text) {
    const bool oneByte = options & ETO_SMALL_CHARS;
    // Checked first, so the narrowing in Utf16 loses nothing.
    if (oneByte && std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; }))
        throw Exception("A character beyond one byte");
    const bool withRect = !(options & ETO_NO_RECT);
    // 36 bytes: header, reference point, count, options, graphics mode and two scales; 52 with the
    // rectangle.
    const std::uint32_t fixed = withRect ? 52 : 36;
    const std::uint32_t textBytes = static_cast<std::uint32_t>((text.size() * (oneByte ? 1 : 2) + 3) / 4 * 4);
    Begin(EMR_SMALLTEXTOUT, fixed + textBytes);
    TouchText(reference, text.size(), {}, withRect ? &rect : nullptr);
    // The record has no bounds field: the box only grows the picture's.
    out_.bytes.resize(out_.bytes.size() - 16);
    out_.I32(RoundCoord(reference.x));
    out_.I32(RoundCoord(reference.y));
    out_.U32(static_cast<std::uint32_t>(text.size()));
    out_.U32(options);
    out_.U32(1);
    out_.F32(1);
    out_.F32(1);
    if (withRect)
        for (std::int32_t v : rect) out_.I32(v);
    Utf16(text, oneByte);
}

std::vector<std::uint8_t> TEmfCanvas::Finish() {
    if (finished_) throw Exception("The metafile is already finished");
    SetByteLimit(SIZE_MAX);
    // Created objects are swapped for stock ones and deleted, so no created handle is left
    // selected at the end.
    if (pen_ != 0) ReplaceObject(pen_, BLACK_PEN);
    if (brush_ != 0) ReplaceObject(brush_, WHITE_BRUSH);
    if (font_ != 0) ReplaceObject(font_, SYSTEM_FONT);
    // EMR_EOF holds no palette: entry count 0, offset 16, and its own size repeated last.
    Begin(EMR_EOF, 20);
    out_.U32(0);
    out_.U32(16);
    out_.U32(20);
    finished_ = true;

    // Inclusive device bounds: the pixels touched, right and bottom included. Nothing drawn
    // gives the empty rectangle (0, 0, -1, -1).
    int l = 0, t = 0, r = -1, b = -1;
    if (any_) {
        l = RoundCoord(std::floor(minX_));
        t = RoundCoord(std::floor(minY_));
        // Example: a box from 10.2 to 20.0 gives pixels 10 to 19, and a zero-width box still keeps
        // one pixel.
        r = std::max(l, RoundCoord(std::ceil(maxX_) - 1));
        b = std::max(t, RoundCoord(std::ceil(maxY_) - 1));
    }
    // Example: 1000 pixels at 96 dpi are 264.583 mm, written as frame right 26457, 265 mm and
    // 264583 um, which the reader accepts as agreeing.
    const double mmW = width_ * 25.4 / dpi_, mmH = height_ * 25.4 / dpi_;
    TByteSink h;
    h.U32(EMR_HEADER);
    h.U32(kHeaderSize);
    h.I32(l);
    h.I32(t);
    h.I32(r);
    h.I32(b);
    // The frame: the whole reference page in hundredths of a millimetre, inclusive.
    h.I32(0);
    h.I32(0);
    h.I32(RoundCoord(mmW * 100 - 1));
    h.I32(RoundCoord(mmH * 100 - 1));
    h.U32(kEmfSignature);
    h.U32(kEmfVersion);
    // EMR_EOF is already written, so the byte and record counts include it.
    h.U32(static_cast<std::uint32_t>(out_.Size()));
    h.U32(records_);
    // One more than the highest handle ever issued, capped to the field's 16 bits.
    h.U16(static_cast<std::uint16_t>(std::min<std::uint32_t>(maxHandle_ + 1, 0xFFFF)));
    h.U16(0);
    h.U32(0);  // no description
    h.U32(0);
    h.U32(0);  // no palette
    h.I32(width_);
    h.I32(height_);
    h.I32(std::max(1, RoundCoord(mmW)));
    h.I32(std::max(1, RoundCoord(mmH)));
    h.U32(0);  // no pixel format
    h.U32(0);
    h.U32(0);  // not OpenGL
    h.I32(RoundCoord(mmW * 1000));
    h.I32(RoundCoord(mmH * 1000));
    // Overwrites the bytes the constructor reserved.
    std::copy(h.bytes.begin(), h.bytes.end(), out_.bytes.begin());
    return std::move(out_.bytes);
}

}  // namespace platform::metafile
