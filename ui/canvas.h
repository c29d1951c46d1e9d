#pragma once

// The drawing state the painter works with, as the class library's canvas held it: a font with its
// colour, a brush colour (clNone: clear brush), a pen colour and the device resolution.

#include "platform/color.h"
#include "ui/text_metrics.h"

#include <QFont>
#include <QPoint>

class QPainter;

namespace ui {

using platform::TColor;

struct TCanvas {
    // Where drawing goes; none: the canvas only measures and hit-tests.
    QPainter *Painter = nullptr;
    QFont Font;
    TColor FontColor = platform::clBlack;
    TColor BrushColor = platform::clNone;
    TColor PenColor = platform::clBlack;
    // Where the next LineTo starts (ui/gdi.h).
    QPoint PenPos;
    // Logical resolution pictures are scaled for (96 on a normal screen).
    int PixelsPerInch = 96;
    const TextMetrics *Metrics = &DefaultTextMetrics();
};

}  // namespace ui
