#pragma once

#include <QAbstractScrollArea>
#include <QImage>

namespace explorer {

// The page and picture viewer of the preview panes: the picture centred, fitted to the view with
// a margin (never enlarged), zoomed with the wheel, panned with the left button, turned and
// flipped on screen only. Shrunk pictures are resampled with Lanczos-3.
class ImageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);

    // Shows the picture at scale 1 (callers fit it afterwards).
    void SetPicture(QImage picture);
    // Loads a picture file; false (the view keeps what it shows) when it cannot be read.
    bool LoadPicture(const QString &fileName);
    // No picture, at scale 1: nothing of a zoom stays for the next picture.
    void Clear();
    const QImage &Picture() const { return picture_; }
    bool IsEmpty() const { return picture_.isNull(); }

    double Scale() const { return scale_; }
    void SetScale(double scale);
    // Scale to fit the view with a 20-pixel margin, within 0.1 .. 1.0.
    void FitToView();
    // One wheel step: the zoom level (-100 .. 100) moves by one, scale = 10^(level / 100).
    void ZoomStep(bool in);

    // On screen only: the file on disk is never touched. A turned picture is fitted afresh.
    void Rotate90();
    void FlipVertical();

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QSize scaledSize() const;
    void pictureChanged();
    void updateScrollBars();

    QImage picture_;
    QImage shrunk_;  // the picture resampled at the current scale, made when painted below scale 1
    // The area without scroll bars at the last fit: a viewport resize by a scroll bar that a zoom
    // showed must not refit (it undid every zoom step and 1:1 at once).
    QSize fittedArea_;
    double scale_ = 1.0;
    bool panning_ = false;
    QPoint lastPan_;
};

}  // namespace explorer
