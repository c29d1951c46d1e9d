/*
 * Keeps pictures at one fixed size, scaling any that differ when added, and draws them by index
 * either at a point or stretched into a box.
 */
#include "ui/image_list.h"

#include <QPainter>

namespace ui {

TImageList::TImageList(int width, int height) : width_(width), height_(height) {}

int TImageList::Add(const QPixmap &image) {
    // A picture of the list's size is stored as it is; any other is scaled without keeping its
    // aspect, so a 32x16 picture in a 16x16 list becomes 16x16.
    if (image.width() == width_ && image.height() == height_)
        images_.push_back(image);
    else
        images_.push_back(image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return Count() - 1;
}

void TImageList::Draw(QPainter &painter, int x, int y, int index) const {
    if (index >= 0 && index < Count())
        painter.drawPixmap(x, y, images_[static_cast<std::size_t>(index)]);
}

void TImageList::StretchDraw(QPainter &painter, const QRect &box, int index) const {
    if (index >= 0 && index < Count())
        painter.drawPixmap(box, images_[static_cast<std::size_t>(index)]);
}

}  // namespace ui
