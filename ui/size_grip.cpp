/*
 * Draws a size grip as a small child widget of the target and resizes the target's window when the
 * grip is dragged. Hook creates that child and an event filter on the target. The filter moves the
 * child to the corner on every resize or layout-direction change. The child paints by calling back
 * into PaintGrip and asks HitsGrip before it sets a cursor or starts a resize. Every setter that
 * changes the hooking calls Unhook before it changes state and Hook after. This keeps at most one
 * child and one filter per target.
 */
#include "ui/size_grip.h"

#include "ui/color.h"
#include "ui/handler_guard.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace ui {

class TSizeGrip::GripWidget final : public QWidget {
public:
    GripWidget(TSizeGrip *grip, QWidget *target) : QWidget(target), grip_(grip) {
        // Qt does not clear the background first, so the target shows through wherever the grip
        // leaves pixels unpainted. Mouse tracking lets moves without a pressed button update the
        // cursor.
        setAttribute(Qt::WA_NoSystemBackground);
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        Guarded([this] {
            QPainter p(this);
            TCanvas canvas;
            canvas.Painter = &p;
            grip_->PaintGrip(canvas, {0, 0, width(), height()});
        });
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        if (dragging_) {
            QWidget *window = this->window();
            // Every move measures the total distance from the press and applies it to the snapshot
            // geometry, so errors never accumulate. For example, a right edge of 500 with the
            // mouse 20 pixels to the right becomes 520.
            const QPoint delta = event->globalPosition().toPoint() - pressAt_;
            const bool rtl = parentWidget()->layoutDirection() == Qt::RightToLeft;
            QRect g = startGeometry_;
            // In right-to-left layouts the grip sits bottom-left, so the left edge follows the
            // mouse instead of the right edge.
            if (rtl)
                g.setLeft(g.left() + delta.x());
            else
                g.setRight(g.right() + delta.x());
            g.setBottom(g.bottom() + delta.y());
            window->setGeometry(g);
            return;
        }
        // The event position is in the grip's own coordinates. mapToParent turns it into the
        // target's coordinates, which HitsGrip expects.
        const bool live = grip_->HitsGrip(mapToParent(event->position().toPoint()));
        const bool rtl = parentWidget()->layoutDirection() == Qt::RightToLeft;
        if (live)
            setCursor(rtl ? Qt::SizeBDiagCursor : Qt::SizeFDiagCursor);
        else
            unsetCursor();
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() != Qt::LeftButton || !grip_->HitsGrip(mapToParent(event->position().toPoint()))) {
            // Ignoring the press lets it reach the target.
            event->ignore();
            return;
        }
        const bool rtl = parentWidget()->layoutDirection() == Qt::RightToLeft;
        // The window manager resizes when it can; otherwise (no window manager, offscreen) the
        // grip follows the mouse itself.
        QWindow *handle = window()->windowHandle();
        if (handle != nullptr && handle->startSystemResize(Qt::BottomEdge | (rtl ? Qt::LeftEdge : Qt::RightEdge)))
            return;
        dragging_ = true;
        pressAt_ = event->globalPosition().toPoint();
        // The press point and the window geometry are recorded together, because mouseMoveEvent
        // computes from both.
        startGeometry_ = window()->geometry();
    }
    void mouseReleaseEvent(QMouseEvent *) override { dragging_ = false; }

private:
    TSizeGrip *grip_;
    bool dragging_ = false;
    QPoint pressAt_;
    QRect startGeometry_;
};

// Parenting to the owner destroys the grip together with the owner.
TSizeGrip::TSizeGrip(QWidget *owner, TSizeGripStyle style) : QObject(owner), style_(style) {
    if (owner != nullptr)
        SetTargetControl(owner->inherits("QLabel") && owner->parentWidget() != nullptr ? owner->parentWidget() : owner);
}

TSizeGrip::~TSizeGrip() { Unhook(); }

void TSizeGrip::SetEnabled(bool value) {
    Unhook();
    enabled_ = value;
    Hook();
}

void TSizeGrip::SetTargetControl(QWidget *target) {
    Unhook();
    target_ = target;
    Hook();
}

void TSizeGrip::SetStyle(TSizeGripStyle style) {
    style_ = style;
    if (grip_ != nullptr)
        grip_->update();
}

void TSizeGrip::Hook() {
    if (grip_ != nullptr || target_ == nullptr || !enabled_)
        return;
    // The child's parent is the target, not this object. QPointer clears grip_ if the target takes
    // the child down with it.
    grip_ = new GripWidget(this, target_);
    target_->installEventFilter(this);
    Place();
    grip_->show();
}

void TSizeGrip::Unhook() {
    if (target_ != nullptr)
        target_->removeEventFilter(this);
    // Deleting through QPointer also sets grip_ back to null, so a later Hook can create a fresh
    // child.
    delete grip_.data();
    // Repaints the corner the grip had covered.
    if (target_ != nullptr)
        target_->update();
}

void TSizeGrip::Place() {
    if (grip_ == nullptr || target_ == nullptr)
        return;
    grip_->setGeometry(GripRect().ToQRect());
    // Lifts the grip above siblings present at placement time, so panes do not hide it.
    grip_->raise();
}

TRect TSizeGrip::GripRect() const {
    if (target_ == nullptr || grip_ == nullptr)
        return {};
    const int w = target_->width();
    const int h = target_->height();
    // For a 200 x 100 target this gives {0, 85, 15, 100} in right-to-left layouts and {185, 85,
    // 200, 100} otherwise.
    if (target_->layoutDirection() == Qt::RightToLeft)
        return {0, h - kGripSize, kGripSize, h};
    return {w - kGripSize, h - kGripSize, w, h};
}

bool TSizeGrip::HitsGrip(QPoint targetPoint) const {
    if (target_ == nullptr || grip_ == nullptr || !GripRect().ToQRect().contains(targetPoint))
        return false;
    // A maximized window cannot be resized, so the grip stays inert there.
    return !target_->window()->isMaximized();
}

bool TSizeGrip::eventFilter(QObject *watched, QEvent *event) {
    if (watched == target_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
        Place();
    // Only observes events: Resize and LayoutDirectionChange still reach the target.
    return QObject::eventFilter(watched, event);
}

void TSizeGrip::PaintGrip(TCanvas &canvas, const TRect &r) const {
    using platform::GetBValue;
    using platform::GetGValue;
    using platform::GetRValue;
    const platform::TColor light = ColorToRGB(platform::clBtnHighlight);
    const platform::TColor dark = ColorToRGB(platform::clBtnShadow);
    const QColor face = target_ != nullptr ? target_->palette().color(target_->backgroundRole()) : QColor(Qt::white);
    // mid averages the background colour and the shadow colour channel by channel. For example,
    // 240 and 160 give 200.
    const auto avg = [](int a, int b) { return static_cast<std::uint8_t>((a + b) >> 1); };
    const platform::TColor mid = platform::RGB(avg(face.red(), GetRValue(dark)), avg(face.green(), GetGValue(dark)),
                                               avg(face.blue(), GetBValue(dark)));
    if (style_ == sgsWinXP) {
        // Six dots form a triangle at offsets 4, 8 and 12 from the corner. Each dot is dark at its
        // top-left, mid in its centre and light at its bottom-right.
        const QPoint dots[] = {{r.Right - 4, r.Bottom - 12}, {r.Right - 8, r.Bottom - 8}, {r.Right - 4, r.Bottom - 8},
                               {r.Right - 12, r.Bottom - 4}, {r.Right - 8, r.Bottom - 4}, {r.Right - 4, r.Bottom - 4}};
        for (const QPoint d : dots) {
            const int x = d.x();
            const int y = d.y();
            gdi::SetPixel(canvas, x, y, dark);
            gdi::SetPixel(canvas, x + 1, y, dark);
            gdi::SetPixel(canvas, x, y + 1, dark);
            gdi::SetPixel(canvas, x + 1, y + 1, mid);
            gdi::SetPixel(canvas, x + 2, y + 1, light);
            gdi::SetPixel(canvas, x + 1, y + 2, light);
            gdi::SetPixel(canvas, x + 2, y + 2, light);
        }
        return;
    }
    const struct {
        platform::TColor color;
        int a;
    } rows[] = {{dark, 2}, {mid, 3}, {light, 4}};
    for (const auto &row : rows) {
        canvas.PenColor = row.color;
        // Each colour draws three 45-degree diagonals at k = a, a+4 and a+8. For example, dark
        // gets lines at 2, 6 and 10 pixels from the corner, with mid and light lying one and two
        // pixels further out.
        for (int k = row.a; k <= row.a + 8; k += 4)
            gdi::Line(canvas, r.Right - k, r.Bottom - 1, r.Right, r.Bottom - 1 - k);
    }
}

}  // namespace ui
