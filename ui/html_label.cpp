/*
 * Implements the mini-HTML label widget. Painting, hit testing and measuring each compute the text
 * rectangle inside bevels and border, then pass the joined text to DrawHtml with options that
 * differ only in mode. Mouse moves hit-test to track the hover link and the hand cursor; a press
 * hit-tests again and hands the href to OnAnchorClick or follows it. Auto sizing resizes the
 * widget to the laid-out text plus 6 pixels.
 */
#include "ui/html_label.h"

#include "ui/color.h"
#include "ui/handler_guard.h"
#include "ui/menus/menu_painter.h"
#include "ui/shell_services.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

// Mouse tracking delivers move events without a pressed button, which the hover feedback needs.
TSBHTM::TSBHTM(QWidget *parent) : QWidget(parent) { setMouseTracking(true); }

void TSBHTM::SetAutoSizing(bool value) {
    autoSizing_ = value;
    // Shrinking the growing side to 6 lets the next paint size it to the text; alNone and alClient
    // keep their size.
    if (value) {
        if (align_ == alLeft || align_ == alRight)
            resize(6, height());
        else if (align_ == alTop || align_ == alBottom)
            resize(width(), 6);
    }
    update();
}

void TSBHTM::SetAutoSizeType(TAutoSizeType type) {
    autoSizeType_ = type;
    // Reapplies auto sizing so the new type takes effect at once.
    SetAutoSizing(autoSizing_);
}

void TSBHTM::SetBorderWidth(int width) {
    borderWidth_ = width;
    update();
}

void TSBHTM::SetColor(platform::TColor color) {
    color_ = color;
    update();
}

void TSBHTM::SetFontColor(platform::TColor color) {
    fontColor_ = color;
    update();
}

void TSBHTM::SetHTMLText(const QStringList &lines) {
    QStringList cleaned;
    for (QString line : lines) {
        line.remove(u'\r');
        line.remove(u'\n');
        cleaned << line;
    }
    // Callers set the same text on every timer tick: only a new text is painted again.
    if (cleaned == lines_)
        return;
    lines_ = std::move(cleaned);
    update();
}

THtmlOptions TSBHTM::Options() const {
    THtmlOptions options;
    // The same options serve every mode; callers then switch on measuring, hot-spot checking or
    // hit coordinates.
    options.URLColor = platform::clBlue;
    options.ShadowColor = platform::clGray;
    options.ShadowOffset = 2;
    options.HoverColor = platform::clNone;
    options.HoverFontColor = platform::clNone;
    options.WordWrap = true;
    options.HoverUnderlineOnly = false;
    return options;
}

// Width grows only when auto sizing is on, the alignment leaves width free and the type asks for
// it.
bool TSBHTM::GrowsHorizontally() const {
    return autoSizing_ && (align_ == alNone || align_ == alLeft || align_ == alRight) &&
           (autoSizeType_ == asHorizontal || autoSizeType_ == asBoth);
}

bool TSBHTM::GrowsVertically() const {
    return autoSizing_ && (align_ == alNone || align_ == alTop || align_ == alBottom) &&
           (autoSizeType_ == asVertical || autoSizeType_ == asBoth);
}

TRect TSBHTM::TextRect(TCanvas &canvas) {
    TRect r{0, 0, width(), height()};
    // A lowered bevel uses the two colours of a raised one the other way round.
    const auto bevel = [&](TBevelCut cut) {
        const bool lowered = cut == bvLowered;
        DrawFrame3D(canvas, r, lowered ? platform::clBtnShadow : platform::clBtnHighlight, bevelWidth_,
                    lowered ? platform::clBtnHighlight : platform::clBtnShadow);
    };
    if (bevelOuter_ != bvNone)
        bevel(bevelOuter_);
    // The border is a frame in the background colour, drawn between outer and inner bevel.
    DrawFrame3D(canvas, r, color_, borderWidth_, color_);
    if (bevelInner_ != bvNone)
        bevel(bevelInner_);
    if (bevelOuter_ != bvNone || bevelInner_ != bvNone)
        r = InflateRect(r, -bevelWidth_, -bevelWidth_);
    // 65535 more pixels leave the layout practically open in the growing direction, so DrawHtml
    // reports the full extent instead of wrapping or cutting there.
    if (GrowsHorizontally())
        r.Right += 65535;
    if (GrowsVertically())
        r.Bottom += 65535;
    return r;
}

QSize TSBHTM::TextExtent() {
    TCanvas canvas;
    canvas.Font = font();
    const TRect r = TextRect(canvas);
    THtmlOptions options = Options();
    // Measuring lays out every line without drawing and does not stop at the rectangle's bottom.
    options.MeasureOnly = true;
    THtmlResult result;
    DrawHtml(canvas, GetHtmlText(), r.ToQRect(), options, result);
    return {result.XSize, result.YSize};
}

void TSBHTM::UpdateAutoSize() {
    if (!GrowsHorizontally() && !GrowsVertically())
        return;
    const QSize result = TextExtent();
    QSize size = this->size();
    if (GrowsVertically())
        size.setHeight(result.height() + 6);
    if (GrowsHorizontally())
        size.setWidth(result.width() + 6);
    if (size != this->size())
        resize(size);
}

void TSBHTM::paintEvent(QPaintEvent *) {
    Guarded([this] {
        QPainter p(this);
        TCanvas canvas;
        canvas.Painter = &p;
        canvas.Font = font();
        canvas.FontColor = fontColor_;
        gdi::FillRect(canvas, {0, 0, width(), height()}, color_);
        const TRect r = TextRect(canvas);
        canvas.BrushColor = color_;
        THtmlOptions options = Options();
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        options.HitX = cursor.x();
        options.HitY = cursor.y();
        options.HoverLink = hoverLink_;
        THtmlResult result;
        DrawHtml(canvas, GetHtmlText(), r.ToQRect(), options, result);
        // Painting ends before resize, which schedules another paint; that paint finds the size
        // unchanged and stops.
        p.end();
        QSize size = this->size();
        if (GrowsVertically())
            size.setHeight(result.YSize + 6);
        if (GrowsHorizontally())
            size.setWidth(result.XSize + 6);
        if (size != this->size())
            resize(size);
    });
}

QString TSBHTM::HitTest(QPoint point, QRect *hoverRect) {
    TCanvas canvas;
    canvas.Font = font();
    const TRect r = TextRect(canvas);
    THtmlOptions options = Options();
    // Hot-spot mode lays out without drawing, and DrawHtml then returns whether the point lies on
    // an anchor's text.
    options.CheckHotSpot = true;
    options.HitX = point.x();
    options.HitY = point.y();
    THtmlResult result;
    if (hoverRect != nullptr)
        *hoverRect = QRect(-1, -1, 0, 0);
    if (DrawHtml(canvas, GetHtmlText(), r.ToQRect(), options, result)) {
        hoverLink_ = result.MouseLink;
        if (hoverRect != nullptr)
            *hoverRect = result.HoverRect;
        return result.AnchorVal;
    }
    hoverLink_ = -1;
    return {};
}

void TSBHTM::mouseMoveEvent(QMouseEvent *event) {
    Guarded([&] {
        const int before = hoverLink_;
        const QString href = HitTest(event->position().toPoint());
        if (!href.isEmpty()) {
            setCursor(Qt::PointingHandCursor);
            lastHref_ = href;
        } else if (cursor().shape() == Qt::PointingHandCursor) {
            unsetCursor();
        }
        // Repaints only when the hovered anchor changed, not on every move.
        if (before != hoverLink_)
            update();
    });
}

void TSBHTM::leaveEvent(QEvent *) {
    hoverLink_ = -1;
    update();
}

void TSBHTM::mousePressEvent(QMouseEvent *event) {
    Guarded([&] {
        const QString href = HitTest(event->position().toPoint());
        // A set handler receives every href, including ones that would not be followed.
        if (!href.isEmpty() && OnAnchorClick) {
            OnAnchorClick(href);
            return;
        }
        // Without a handler, only hrefs containing "://" or "mailto:" are followed.
        if (href.isEmpty() || (!href.contains(QLatin1String("://")) && !href.contains(QLatin1String("mailto:"))))
            return;
        FollowLink(href);
    });
}

void TSBHTM::FollowLink(const QString &href) {
    const QString lower = href.toLower();
    for (const QLatin1String word : {QLatin1String("SHOpenFolderAndSelectItems"), QLatin1String("fileselect")}) {
        if (!lower.contains(QString(word).toLower()))
            continue;
        QString path = href;
        const qsizetype at = path.indexOf(word + QLatin1String("://"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            path.remove(at, word.size() + 3);
        Shell().ShowInExplorer(path);
        if (OnLinkClick)
            OnLinkClick();
        return;
    }
    QString target = href;
    const qsizetype at = target.indexOf(QLatin1String("file://"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        target.remove(at, 7);
    Shell().ShellOpen(QStringLiteral("open"), u'"' + target + u'"', true);
    if (OnLinkClick)
        OnLinkClick();
}

}  // namespace ui
