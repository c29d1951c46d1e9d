#pragma once

// Rebuilding an image list at another icon size, never by stretching small icons up.

class QWidget;

namespace ui {

class TImageList;

// Redraws every icon of List at Size x Size; List changes only when no icon is smaller than Size.
void RebuildImageList(TImageList &list, int size);
// Fits List (a control's system image list) to the screen resolution of Control: in effect it
// only ever shrinks. Nothing when Control is none.
void ScaleSystemImageList(TImageList &list, const QWidget *control);
// RebuildImageList with Size limited by the first icon's height.
void RescaleImageList(TImageList &list, int size);

}  // namespace ui
