#pragma once

#include "platform/color.h"
#include "ui/canvas.h"

#include <QRect>

namespace ui {

// Fills Rect with Steps bands (0 taken as 1) running from FromColor to ToColor, left to right
// (Horizontal) or top to bottom. Band colours and offsets round half to even.
void GradientRect(TCanvas &canvas, platform::TColor fromColor, platform::TColor toColor, int steps,
                  const QRect &rect, bool horizontal);

}  // namespace ui
