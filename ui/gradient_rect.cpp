/*
 * Paints a rectangle as a row of solid bands whose colour steps linearly, channel by channel, from
 * one colour towards another, across the width or down the height. Only a canvas with a painter
 * gets filled; without one, only the canvas brush and pen colours change.
 */
#include "ui/gradient_rect.h"

#include "platform/numeric.h"
#include "ui/color.h"

#include <QPainter>

#include <algorithm>

namespace ui {

void GradientRect(TCanvas &canvas, platform::TColor fromColor, platform::TColor toColor, int steps,
                  const QRect &rect, bool horizontal) {
    if (steps <= 0)
        steps = 1;
    const TColor from = ColorToRGB(fromColor);
    const TColor to = ColorToRGB(toColor);
    const int start = horizontal ? rect.left() : rect.top();
    const int farEdge = horizontal ? rect.left() + rect.width() : rect.top() + rect.height();
    // Band thickness as a fraction: 100 pixels in 3 steps gives 33.33, so bands start at the
    // rounded offsets 0, 33 and 67.
    const double band = static_cast<double>(horizontal ? rect.width() : rect.height()) / steps;
    // Band n gets a + n * (b - a) / steps, so the first band is exactly the start colour and the
    // last stops one step short of the end: 0 to 255 in 5 steps gives 0, 51, 102, 153 and 204.
    const auto channel = [steps](int a, int b, int n) {
        return static_cast<std::uint8_t>(platform::RoundToInt(a + static_cast<double>(n) * (b - a) / steps));
    };
    for (int n = 0; n < steps; ++n) {
        const TColor color =
            platform::RGB(channel(platform::GetRValue(from), platform::GetRValue(to), n),
                          channel(platform::GetGValue(from), platform::GetGValue(to), n),
                          channel(platform::GetBValue(from), platform::GetBValue(to), n));
        canvas.BrushColor = color;
        canvas.PenColor = color;
        // Offsets are plain ints: wide auto-sized labels exceed 16 bits.
        const int lo = start + platform::RoundToInt(n * band);
        // One pixel past the band's integer width covers gaps left by rounding the next start; the
        // far edge caps the last band.
        const int hi = std::min(lo + platform::SaturatingCast(band) + 1, farEdge);
        if (canvas.Painter == nullptr || hi <= lo)
            continue;
        const QRect part = horizontal ? QRect(lo, rect.top(), hi - lo, rect.height())
                                      : QRect(rect.left(), lo, rect.width(), hi - lo);
        canvas.Painter->fillRect(part, ColorToQColor(color));
    }
}

}  // namespace ui
