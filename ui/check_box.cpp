/*
 * Paints a self-drawn check box in three layers: a background that either fills with Color or
 * leaves the parent showing, then the bevelled 12 x 12 box and its mark, then the caption. Mouse
 * and Space presses only set pressed_, which is drawn as a black outline. The toggle comes from a
 * release inside the control, a Space release or the caption's mnemonic shortcut. Toggle then
 * moves the state on and fires OnClick. Caption, font and enabled changes call AdjustBounds, which
 * resizes the control to the caption only while AutoSize is on.
 */
#include "ui/check_box.h"

#include "ui/color.h"
#include "ui/handler_guard.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>

namespace ui {

TsTransControl::TsTransControl(QWidget *parent) : QWidget(parent) {}

void TsTransControl::SetTransparent(bool value) {
    if (transparent_ == value)
        return;
    transparent_ = value;
    update();
}

void TsTransControl::SetColor(platform::TColor color) {
    color_ = color;
    update();
}

void TsTransControl::PaintBackground(TCanvas &canvas, const TRect &rect) const {
    if (!transparent_)
        gdi::FillRect(canvas, rect, color_);
}

TsCheckBox::TsCheckBox(QWidget *parent) : TsTransControl(parent) {
    // Default size is 98 x 20. StrongFocus lets both Tab and a click give focus, so Space reaches
    // keyPressEvent.
    resize(98, 20);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // tmAlways follows the parent's colour.
    if (parent != nullptr) {
        // The parent's background-role colour is copied here once, as a plain RGB value.
        const QColor c = parent->palette().color(parent->backgroundRole());
        SetColor(platform::RGB(c.red(), c.green(), c.blue()));
    }
}

void TsCheckBox::SetAlignment(TLeftRight value) {
    if (alignment_ != value) {
        alignment_ = value;
        update();
    }
}

void TsCheckBox::SetStyle(TsBWCCBoxStyle value) {
    if (style_ != value) {
        style_ = value;
        update();
    }
}

void TsCheckBox::SetCheckColor(platform::TColor value) {
    checkColor_ = value;
    update();
}

void TsCheckBox::SetAutoSize(bool value) {
    autoSize_ = value;
    AdjustBounds();
}

void TsCheckBox::SetTransparentMode(TTransparentMode value) {
    if (transparentMode_ == value)
        return;
    transparentMode_ = value;
    // tmAlways fills the background with Color, which the constructor takes from the parent.
    // tmNotFocused and tmNone leave the parent showing. The defaults (transparent_ false,
    // tmAlways) agree.
    SetTransparent(value != tmAlways);
    update();
}

void TsCheckBox::SetCaption(const QString &caption) {
    caption_ = caption;
    // The old mnemonic is released first, so only the current caption's accelerator toggles the
    // box. A caption without a mnemonic leaves shortcutId_ at 0 and registers nothing; for
    // example, "&Open" grabs Alt+O.
    if (shortcutId_ != 0)
        releaseShortcut(shortcutId_);
    const QKeySequence mnemonic = QKeySequence::mnemonic(caption);
    shortcutId_ = mnemonic.isEmpty() ? 0 : grabShortcut(mnemonic);
    AdjustBounds();
    update();
}

void TsCheckBox::SetChecked(bool value) {
    // Compares with Checked(), so in cbGrayed a SetChecked(false) changes nothing (Checked() is
    // already false), while SetChecked(true) moves to cbChecked.
    if (value != Checked())
        SetState(value ? cbChecked : cbUnchecked);
}

void TsCheckBox::SetState(TCheckBoxState state) {
    if (state_ == state)
        return;
    state_ = state;
    update();
}

void TsCheckBox::Toggle() {
    // With AllowGrayed the cycle is unchecked, grayed, checked; without it, unchecked and checked
    // alternate, and grayed goes to checked. OnClick runs after the state change, so the handler
    // reads the new state.
    if (allowGrayed_ && state_ == cbUnchecked)
        SetState(cbGrayed);
    else
        SetState(Checked() ? cbUnchecked : cbChecked);
    if (OnClick)
        Guarded(OnClick);
}

TRect TsCheckBox::BoxRect() const {
    // Example: at the default height 20 with vaCenter, top = 20 / 2 - 6 = 4, so the box spans rows
    // 4 to 16 (right and bottom exclusive). Left is 1, or width - 13 with taRightJustify.
    int top;
    switch (verticalAlignment_) {
    case vaTop: top = 1; break;
    case vaBottom: top = height() - 13; break;
    case vaCenter:
    default: top = height() / 2 - 6; break;
    }
    const int left = alignment_ == taLeftJustify ? 1 : width() - 13;
    return {left, top, left + 12, top + 12};
}

int TsCheckBox::CaptionFlags() const {
    // TextShowMnemonic underlines the "&" letter, matching the shortcut grabbed in SetCaption.
    int flags = Qt::TextExpandTabs | Qt::TextShowMnemonic;
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    switch (textAlignment_) {
    case alLeft: flags |= Qt::AlignLeft; break;
    case alRight: flags |= Qt::AlignRight; break;
    case alCenter: flags |= Qt::AlignHCenter; break;
    }
    return flags;
}

void TsCheckBox::AdjustBounds() {
    if (!autoSize_)
        return;
    // Measures the caption left-aligned inside a one-pixel margin (at least 1 x 1). It adds 22
    // pixels for the box and gap, plus one pixel each way for the button-like pressed offset.
    // Example: a text right edge of 60 gives a width of 61 + 22 + 1 = 84.
    const QFontMetrics fm(font());
    const QRect area(1, 1, std::max(1, width() - 2), std::max(1, height() - 2));
    const QRect text = fm.boundingRect(area, CaptionFlags() & ~(Qt::AlignRight | Qt::AlignHCenter), caption_);
    const int newWidth = text.right() + 1 + 22 + (buttonLike_ ? 1 : 0);
    const int newHeight = text.height() + 2 + (buttonLike_ ? 1 : 0);
    // The move reads the old width(), so it has to come before resize.
    if (alignment_ == taRightJustify)
        move(x() + width() - (text.right() + 1 + 18) - 1, y());
    resize(newWidth, newHeight);
}

void TsCheckBox::DrawBox(TCanvas &canvas, TRect r) const {
    // Only tmNotFocused fills the box interior with Color; the other modes keep what the
    // background pass drew.
    canvas.BrushColor = Color();
    if (transparentMode_ == tmNotFocused)
        gdi::FillRect(canvas, r);
    const platform::TColor topLeft = style_ == bwsRaised ? platform::clBtnHighlight : platform::clBtnShadow;
    const platform::TColor bottomRight = style_ == bwsRaised ? platform::clBtnShadow : platform::clBtnHighlight;
    // While pressed, the bevel is replaced by a two-pixel black frame shifted one pixel right and
    // down.
    if (pressed_) {
        // A two-pixel black outline.
        const TRect outer{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
        gdi::FrameRect(canvas, outer, platform::clBlack);
        gdi::FrameRect(canvas, InflateRect(outer, -1, -1), platform::clBlack);
    } else {
        // Outside tmNone, a Color frame goes under the bevel. The LineTo calls continue from
        // PenPos, so changing the pen midway draws the left and top edges in topLeft and the right
        // and bottom edges in bottomRight.
        if (transparentMode_ != tmNone)
            gdi::FrameRect(canvas, r, Color());
        canvas.PenColor = topLeft;
        gdi::MoveTo(canvas, r.Left, r.Bottom - 1);
        gdi::LineTo(canvas, r.Left, r.Top);
        gdi::LineTo(canvas, r.Right - 1, r.Top);
        canvas.PenColor = bottomRight;
        gdi::LineTo(canvas, r.Right - 1, r.Bottom - 1);
        gdi::LineTo(canvas, r.Left, r.Bottom - 1);
    }
    // The mark is raised one pixel, or two in the sunken style. It is drawn as two-pixel-wide
    // strokes: a short one down from Top + 7, then a long one rising right to Top + 3.
    if (state_ == cbChecked) {
        if (style_ == bwsSunken)
            r = OffsetRect(r, 0, -1);
        canvas.PenColor = checkColor_;
        r.Top -= 1;
        r.Bottom -= 1;
        gdi::Line(canvas, r.Left + 2, r.Top + 7, r.Left + 2, r.Bottom - 1);
        gdi::Line(canvas, r.Left + 3, r.Top + 6, r.Left + 3, r.Bottom - 2);
        gdi::Line(canvas, r.Left + 2, r.Bottom - 1, r.Right - 2, r.Top + 3);
        gdi::Line(canvas, r.Left + 3, r.Bottom - 1, r.Right - 1, r.Top + 3);
    } else if (state_ == cbGrayed) {
        // Grayed is a square inset two pixels at top-left and one at bottom-right, filled with
        // checkColor_ and outlined in topLeft. While pressed it is framed in Color first.
        r = {r.Left + 2, r.Top + 2, r.Right - 1, r.Bottom - 1};
        if (pressed_)
            gdi::FrameRect(canvas, r, Color());
        canvas.BrushColor = checkColor_;
        canvas.PenColor = topLeft;
        gdi::Rectangle(canvas, r);
    }
}

void TsCheckBox::DrawCaption(TCanvas &canvas) const {
    // Without a painter the caption is neither measured nor drawn.
    if (canvas.Painter == nullptr)
        return;
    // The caption column starts at 19 beside a left box, or at 1 with the box on the right. Either
    // way it is the width less 21.
    const int x = alignment_ == taRightJustify ? 1 : 19;
    const QFontMetrics fm(canvas.Font);
    QRect r = fm.boundingRect(QRect(x, 1, std::max(1, width() - 21), std::max(1, height() - 2)),
                              CaptionFlags() & ~(Qt::AlignRight | Qt::AlignHCenter), caption_);
    // Left and right are reset to the full column, so only the measured height is kept, for
    // vertical alignment. Example: height 20, text bottom 14, vaCenter: bottom becomes 15 and the
    // shift is (20 - 15) / 2 = 2.
    r.setLeft(x);
    r.setRight(x + width() - 21 - 1);
    const int bottom = r.bottom() + 1;
    if (verticalAlignment_ == vaBottom)
        r.translate(0, height() - bottom);
    else if (verticalAlignment_ == vaCenter)
        r.translate(0, (height() - bottom) / 2);
    // Button-like captions shift one pixel right and down while pressed, as the box outline does.
    if (pressed_ && buttonLike_)
        r.translate(1, 1);
    QPainter &p = *canvas.Painter;
    p.save();
    p.setFont(canvas.Font);
    p.setPen(ColorToQColor(isEnabled() ? canvas.FontColor : platform::clGrayText));
    // Without word wrap, a caption too wide for the column is cut with an ellipsis. The focus
    // frame is then measured around the text actually shown.
    const QString shown = wordWrap_ ? caption_ : fm.elidedText(caption_, Qt::ElideRight, r.width(), Qt::TextShowMnemonic);
    p.drawText(r, CaptionFlags(), shown);
    p.restore();
    if (focused_ && focusFrame_) {
        QRect t = fm.boundingRect(r, CaptionFlags(), shown);
        TRect f = TRect::FromQRect(t);
        f = InflateRect(f, 1, 0);
        // Framed in button face first, then the focus rectangle, widened by one pixel on each
        // side.
        gdi::FrameRect(canvas, f, platform::clBtnFace);
        gdi::DrawFocusRect(canvas, f);
    }
}

void TsCheckBox::paintEvent(QPaintEvent *) {
    // The paint order is background, box, caption, so the later layers lie over the fill.
    Guarded([this] {
        QPainter p(this);
        TCanvas canvas;
        canvas.Painter = &p;
        canvas.Font = font();
        canvas.FontColor = platform::clWindowText;
        PaintBackground(canvas, {0, 0, width(), height()});
        DrawBox(canvas, BoxRect());
        DrawCaption(canvas);
    });
}

void TsCheckBox::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A left press only takes focus and shows the pressed look; the toggle waits for the release.
    setFocus(Qt::MouseFocusReason);
    pressed_ = true;
    update();
}

void TsCheckBox::mouseMoveEvent(QMouseEvent *event) {
    // While the button is held, dragging out clears the pressed look and dragging back restores
    // it. The test counts x == width() and y == height() as inside.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint p = event->position().toPoint();
    const bool inside = p.x() >= 0 && p.x() <= width() && p.y() >= 0 && p.y() <= height();
    if (inside != pressed_) {
        pressed_ = inside;
        update();
    }
}

void TsCheckBox::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    // The release toggles only inside rect(); a drag that ends outside just clears the pressed
    // look.
    if (rect().contains(event->position().toPoint()))
        Toggle();
    update();
}

void TsCheckBox::keyPressEvent(QKeyEvent *event) {
    // Auto-repeat is ignored, so holding Space toggles once, on release.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && !pressed_) {
        pressed_ = true;
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TsCheckBox::keyReleaseEvent(QKeyEvent *event) {
    // The Space release toggles only while pressed_ is still set.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && pressed_) {
        pressed_ = false;
        Toggle();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool TsCheckBox::event(QEvent *event) {
    // The mnemonic toggles only while the box is enabled. Returning true stops further handling of
    // the shortcut.
    if (event->type() == QEvent::Shortcut && static_cast<QShortcutEvent *>(event)->shortcutId() == shortcutId_ &&
        isEnabled()) {
        Toggle();
        return true;
    }
    // Font and enabled changes refit the size before the base class handles the event.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        AdjustBounds();
    return TsTransControl::event(event);
}

void TsCheckBox::focusInEvent(QFocusEvent *event) {
    // focused_ decides whether DrawCaption draws the focus frame, which it does only when
    // focusFrame_ is also on.
    focused_ = true;
    update();
    TsTransControl::focusInEvent(event);
}

void TsCheckBox::focusOutEvent(QFocusEvent *event) {
    focused_ = false;
    update();
    TsTransControl::focusOutEvent(event);
}

}  // namespace ui
