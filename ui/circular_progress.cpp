/*
 * Animates a ring of twelve pie segments with an elliptical hole cut out. A timer runs only while
 * enabled, rechecked on show and on enable changes, and each tick calls Advance. Advance moves
 * current_ one segment clockwise and flips phase_ after the twelfth. SegmentColor combines
 * current_, phase_ and PositionSegment, so one turn paints the passed segments active and the next
 * turn turns them back to the progress or inactive colours. BuildPaths must run after every size
 * or appearance change, because the segment paths and the hole are cached in widget coordinates.
 */
#include "ui/circular_progress.h"

#include "ui/color.h"
#include "ui/gdi.h"
#include "ui/handler_guard.h"

#include <QEvent>
#include <QPainter>

namespace ui {

TCircularProgress::TCircularProgress(QWidget *parent) : QWidget(parent) {
    resize(60, 60);
    timer_.setInterval(100);
    // A tick advances only while enabled; OnProgressUpdate runs on every tick.
    connect(&timer_, &QTimer::timeout, this, GuardedSlot([this] {
                if (isEnabled())
                    Advance();
                if (OnProgressUpdate)
                    OnProgressUpdate();
            }));
    BuildPaths();
    UpdateTimer();
}

void TCircularProgress::UpdateTimer() {
    if (isEnabled())
        timer_.start();
    else
        timer_.stop();
}

void TCircularProgress::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange)
        UpdateTimer();
    QWidget::changeEvent(event);
}

void TCircularProgress::showEvent(QShowEvent *event) {
    UpdateTimer();
    QWidget::showEvent(event);
}

void TCircularProgress::SetPosition(int value) {
    // Out-of-range values are dropped without a repaint.
    if (value < min_ || value > max_)
        return;
    position_ = value;
    // The turn restarts: position 0 puts the moving segment back at the top.
    current_ = std::clamp(value, 0, 12);
    phase_ = true;
    update();
}

void TCircularProgress::SetInterval(int ms) {
    if (ms != timer_.interval())
        timer_.setInterval(ms);
}

void TCircularProgress::SetAppearance(const TProgressAppearance &appearance) {
    appearance_ = appearance;
    BuildPaths();
    update();
}

// Uses the larger side. 30 degrees per segment minus the sweep is the gap between segments: a 60 x
// 60 control gives 24, so the gap is 6 degrees.
int TCircularProgress::Sweep() const {
    const int s = std::max(width(), height());
    if (s < 40)
        return 22;
    if (s < 60)
        return 23;
    if (s < 100)
        return 24;
    if (s < 200)
        return 25;
    return 26;
}

void TCircularProgress::BuildPaths() {
    const bool border = appearance_.BorderColor != platform::clNone;
    // With a border, the ellipse shrinks one pixel so it stays inside the frame.
    const QRectF outer(0, 0, width() - (border ? 1 : 0), height() - (border ? 1 : 0));
    const int sweep = Sweep();
    for (int i = 1; i <= 12; ++i) {
        // Clockwise from twelve o'clock; Qt counts angles anticlockwise.
        const double start = (i - 1) * 30 - 90;
        QPainterPath pie;
        pie.moveTo(outer.center());
        pie.arcTo(outer, -start, -sweep);
        pie.closeSubpath();
        segments_[static_cast<std::size_t>(i - 1)] = pie;
    }
    const double w = outer.width();
    const double h = outer.height();
    inner_ = QPainterPath();
    // The hole is inset 7/30 of the size on each side. Example: a width of 60 without a border
    // gives an inset of 14 and a hole 32 wide.
    inner_.addEllipse(QRectF(static_cast<int>(7 * w / 30), static_cast<int>(7 * h / 30),
                             static_cast<int>(w - 14 * w / 30), static_cast<int>(h - 14 * h / 30)));
}

void TCircularProgress::resizeEvent(QResizeEvent *event) {
    BuildPaths();
    QWidget::resizeEvent(event);
}

int TCircularProgress::PositionSegment() const {
    // Example: Min 0, Max 100, Position 40: the divisor is 100 / 12, about 8.33, and 40 / 8.33
    // truncates to 4, so segments 1 to 4 take the progress colour.
    if (position_ == max_)
        return 12;
    if (position_ <= min_)
        return -1;
    const float divisor = static_cast<float>(max_ - min_) / 12.0f;
    return static_cast<int>(static_cast<float>(position_) / divisor);
}

platform::TColor TCircularProgress::SegmentColor(int i) const {
    const int p = PositionSegment();
    const auto progress = [&] { return i <= p ? appearance_.ProgressSegmentColor : appearance_.InActiveSegmentColor; };
    // current_ always shows the transition colour. With phase_ true, segments already passed turn
    // active and those ahead keep the progress or inactive colours; with phase_ false this is
    // reversed.
    if (i == current_)
        return appearance_.TransitionSegmentColor;
    if (i > current_)
        return phase_ ? progress() : appearance_.ActiveSegmentColor;
    return phase_ ? appearance_.ActiveSegmentColor : progress();
}

QRect TCircularProgress::SegmentArea(int i) const {
    // Segments 1 and 7 repaint the top and bottom halves, and 4 and 10 the right and left halves.
    // The others repaint a quadrant, with 8, 9, 11 and 12 reaching 4 pixels past the centre line.
    const int w = width();
    const int h = height();
    const int hw = w / 2;
    const int hh = h / 2;
    switch (i) {
    case 1: return {0, 0, w, hh};
    case 2:
    case 3: return {hw, 0, w - hw, hh};
    case 4: return {hw, 0, w - hw, h};
    case 5:
    case 6: return {hw, hh, w - hw, h - hh};
    case 7: return {0, hh, w, h - hh};
    case 8:
    case 9: return {0, hh, hw + 4, h - hh};
    case 10: return {0, 0, hw, h};
    default: return {0, 0, hw, hh + 4};
    }
}

void TCircularProgress::Advance() {
    // Only the new segment's area and the previous one's are repainted. After the twelfth the turn
    // wraps to 1, and the previous segment is 12.
    if (current_ < 12) {
        ++current_;
    } else {
        phase_ = !phase_;
        current_ = 1;
    }
    update(SegmentArea(current_));
    update(SegmentArea(current_ == 1 ? 12 : current_ - 1));
}

void TCircularProgress::paintEvent(QPaintEvent *) {
    Guarded([this] {
        QPainter p(this);
        TCanvas canvas;
        canvas.Painter = &p;
        // Pen and brush match, so the background has no distinct outline.
        if (appearance_.BackGroundColor != platform::clNone) {
            canvas.BrushColor = appearance_.BackGroundColor;
            canvas.PenColor = appearance_.BackGroundColor;
            gdi::Rectangle(canvas, {0, 0, width(), height()});
        }
        if (appearance_.BorderColor != platform::clNone)
            gdi::FrameRect(canvas, {0, 0, width(), height()}, appearance_.BorderColor);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRect(rect());
        // Segments are clipped to the ring by taking the inner ellipse out of the whole rectangle.
        // Segments coloured clNone are skipped.
        p.setClipPath(clip.subtracted(inner_));
        p.setPen(Qt::NoPen);
        for (int i = 1; i <= 12; ++i) {
            const platform::TColor c = SegmentColor(i);
            if (c == platform::clNone)
                continue;
            p.setBrush(ColorToQColor(c));
            p.drawPath(segments_[static_cast<std::size_t>(i - 1)]);
        }
    });
}

}  // namespace ui
