#pragma once

// The animated busy cursor the explorer shows while it works. The four animated cursors are drawn
// here (the original program's cursor files are not ours): spinners of 32 x 32 pixels with 12, 12,
// 8 and 12 frames, registered once per process as the screen cursors -4997 to -4994.

#include <QCursor>
#include <QList>

namespace ui {

constexpr int crCursorAjax01 = -4997;
constexpr int crCursorAjax02 = -4996;
constexpr int crCursorAjax03 = -4995;
constexpr int crCursorAjax04 = -4994;

// The screen cursor becomes the animated cursor -4995 (not stacked: a second call changes nothing).
void ShowBusyCursor();
// The screen cursor becomes the default cursor again.
void ShowNormalCursor();
bool BusyCursorShown();

// Registers the four animated cursors once; later calls do nothing.
void RegisterAnimatedCursors();
// The frames of a registered animated cursor (empty for other indexes).
QList<QCursor> AnimatedCursorFrames(int index);
// Milliseconds each frame is shown.
constexpr int kAnimatedCursorFrameMs = 80;

}  // namespace ui
