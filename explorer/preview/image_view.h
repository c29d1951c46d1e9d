#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <vector>

class QPainter;

namespace explorer {

// A mark over the picture (a find hit, a selected word): a rectangle in the pixels of the picture
// as it was set, which turns and flips with it. Drawn over the picture, never into it.
struct TOverlayRect {
    QRectF rect;
    QColor colour;
};

// The page and picture viewer of the preview panes: the picture centred, fitted to the view with
// a margin (never enlarged), zoomed with the wheel, panned with the left button, turned and
// flipped on screen only. Shrunk pictures are resampled with Lanczos-3. It takes the focus on a
// click or Tab and shows it with a frame.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    // Shows the picture at scale 1 (callers fit it afterwards); a sharper copy of the last one goes.
    void SetPicture(QImage picture);
    // A sharper render of the shown picture (same content, more pixels), drawn instead of it while
    // the view is enlarged. Turned and flipped as the picture is.
    void SetSharpPicture(QImage sharp);
    // How many of the sharp picture's pixels stand for one of the picture's (1 without one).
    double SharpFactor() const;
    // A picture file's image; null when it cannot be read.
    static QImage ReadPicture(const QString &fileName);
    // Loads a picture file; false (the view keeps what it shows) when it cannot be read.
    bool LoadPicture(const QString &fileName);
    // No picture, at scale 1: nothing of a zoom stays for the next picture.
    void Clear();
    const QImage &Picture() const { return picture_; }
    bool IsEmpty() const { return picture_.isNull(); }

    double Scale() const { return scale_; }
    void SetScale(double scale);
    // Scale to fit the view with a 20-pixel margin, within 0.1 .. 1.0: by one side (the picture
    // fills the view's width or height and scrolls in the other) or, for the whole page, both.
    void FitToView();
    void SetWholePage(bool whole);
    bool WholePage() const { return wholePage_; }
    // One wheel step: the zoom level (-100 .. 100) moves by one, scale = 10^(level / 100).
    void ZoomStep(bool in);
    // The next usual zoom stop (25 %, 50 %, 100 %, 200 % ...) above or below the scale shown.
    void ZoomStop(bool in);

    // The marks drawn over the picture.
    void SetOverlays(std::vector<TOverlayRect> overlays);
    const std::vector<TOverlayRect> &Overlays() const { return overlays_; }
    // The point of the picture as it was set (before turns and flips) under a point of the viewport.
    QPointF PicturePoint(QPointF viewportPoint) const;
    // The viewport's rectangle of a rectangle of the picture as it was set.
    QRectF ViewportRect(const QRectF &pictureRect) const;
    // The picture's size as it was set.
    QSize SetSize() const { return setSize_; }

    // What the page's text makes of the mouse (points of the picture as it was set). A press on
    // text starts a selection (SelectTo follows the drag) instead of a pan; a double click on a
    // word is taken by DoubleClickAt (true) before it opens the file; a click without a drag goes
    // to ClickAt; the pointer over a link is a hand, and Hover hears every move.
    std::function<bool(QPointF)> IsTextAt;
    std::function<void(QPointF from, QPointF to)> SelectTo;
    std::function<bool(QPointF)> DoubleClickAt;
    std::function<void(QPointF)> ClickAt;
    std::function<bool(QPointF)> IsLinkAt;
    std::function<void(QPointF)> Hover;

    // On screen only: the file on disk is never touched. A turned picture is fitted afresh.
    void Rotate90();
    void FlipVertical();

signals:
    void doubleClicked();
    // The scale changed (zoom, fit, a new picture).
    void scaleChanged(double scale);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QSize scaledSize() const;
    // Where the picture's top-left corner is drawn in the viewport.
    QPoint pictureOrigin() const;
    void paintPicture(QPainter &painter);
    void paintFocusFrame(QPainter &painter);
    static constexpr int kFocusFrame = 2;
    void pictureChanged();
    void updateScrollBars();

    // The picture as it was set to the viewport.
    QTransform pictureToViewport() const;
    void paintOverlays(QPainter &painter);

    QImage picture_;
    QSize setSize_;
    std::vector<TOverlayRect> overlays_;
    bool selecting_ = false;
    bool dragged_ = false;
    QPointF pressPoint_;
    QImage sharp_;  // a render of picture_ at a higher resolution, turned and flipped alike
    QImage shrunk_;  // the picture resampled at the current scale, made when painted below scale 1
    // The area without scroll bars at the last fit: a viewport resize by a scroll bar that a zoom
    // showed must not refit (it undid every zoom step and 1:1 at once).
    QSize fittedArea_;
    double scale_ = 1.0;
    bool wholePage_ = false;
    QTransform turned_;  // the turns and flips since the picture was set, in order
    bool panning_ = false;
    QPoint lastPan_;
};

}  // namespace explorer
