#pragma once

// The class library's font sizes on QFont: Height is in pixels (negative: character height without
// internal leading, which is what a pixel size is), Size in points at the 96 dpi the layouts were
// made for. DPI scaling beyond that is the caller's, on logical DPI only.

#include <QFont>

namespace ui {

// Font.Height := height; both signs are taken as that many pixels.
void SetFontHeight(QFont &font, int height);
// Font.Height as the class library reports it (negative pixel size).
int FontHeight(const QFont &font);

// Font.Size := points, i.e. pixel size MulDiv(points, 96, 72).
void SetFontSize(QFont &font, int points);
// Font.Size: the point size at 96 dpi.
int FontSize(const QFont &font);

}  // namespace ui
