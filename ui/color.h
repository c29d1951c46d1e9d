#pragma once

// TColor onto the screen: plain colours are 0x00BBGGRR, system colours take the running palette.

#include "platform/color.h"

#include <QColor>

namespace ui {

using platform::TColor;

// The plain 0x00BBGGRR value of a colour; system colours are resolved through the palette.
// clNone stays clNone.
TColor ColorToRGB(TColor color);

// The one conversion from TColor to QColor; clNone gives a transparent colour.
QColor ColorToQColor(TColor color);

}  // namespace ui
