#pragma once

// An image list: pictures of one size addressed by index, drawn with their transparency.

#include <QPixmap>

#include <vector>

class QPainter;

namespace ui {

class TImageList {
public:
    TImageList(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Count() const { return static_cast<int>(images_.size()); }

    // Drops every picture and takes a new size for the ones added next.
    void Clear() { images_.clear(); }
    void SetSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // Appends a picture (scaled to the list's size when it differs) and returns its index.
    int Add(const QPixmap &image);
    const QPixmap &Image(int index) const { return images_.at(static_cast<std::size_t>(index)); }

    // Draws picture Index with its top-left corner at (X, Y); an index outside the list draws nothing.
    void Draw(QPainter &painter, int x, int y, int index) const;
    // Draws picture Index stretched into the given box (printing at a resolution factor).
    void StretchDraw(QPainter &painter, const QRect &box, int index) const;

private:
    int width_;
    int height_;
    std::vector<QPixmap> images_;
};

}  // namespace ui
