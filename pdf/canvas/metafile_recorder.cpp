#include "pdf/canvas/metafile_recorder.h"

#include <cmath>

#include "platform/dib.h"

namespace pdf {

namespace {

using platform::metafile::PointD;
using platform::metafile::XForm;

// 0xRRGGBB as the metafile writers take colours.
std::uint32_t rgbOf(platform::TColor c) {
    return (std::uint32_t{platform::GetRValue(c)} << 16) | (std::uint32_t{platform::GetGValue(c)} << 8) |
           platform::GetBValue(c);
}

bool finite(double x, double y) { return std::isfinite(x) && std::isfinite(y); }

// The bitmap as a true-colour DIB; pixels with alpha are composed onto white, the page's colour.
platform::Dib dibOf(const TPDFBitmap &bitmap) {
    platform::Dib dib;
    dib.NewImage(bitmap.Width(), bitmap.Height(), platform::dfTrueColor);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t *from = bitmap.Row(y);
        std::uint8_t *to = dib.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, from += 4, to += 3) {
            const int a = bitmap.HasAlpha() ? from[3] : 255;
            for (int i = 0; i < 3; ++i) to[i] = static_cast<std::uint8_t>((from[i] * a + 255 * (255 - a) + 127) / 255);
        }
    }
    return dib;
}

}  // namespace

void TPDFMetafileRecorder::BeginPath() {
    path_.clear();
    hasCurrent_ = false;
}

void TPDFMetafileRecorder::MoveTo(double x, double y) {
    if (!finite(x, y)) return;
    current_ = {x, y};
    hasCurrent_ = true;
    AddSegment({Segment::Move, {current_}});
}

void TPDFMetafileRecorder::LineTo(double x, double y) {
    if (!finite(x, y)) return;
    if (!hasCurrent_) return MoveTo(x, y);
    current_ = {x, y};
    AddSegment({Segment::Line, {current_}});
}

void TPDFMetafileRecorder::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!finite(x1, y1) || !finite(x2, y2) || !finite(x3, y3)) return;
    if (!hasCurrent_) MoveTo(x1, y1);
    current_ = {x3, y3};
    AddSegment({Segment::Curve, {{x1, y1}, {x2, y2}, current_}});
}

void TPDFMetafileRecorder::AddSegment(const Segment &segment) {
    // A path is kept whole until painted: one of millions of points (a huge glyph shown many times
    // in one string) must meet the file's limit while it grows, not when it is written. Each point
    // takes at least 8 bytes in a record.
    constexpr std::size_t kCheckEvery = 1024, kPointBytes = 8;
    if (path_.size() % kCheckEvery == kCheckEvery - 1)
        out_.CheckPending(path_.size() * 3 * kPointBytes);
    path_.push_back(segment);
}

void TPDFMetafileRecorder::QuadCurveTo(double x1, double y1, double x2, double y2) {
    if (!finite(x1, y1) || !finite(x2, y2)) return;
    const double x0 = hasCurrent_ ? current_.x : x1, y0 = hasCurrent_ ? current_.y : y1;
    CurveTo(x0 + (x1 - x0) * 2.0 / 3.0, y0 + (y1 - y0) * 2.0 / 3.0, x1 + (x2 - x1) / 3.0, y1 + (y2 - y1) / 3.0,
            x2, y2);
}

void TPDFMetafileRecorder::ClosePath() {
    if (!path_.empty() && path_.back().kind != Segment::Close) path_.push_back({Segment::Close, {}});
}

void TPDFMetafileRecorder::SetFillMode(int rule) { fillRule_ = rule; }

void TPDFMetafileRecorder::WriteFillMode(int rule) {
    const int mode = rule == 2 ? platform::metafile::ALTERNATE : platform::metafile::WINDING;
    if (mode == fillModeWritten_) return;
    out_.SetPolyFillMode(static_cast<platform::metafile::PolyFillMode>(mode));
    fillModeWritten_ = mode;
}

void TPDFMetafileRecorder::WritePath() {
    out_.BeginPath();
    for (std::size_t i = 0; i < path_.size(); ++i) {
        const Segment &s = path_[i];
        switch (s.kind) {
        case Segment::Move: out_.MoveTo(s.p[0]); break;
        case Segment::Line: out_.LineTo(s.p[0]); break;
        case Segment::Curve: {
            // Curves in a row go out as one record.
            std::vector<PointD> points(s.p, s.p + 3);
            while (i + 1 < path_.size() && path_[i + 1].kind == Segment::Curve) {
                ++i;
                points.insert(points.end(), path_[i].p, path_[i].p + 3);
            }
            out_.PolyBezierTo(points);
            break;
        }
        case Segment::Close: out_.CloseFigure(); break;
        }
    }
    out_.EndPath();
}

void TPDFMetafileRecorder::Paint(enum Paint what) {
    // Only a path with something more than its start paints.
    if (path_.size() > 1) {
        if (what != Paint::Fill) {
            // Widths below one pixel come out as the one-pixel pen; 0 asks for exactly that.
            const double width = std::isfinite(lineWidth_) && lineWidth_ > 0 ? lineWidth_ : 0;
            if (penWritten_ != rgbOf(strokeColor_) || penWidthWritten_ != width) {
                out_.SetPen(rgbOf(strokeColor_), width);
                penWritten_ = rgbOf(strokeColor_);
                penWidthWritten_ = width;
            }
        }
        if (what != Paint::Stroke) {
            if (brushWritten_ != rgbOf(fillColor_)) {
                out_.SetBrush(rgbOf(fillColor_));
                brushWritten_ = rgbOf(fillColor_);
            }
            WriteFillMode(fillRule_);
        }
        WritePath();
        switch (what) {
        case Paint::Fill: out_.FillPath(); break;
        case Paint::Stroke: out_.StrokePath(); break;
        case Paint::FillStroke: out_.StrokeAndFillPath(); break;
        }
    }
    FlushPath();
}

void TPDFMetafileRecorder::StrokePath() { Paint(Paint::Stroke); }
void TPDFMetafileRecorder::FillPath() { Paint(Paint::Fill); }
void TPDFMetafileRecorder::FillStrokePath() { Paint(Paint::FillStroke); }

void TPDFMetafileRecorder::Clip(int rule) {
    clipRule_ = rule;
    clipPending_ = true;
}

// A pending clip takes the path after it was painted, so a fill is not clipped by its own path.
void TPDFMetafileRecorder::FlushPath() {
    if (clipPending_) {
        clipPending_ = false;
        // An empty path clips everything away, as it does on any canvas.
        if (path_.empty()) {
            path_.push_back({Segment::Move, {{-1, -1}}});
            path_.push_back({Segment::Line, {{-1, -1}}});
        }
        WriteFillMode(clipRule_);
        WritePath();
        out_.SelectClipPath(platform::metafile::RGN_AND);
    }
    BeginPath();
}

int TPDFMetafileRecorder::SaveState() {
    if (static_cast<int>(savedFillModes_.size()) >= kMaxSavedStates) return 0;
    out_.SaveDC();
    savedFillModes_.push_back(fillModeWritten_);
    return static_cast<int>(savedFillModes_.size());
}

void TPDFMetafileRecorder::RestoreState(int id) {
    const int depth = static_cast<int>(savedFillModes_.size());
    if (id < 1 || id > depth) return;
    out_.RestoreDC(id - depth - 1);
    fillModeWritten_ = savedFillModes_[id - 1];
    savedFillModes_.resize(id - 1);
}

void TPDFMetafileRecorder::DrawImage(const TPDFBitmap &bitmap, double x1, double y1, double x2, double y2,
                                     double x3, double y3) {
    if (bitmap.Empty() || !finite(x1, y1) || !finite(x2, y2) || !finite(x3, y3)) return;
    const platform::Dib dib = dibOf(bitmap);
    const double w = bitmap.Width(), h = bitmap.Height();
    if (y1 == y2 && x1 == x3 && x2 > x1 && y3 > y1) {
        // Upright: placed straight, as any reader of the format places it.
        out_.StretchDIBits(x1, y1, x2 - x1, y3 - y1, dib);
        return;
    }
    // Turned, slanted or mirrored: the image's pixel grid onto the parallelogram.
    const XForm onto{(x2 - x1) / w, (y2 - y1) / w, (x3 - x1) / h, (y3 - y1) / h, x1, y1};
    out_.SaveDC();
    out_.SetWorldTransform(onto);
    out_.StretchDIBits(0, 0, w, h, dib);
    out_.RestoreDC(-1);
}

void TPDFMetafileRecorder::DrawBitmapRect(const TPDFBitmap &bitmap, double x, double y, double w, double h) {
    DrawImage(bitmap, x, y, x + w, y, x, y + h);
}

void TPDFMetafileRecorder::FillBackground(double width, double height) {
    const int rule = fillRule_;
    const platform::TColor color = fillColor_;
    BeginPath();
    MoveTo(0, 0);
    LineTo(width, 0);
    LineTo(width, height);
    LineTo(0, height);
    ClosePath();
    fillRule_ = 1;
    fillColor_ = platform::RGB(255, 255, 255);
    // The page is the clip of all that follows: what lies beyond it is no part of the picture.
    Clip(1);
    FillPath();
    fillRule_ = rule;
    fillColor_ = color;
}

}  // namespace pdf
