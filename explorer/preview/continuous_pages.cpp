#include "explorer/preview/continuous_pages.h"

#include "explorer/base/fact_mark.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace explorer {

namespace {

// The zoom's steps for + and - and Ctrl+wheel.
constexpr double kZoomStep = 1.25;
constexpr double kMinScale = 0.1, kMaxScale = 8.0;
// The resolutions pages are asked at: a page's longest side at most this many pixels.
constexpr double kMaxSide = 8000;

}  // namespace

TContinuousPages::TContinuousPages(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ContinuousPages"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    QPalette back = viewport()->palette();
    back.setColor(QPalette::Window, Qt::darkGray);
    viewport()->setPalette(back);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TContinuousPages::SetDocument(int pages, QSize size72)
{
    pages_ = std::max(0, pages);
    size72_ = size72.isEmpty() ? QSize(595, 842) : size72;
    pictures_.clear();
    pictureDpi_.clear();
    waiting_ = waitingDpi_ = 0;
    current_ = 0;
    markPage_ = 0;
    layoutPages();
    verticalScrollBar()->setValue(0);
    follow();
}

double TContinuousPages::Scale() const
{
    if (zoom_ > 0) return zoom_;
    const int room = viewport()->width() - 2 * kGap;
    return std::clamp(room > 0 ? static_cast<double>(room) / size72_.width() : 1.0, kMinScale, kMaxScale);
}

int TContinuousPages::Dpi() const
{
    const double longest = std::max(size72_.width(), size72_.height());
    const double dpi = 72.0 * Scale() * devicePixelRatioF();
    return std::max(1, static_cast<int>(std::lround(std::min(dpi, 72.0 * kMaxSide / longest))));
}

QSize TContinuousPages::pageSize() const
{
    const double scale = Scale();
    return {std::max(1, static_cast<int>(std::lround(size72_.width() * scale))),
            std::max(1, static_cast<int>(std::lround(size72_.height() * scale)))};
}

int TContinuousPages::pitch() const { return pageSize().height() + kGap; }

QRect TContinuousPages::slotOf(int page) const
{
    const QSize size = pageSize();
    const int left = std::max(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    return {QPoint(left, kGap + (page - 1) * pitch() - verticalScrollBar()->value()), size};
}

void TContinuousPages::layoutPages()
{
    const QSize page = pageSize();
    const int total = pages_ == 0 ? 0 : pages_ * pitch() + kGap;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

std::pair<int, int> TContinuousPages::Wanted() const
{
    if (pages_ == 0) return {1, 0};
    const int top = verticalScrollBar()->value();
    const int first = std::clamp(top / pitch() + 1, 1, pages_);
    const int last = std::clamp((top + std::max(0, viewport()->height() - 1)) / pitch() + 1, 1, pages_);
    return {std::max(1, first - 1), std::min(pages_, last + 1)};
}

std::vector<int> TContinuousPages::Held() const
{
    std::vector<int> held;
    for (const auto &[page, picture] : pictures_) held.push_back(page);
    return held;
}

void TContinuousPages::follow()
{
    const std::pair<int, int> wanted = Wanted();
    const int first = wanted.first, last = wanted.second;
    // Pictures out of the range are freed at once: a long document never holds more than a few.
    std::erase_if(pictures_, [&](const auto &p) { return p.first < first || p.first > last; });
    std::erase_if(pictureDpi_, [&](const auto &p) { return !pictures_.count(p.first); });
    // One request at a time; the one on its way is awaited even when it left the range, since the
    // road answers it anyway and a newer one would replace it there.
    // Hidden, the view has no size yet to choose the pages and the resolution by.
    if (waiting_ == 0 && Ask && isVisible() && first <= last) {
        const int dpi = Dpi();
        // The pages in view before the one either side: from the middle outwards.
        const int middle = std::clamp((verticalScrollBar()->value() + viewport()->height() / 2) / pitch() + 1, first, last);
        for (int step = 0; step <= last - first && waiting_ == 0; ++step)
            for (const int page : {middle + step, middle - step})
                if (page >= first && page <= last && waiting_ == 0 &&
                    (!pictures_.count(page) || pictureDpi_[page] != dpi)) {
                    waiting_ = page;
                    waitingDpi_ = dpi;
                    Ask(page, dpi);
                }
    }
    // The page whose upper half holds the view's top: a page scrolled to is current; at the end
    // of the scroll, the page in the middle of the view, so that the last pages are reached.
    const QScrollBar &bar = *verticalScrollBar();
    const int at = bar.value() + (bar.value() >= bar.maximum() && bar.maximum() > 0 ? viewport()->height() / 2 : pitch() / 2);
    const int current = pages_ == 0 ? 0 : std::clamp(at / pitch() + 1, 1, pages_);
    if (current != current_) {
        current_ = current;
        emit currentPageChanged(current_);
    }
    viewport()->update();
}

void TContinuousPages::PictureArrived(int page, int dpi, const QImage &picture)
{
    if (page != waiting_ || dpi != waitingDpi_) return;
    waiting_ = waitingDpi_ = 0;
    const auto [first, last] = Wanted();
    if (page >= first && page <= last) {
        // A failed page stays blank, not asked again until it leaves the range and comes back.
        pictures_[page] = picture.isNull() ? QImage(1, 1, QImage::Format_RGB32) : picture;
        pictureDpi_[page] = dpi;
    }
    follow();
}

void TContinuousPages::ScrollToPage(int page)
{
    if (pages_ == 0) return;
    page = std::clamp(page, 1, pages_);
    verticalScrollBar()->setValue((page - 1) * pitch());
    follow();
}

void TContinuousPages::SetZoom(double zoom)
{
    // The page at the top stays there.
    const double at = pitch() > 0 ? static_cast<double>(verticalScrollBar()->value()) / pitch() : 0;
    zoom_ = zoom <= 0 ? 0 : std::clamp(zoom, kMinScale, kMaxScale);
    layoutPages();
    verticalScrollBar()->setValue(static_cast<int>(std::lround(at * pitch())));
    follow();
}

void TContinuousPages::SetMark(int page, QRectF place)
{
    markPage_ = page >= 1 && page <= pages_ ? page : 0;
    mark_ = place;
    viewport()->update();
}

std::optional<QRect> TContinuousPages::MarkRect() const
{
    if (markPage_ == 0) return std::nullopt;
    const QRect slot = slotOf(markPage_);
    return QRectF(slot.left() + mark_.left() * slot.width(), slot.top() + mark_.top() * slot.height(),
                  mark_.width() * slot.width(), mark_.height() * slot.height())
        .toAlignedRect();
}

void TContinuousPages::ShowMark()
{
    const std::optional<QRect> mark = MarkRect();
    if (!mark || viewport()->rect().contains(*mark)) return;
    const QPoint off = mark->center() - viewport()->rect().center();
    verticalScrollBar()->setValue(verticalScrollBar()->value() + off.y());
    if (mark->left() < 0 || mark->right() >= viewport()->width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + off.x());
    follow();
}

void TContinuousPages::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (pages_ == 0) return;
    const int top = verticalScrollBar()->value();
    const int first = std::clamp(top / pitch() + 1, 1, pages_);
    const int last = std::clamp((top + viewport()->height()) / pitch() + 1, 1, pages_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int page = first; page <= last; ++page) {
        const QRect slot = slotOf(page);
        const auto picture = pictures_.find(page);
        if (picture != pictures_.end() && picture->second.width() > 1)
            painter.drawImage(slot, picture->second);
        else
            painter.fillRect(slot, Qt::white);
    }
    if (const std::optional<QRect> mark = MarkRect()) {
        // Multiplied, as the single page's marks are, so the text under it stays as dark as it is.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(*mark, QColor(kFactMarkColour));
    }
}

void TContinuousPages::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    SetZoom(zoom_);
}

void TContinuousPages::scrollContentsBy(int, int) { follow(); }

void TContinuousPages::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    switch (event->key()) {
    case Qt::Key_PageDown: if (plain) { ScrollToPage(current_ + 1); return; } break;
    case Qt::Key_PageUp: if (plain) { ScrollToPage(current_ - 1); return; } break;
    case Qt::Key_Home: if (plain) { ScrollToPage(1); return; } break;
    case Qt::Key_End: if (plain) { ScrollToPage(pages_); return; } break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: SetZoom(Scale() * kZoomStep); return;
    case Qt::Key_Minus: SetZoom(Scale() / kZoomStep); return;
    case Qt::Key_0: SetZoom(0); return;
    default: break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TContinuousPages::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        SetZoom(event->angleDelta().y() > 0 ? Scale() * kZoomStep : Scale() / kZoomStep);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

}  // namespace explorer
