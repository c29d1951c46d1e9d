/*
 * Draws a picture's current frame either at its natural size, shifted by the frame offset, or
 * stretched into a box. The container keys pictures by upper-cased name, so lookups ignore case.
 */
#include "ui/html_picture.h"

#include <QPainter>

namespace ui {

void THTMLPicture::Draw(QPainter &painter, int x, int y) const {
    painter.drawImage(QPoint(x, y) + frameOffset_, frame_);
}

void THTMLPicture::StretchDraw(QPainter &painter, const QRect &box) const { painter.drawImage(box, frame_); }

void THTMLPictureContainer::Add(const QString &name, QImage image) {
    pictures_[name.toUpper()] = std::make_unique<THTMLPicture>(std::move(image));
}

THTMLPicture *THTMLPictureContainer::FindPicture(const QString &name) {
    const auto found = pictures_.find(name.toUpper());
    return found == pictures_.end() ? nullptr : found->second.get();
}

}  // namespace ui
