/*
 * Rebuilds image lists at a new icon size. Scaled copies are collected first, and the list is
 * replaced only after every icon has been checked.
 */
#include "ui/tree/image_list_scaling.h"

#include "ui/image_list.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

void RebuildImageList(TImageList &list, int size) {
    std::vector<QPixmap> icons;
    for (int i = 0; i < list.Count(); ++i) {
        const QPixmap &icon = list.Image(i);
        // One icon that is too small ends the call before Clear, so the list is left untouched.
        if (icon.width() < size || icon.height() < size)
            return;
        icons.push_back(icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    list.Clear();
    list.SetSize(size, size);
    for (const QPixmap &icon : icons)
        list.Add(icon);
}

void ScaleSystemImageList(TImageList &list, const QWidget *control) {
    if (!control)
        return;
    const int dpi = control->logicalDpiY();
    // Example: 120 dpi gives 125 percent, so 16 becomes 20; RebuildImageList then refuses 16-pixel
    // icons. At 72 dpi it gives 75 percent, so 16 becomes 12 and the icons are shrunk.
    const int percent = dpi == 96 ? 100 : static_cast<int>(std::floor(dpi / 96.0 * 100));
    const int width = list.Width() * percent / 100;
    if (width != list.Width())
        RebuildImageList(list, width);
}

void RescaleImageList(TImageList &list, int size) {
    // The size is capped at the first icon's height, so the rebuild does not fail because of that
    // icon.
    if (list.Count() > 0)
        size = std::min(size, list.Image(0).height());
    RebuildImageList(list, size);
}

}  // namespace ui
