#pragma once

// Named pictures for IMG and BODY BACKGROUND, and pictures fetched by address. Only what the
// painter needs: find by name or address, empty or not, size, frames, draw.

#include <QImage>
#include <QPoint>
#include <QString>

#include <map>
#include <memory>

class QPainter;

namespace ui {

// One picture; an animated one shows its current frame at that frame's offset.
class THTMLPicture {
public:
    THTMLPicture() = default;
    explicit THTMLPicture(QImage image) : frame_(std::move(image)) {}

    bool Empty() const { return frame_.isNull(); }
    int Width() const { return frame_.width(); }
    int Height() const { return frame_.height(); }
    int FrameCount() const { return frameCount_; }


    void Draw(QPainter &painter, int x, int y) const;
    void StretchDraw(QPainter &painter, const QRect &box) const;

private:
    QImage frame_;
    int frameCount_ = 1;
    QPoint frameOffset_;
};

// Pictures by name.
class THTMLPictureContainer {
public:
    // Adds or replaces the picture Name.
    void Add(const QString &name, QImage image);
    // The picture Name (names compare without case); none when absent.
    THTMLPicture *FindPicture(const QString &name);

private:
    std::map<QString, std::unique_ptr<THTMLPicture>> pictures_;
};

// Pictures by address ("://"): finding an address that is missing adds an entry and starts loading
// it. Nothing in the program passes one; painting never fetches on its own.
class THTMLPictureCache {
public:
    virtual ~THTMLPictureCache() = default;
    virtual THTMLPicture *FindOrAdd(const QString &address) = 0;
};

}  // namespace ui
