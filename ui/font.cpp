/*
 * Converts between the class library's Height and Size values and QFont, always storing a pixel
 * size.
 */
#include "ui/font.h"

#include "platform/numeric.h"

#include <cstdlib>

namespace ui {

void SetFontHeight(QFont &font, int height) {
    // A height of 0 leaves the font unchanged.
    if (height != 0)
        font.setPixelSize(std::abs(height));
}

int FontHeight(const QFont &font) {
    if (font.pixelSize() > 0)
        return -font.pixelSize();
    // Point fonts are converted at 96 dpi, so 9 points give -12.
    return -platform::RoundToInt(font.pointSizeF() * 96.0 / 72.0);
}

void SetFontSize(QFont &font, int points) {
    // For example, 9 points give 12 pixels. A result of 0 or less leaves the font unchanged.
    const int pixels = platform::MulDiv(points, 96, 72);
    if (pixels > 0)
        font.setPixelSize(pixels);
}

int FontSize(const QFont &font) {
    if (font.pixelSize() > 0)
        return platform::MulDiv(font.pixelSize(), 72, 96);
    return platform::RoundToInt(font.pointSizeF());
}

}  // namespace ui
