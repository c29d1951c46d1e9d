/*
 * Shows one picture in a scroll area with zoom, fitting, rotation, flipping, overlays and mouse
 * handling. Rotations and flips are applied to picture_ and sharp_ and gathered in turned_.
 * pictureToViewport combines turned_ with scale_ and the origin, so overlays and the IsTextAt,
 * ClickAt and Hover callbacks all work in the coordinates of the picture as it was set. Every
 * change of picture or scale goes through pictureChanged, which drops the shrunk cache and resets
 * the scroll ranges.
 */
#include "explorer/preview/image_view.h"

#include "explorer/base/orvik_common.h"
#include "platform/qt/lanczos.h"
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
    setFocusPolicy(Qt::StrongFocus);
    // The pointer over a link turns to a hand without a button down.
    viewport()->setMouseTracking(true);
}

// Everything derived from the previous picture is reset. scaleChanged is emitted even when the
// scale was already 1, which SetScale would skip.
void ImageView::SetPicture(QImage picture)
{
    picture_ = std::move(picture);
    setSize_ = picture_.size();
    sharp_ = QImage();
    overlays_.clear();
    turned_.reset();
    scale_ = 1.0;
    pictureChanged();
    emit scaleChanged(scale_);
}

void ImageView::SetSharpPicture(QImage sharp)
{
    if (IsEmpty() || sharp.isNull()) return;
    // The sharp render comes in the picture's set orientation, so the turns made since are applied
    // to it as well.
    sharp_ = turned_.isIdentity() ? std::move(sharp) : sharp.transformed(turned_);
    viewport()->update();
}

double ImageView::SharpFactor() const
{
    // The ratio of the widths: a sharp render 2400 wide over a picture 1200 wide gives 2.
    return sharp_.isNull() || IsEmpty() ? 1.0 : static_cast<double>(sharp_.width()) / picture_.width();
}

QImage ImageView::ReadPicture(const QString &fileName)
{
    // Opened by its bytes: Qt's own file access would turn a name that is not UTF-8 into another.
    const int fd = ::open(platform::toStdString(fileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    QFile file;
    // If QFile cannot take the descriptor, it is closed here by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    // The reader applies the orientation stored in the image itself.
    reader.setAutoTransform(true);
    return reader.read();
}

bool ImageView::LoadPicture(const QString &fileName)
{
    QImage image = ReadPicture(fileName);
    if (image.isNull()) return false;
    SetPicture(std::move(image));
    return true;
}

// Like SetPicture with nothing, except that no scaleChanged is emitted.
void ImageView::Clear()
{
    picture_ = QImage();
    setSize_ = QSize();
    sharp_ = QImage();
    overlays_.clear();
    turned_.reset();
    scale_ = 1.0;
    pictureChanged();
}

void ImageView::SetScale(double scale)
{
    // The scale is held within 0.1..10. An unchanged scale returns before any repaint or signal.
    scale = std::clamp(scale, 0.1, 10.0);
    if (scale == scale_) return;
    scale_ = scale;
    pictureChanged();
    emit scaleChanged(scale_);
}

void ImageView::SetWholePage(bool whole)
{
    if (whole == wholePage_) return;
    wholePage_ = whole;
    FitToView();
}

void ImageView::FitToView()
{
    if (IsEmpty()) return;
    // Fitted against the area without scroll bars, less the bar the fitted picture itself needs.
    // Against the viewport as it is, a bar shown by one fit resized the view for the next, which
    // hid the bar again: the page flickered without end.
    const QSize whole = maximumViewportSize();
    fittedArea_ = whole;
    if (wholePage_) {
        SetScale(FitWholeImageToView(whole, picture_.size()));
        return;
    }
    double scale = FitImageToView(whole, picture_.size());
    QSize area = whole;
    // A scroll bar's room is taken off only on the axis where the first fit overflows, and the
    // picture is then fitted again against that smaller area.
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

void ImageView::SetOverlays(std::vector<TOverlayRect> overlays)
{
    overlays_ = std::move(overlays);
    viewport()->update();
}

QTransform ImageView::pictureToViewport() const
{
    const QPoint origin = pictureOrigin();
    return QImage::trueMatrix(turned_, setSize_.width(), setSize_.height()) * QTransform::fromScale(scale_, scale_) *
           QTransform::fromTranslate(origin.x(), origin.y());
}

QPointF ImageView::PicturePoint(QPointF viewportPoint) const { return pictureToViewport().inverted().map(viewportPoint); }

QRectF ImageView::ViewportRect(const QRectF &pictureRect) const { return pictureToViewport().mapRect(pictureRect); }

void ImageView::ZoomStop(bool in)
{
    static constexpr double kStops[] = {0.1, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 10.0};
    // A scale within half a percent of a stop counts as that stop.
    constexpr double kNear = 1.005;
    // If no stop qualifies, the last or first stop is used, so zooming in at 10 stays at 10. At
    // scale 1.003 zooming in skips 1.0, since 1.0 is not above 1.008, and lands on 1.25; zooming
    // out lands on 0.75.
    double next = in ? kStops[std::size(kStops) - 1] : kStops[0];
    for (const double stop : kStops) {
        if (in && stop > scale_ * kNear) {
            next = stop;
            break;
        }
        if (!in && stop * kNear < scale_) next = stop;
    }
    SetScale(next);
}

void ImageView::Rotate90()
{
    if (IsEmpty()) return;
    const QTransform turn = QTransform().rotate(90);
    // Width and height swap, so the picture is fitted again afterwards. The turn goes onto turned_
    // after the earlier ones, in the order they were made.
    picture_ = picture_.transformed(turn);
    if (!sharp_.isNull()) sharp_ = sharp_.transformed(turn);
    turned_ *= turn;
    pictureChanged();
    FitToView();
}

void ImageView::FlipVertical()
{
    if (IsEmpty()) return;
    // A flip keeps the size, so unlike Rotate90 it does not refit.
    picture_ = picture_.mirrored(false, true);
    if (!sharp_.isNull()) sharp_ = sharp_.mirrored(false, true);
    turned_ *= QTransform::fromScale(1, -1);
    pictureChanged();
}

QSize ImageView::scaledSize() const
{
    if (IsEmpty()) return {};
    // Each side is at least 1 pixel, however small the scale.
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
    // The range is 0 on an axis where the scaled picture fits the view.
    horizontalScrollBar()->setRange(0, std::max(0, shown.width() - view.width()));
    verticalScrollBar()->setRange(0, std::max(0, shown.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
}

void ImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (!IsEmpty()) {
        paintPicture(painter);
        paintOverlays(painter);
    }
    if (hasFocus()) paintFocusFrame(painter);
}

QPoint ImageView::pictureOrigin() const
{
    const QSize shown = scaledSize(), view = viewport()->size();
    // Centred while smaller than the view, scrolled otherwise.
    return QPoint(shown.width() < view.width() ? (view.width() - shown.width()) / 2 : -horizontalScrollBar()->value(),
                  shown.height() < view.height() ? (view.height() - shown.height()) / 2 : -verticalScrollBar()->value());
}

void ImageView::paintPicture(QPainter &painter)
{
    const QSize shown = scaledSize(), view = viewport()->size();
    const QPoint origin = pictureOrigin();
    if (scale_ < 1.0) {
        // The resample is made again only when the shown size differs from the cached one.
        if (shrunk_.size() != shown) shrunk_ = platform::LanczosResample(picture_, shown);
        painter.drawImage(origin, shrunk_);
        return;
    }
    // Enlarged: only the visible part of the source is scaled, from the sharp render when there is
    // one. Drawn about pixel for pixel, it is copied without smoothing, so glyph edges stay hard.
    const QImage &from = scale_ > 1.0 && !sharp_.isNull() ? sharp_ : picture_;
    // The factor from the source pixels to the viewport. At scale 2 with a 1000-wide picture and a
    // 2000-wide sharp render it is 1.0, so the pixels are copied as they are. Without the sharp
    // render it is 2.0, also unsmoothed. At 1.5 without one, it is smoothed.
    const double enlarge = scale_ * picture_.width() / from.width();
    const QRectF target = QRectF(origin, QSizeF(shown)).intersected(QRectF(QPointF(0, 0), view));
    // Only the part of the picture inside the viewport is drawn; its source rectangle is the same
    // area divided back by the factor.
    const QRectF source((target.left() - origin.x()) / enlarge, (target.top() - origin.y()) / enlarge,
                        target.width() / enlarge, target.height() / enlarge);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(enlarge - 1.0) > 0.02 && enlarge < 2.0);
    painter.drawImage(target, from, source);
}

void ImageView::paintOverlays(QPainter &painter)
{
    const QTransform toView = pictureToViewport();
    painter.setPen(Qt::NoPen);
    // Multiplied, so the text under a mark stays as dark as it is.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // The marks go through the same transform as the picture, so they follow turns, flips, zoom
    // and scrolling.
    for (const TOverlayRect &mark : overlays_) painter.fillRect(toView.mapRect(mark.rect), mark.colour);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ImageView::paintFocusFrame(QPainter &painter)
{
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrame));
    painter.setBrush(Qt::NoBrush);
    // The frame is inset by half its pen width so the whole stroke lies inside the viewport.
    painter.drawRect(QRectF(viewport()->rect()).adjusted(kFocusFrame / 2.0, kFocusFrame / 2.0, -kFocusFrame / 2.0,
                                                         -kFocusFrame / 2.0));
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
    // A wheel event with only horizontal movement is neither used nor accepted.
    if (event->angleDelta().y() == 0) return;
    ZoomStep(event->angleDelta().y() > 0);
    event->accept();
}

void ImageView::mousePressEvent(QMouseEvent *event)
{
    // A press with another button ends any pan or selection in progress.
    if (event->button() != Qt::LeftButton) {
        panning_ = selecting_ = false;
        return;
    }
    pressPoint_ = PicturePoint(event->position());
    dragged_ = false;
    // A press on text starts a selection, and anywhere else a pan. With IsTextAt unset, every
    // press pans.
    if (!IsEmpty() && IsTextAt && IsTextAt(pressPoint_)) {
        selecting_ = true;
        viewport()->setCursor(Qt::IBeamCursor);
        return;
    }
    panning_ = true;
    lastPan_ = event->position().toPoint();
    viewport()->setCursor(Qt::SizeAllCursor);
}

void ImageView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint now = event->position().toPoint();
    if (selecting_) {
        dragged_ = true;
        if (SelectTo) SelectTo(pressPoint_, PicturePoint(event->position()));
        return;
    }
    if (!panning_) {
        const QPointF at = PicturePoint(event->position());
        if (!IsEmpty() && IsLinkAt && IsLinkAt(at))
            viewport()->setCursor(Qt::PointingHandCursor);
        else
            viewport()->unsetCursor();
        if (!IsEmpty() && Hover) Hover(at);
        return;
    }
    const QPoint delta = now - lastPan_;
    // Any movement makes the release count as a drag rather than a click.
    if (!delta.isNull()) dragged_ = true;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    lastPan_ = now;
    viewport()->update();
}

void ImageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    // Only a press that started a pan or selection and never moved counts as a click, reported at
    // the release point.
    const bool click = (panning_ || selecting_) && !dragged_;
    panning_ = selecting_ = false;
    viewport()->unsetCursor();
    if (click && !IsEmpty() && ClickAt) ClickAt(PicturePoint(event->position()));
}

void ImageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // When DoubleClickAt handles the point, nothing more happens. Otherwise doubleClicked is
    // emitted, even with no picture.
    if (!IsEmpty() && DoubleClickAt && DoubleClickAt(PicturePoint(event->position()))) return;
    emit doubleClicked();
}

void ImageView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The repaint draws or removes the focus frame.
    viewport()->update();
}

void ImageView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace explorer
