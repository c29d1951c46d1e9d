#include "explorer/image_view.h"

#include "platform/qt/lanczos.h"
#include "explorer/orvik_common.h"
#include "platform/qt/qstr.h"

#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTransform>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace explorer {

ImageView::ImageView(QWidget *parent) : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

void ImageView::SetPicture(QImage picture)
{
    picture_ = std::move(picture);
    scale_ = 1.0;
    pictureChanged();
}

bool ImageView::LoadPicture(const QString &fileName)
{
    // Opened by its bytes: Qt's own file access would turn a name that is not UTF-8 into another.
    const int fd = ::open(platform::toStdString(fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) return false;
    SetPicture(std::move(image));
    return true;
}

void ImageView::Clear()
{
    picture_ = QImage();
    scale_ = 1.0;
    pictureChanged();
}

void ImageView::SetScale(double scale)
{
    scale = std::clamp(scale, 0.1, 10.0);
    if (scale == scale_) return;
    scale_ = scale;
    pictureChanged();
}

void ImageView::FitToView()
{
    if (IsEmpty()) return;
    // Fitted against the area without scroll bars, less the bar the fitted picture itself needs.
    // Against the viewport as it is, a bar shown by one fit resized the view for the next, which
    // hid the bar again: the page flickered without end.
    const QSize whole = maximumViewportSize();
    fittedArea_ = whole;
    double scale = FitImageToView(whole, picture_.size());
    QSize area = whole;
    if (picture_.height() * scale > whole.height()) area.rwidth() -= verticalScrollBar()->sizeHint().width();
    if (picture_.width() * scale > whole.width()) area.rheight() -= horizontalScrollBar()->sizeHint().height();
    if (area != whole) scale = FitImageToView(area, picture_.size());
    SetScale(scale);
}

void ImageView::ZoomStep(bool in)
{
    // The level follows the scale shown, so a fitted page zooms on from where it is.
    int level = static_cast<int>(std::nearbyint(100 * std::log10(scale_)));
    level = std::clamp(level + (in ? 1 : -1), -100, 100);
    SetScale(std::pow(10.0, level / 100.0));
}

void ImageView::Rotate90()
{
    if (IsEmpty()) return;
    picture_ = picture_.transformed(QTransform().rotate(90));
    pictureChanged();
    FitToView();
}

void ImageView::FlipVertical()
{
    if (IsEmpty()) return;
    picture_ = picture_.mirrored(false, true);
    pictureChanged();
}

QSize ImageView::scaledSize() const
{
    if (IsEmpty()) return {};
    return QSize(std::max(1, static_cast<int>(std::nearbyint(picture_.width() * scale_))),
                 std::max(1, static_cast<int>(std::nearbyint(picture_.height() * scale_))));
}

void ImageView::pictureChanged()
{
    shrunk_ = QImage();  // resampled when next painted, so a run of wheel steps costs one resample
    updateScrollBars();
    viewport()->update();
}

void ImageView::updateScrollBars()
{
    const QSize shown = scaledSize(), view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void ImageView::paintEvent(QPaintEvent *)
{
    if (IsEmpty()) return;
    QPainter painter(viewport());
    const QSize shown = scaledSize(), view = viewport()->size();
    // Centred while smaller than the view, scrolled otherwise.
    const int left = shown.width() < view.width() ? (view.width() - shown.width()) / 2 : -horizontalScrollBar()->value();
    const int top = shown.height() < view.height() ? (view.height() - shown.height()) / 2 : -verticalScrollBar()->value();
    if (scale_ < 1.0) {
        if (shrunk_.size() != shown) shrunk_ = platform::LanczosResample(picture_, shown);
        painter.drawImage(left, top, shrunk_);
        return;
    }
    // Enlarged: only the visible part of the source is scaled.
    const QRectF target = QRectF(left, top, shown.width(), shown.height()).intersected(QRectF(QPointF(0, 0), view));
    const QRectF source((target.left() - left) / scale_, (target.top() - top) / scale_, target.width() / scale_,
                        target.height() / scale_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 2.0);
    painter.drawImage(target, picture_, source);
}

void ImageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (IsEmpty()) return;
    // Only a change of the pane itself refits; a scroll bar coming or going leaves the zoom alone.
    if (maximumViewportSize() != fittedArea_) FitToView();
    updateScrollBars();
}

void ImageView::wheelEvent(QWheelEvent *event)
{
    if (event->angleDelta().y() == 0) return;
    ZoomStep(event->angleDelta().y() > 0);
    event->accept();
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        panning_ = false;
        return;
    }
    panning_ = true;
    lastPan_ = event->position().toPoint();
    viewport()->setCursor(Qt::SizeAllCursor);
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    if (!panning_) return;
    const QPoint now = event->position().toPoint();
    const QPoint delta = now - lastPan_;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    lastPan_ = now;
    viewport()->update();
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    panning_ = false;
    viewport()->unsetCursor();
}

void ImageView::mouseDoubleClickEvent(QMouseEvent *) { emit doubleClicked(); }

}  // namespace explorer
