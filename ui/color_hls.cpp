/*
 * Converts between 0x00BBGGRR colours and HLS on the 0 to 240 scale with integer arithmetic. Each
 * division first adds half its divisor, so results round to the nearest value. ColorHLSToRGB
 * builds each channel from magic1 and magic2 through HueToRGB, sampling the hue a third of the
 * circle ahead for red and a third behind for blue.
 */
#include "ui/color_hls.h"

#include <algorithm>

namespace ui {
namespace {

constexpr int kRgbMax = 255;
constexpr int kUndefinedHue = kHlsMax * 2 / 3;

// A piecewise-linear channel level over the hue circle. It rises from n1 to n2 over the first
// sixth, stays at n2 up to half, then falls back to n1 by two thirds. The hue is wrapped once into
// range first.
int HueToRGB(int n1, int n2, int hue) {
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return n1 + ((n2 - n1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return n2;
    if (hue < kHlsMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return n1;
}

std::uint8_t Channel(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, kRgbMax)); }

}  // namespace

THls ColorRGBToHLS(platform::TColor rgb) {
    const int r = platform::GetRValue(rgb);
    const int g = platform::GetGValue(rgb);
    const int b = platform::GetBValue(rgb);
    const int cMax = std::max({r, g, b});
    const int cMin = std::min({r, g, b});
    THls out;
    // Example: white (255, 255, 255) gives (510 * 240 + 255) / 510 = 240. As a grey it takes the
    // undefined hue, with saturation 0.
    out.Lightness = ((cMax + cMin) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    if (cMax == cMin) {
        out.Hue = kUndefinedHue;
        return out;
    }
    const int diff = cMax - cMin;
    // Below mid lightness the difference is divided by the channel sum, above it by the sum's
    // complement, both rounded.
    if (out.Lightness <= kHlsMax / 2)
        out.Saturation = (diff * kHlsMax + (cMax + cMin) / 2) / (cMax + cMin);
    else
        out.Saturation = (diff * kHlsMax + (2 * kRgbMax - cMax - cMin) / 2) / (2 * kRgbMax - cMax - cMin);
    const int rDelta = ((cMax - r) * (kHlsMax / 6) + diff / 2) / diff;
    const int gDelta = ((cMax - g) * (kHlsMax / 6) + diff / 2) / diff;
    const int bDelta = ((cMax - b) * (kHlsMax / 6) + diff / 2) / diff;
    // The largest channel picks the sector: red near 0, green near 80, blue near 160. The sector
    // is shifted by the other channels' deltas and wrapped once into range.
    if (r == cMax)
        out.Hue = bDelta - gDelta;
    else if (g == cMax)
        out.Hue = kHlsMax / 3 + rDelta - bDelta;
    else
        out.Hue = 2 * kHlsMax / 3 + gDelta - rDelta;
    if (out.Hue < 0)
        out.Hue += kHlsMax;
    if (out.Hue > kHlsMax)
        out.Hue -= kHlsMax;
    return out;
}

platform::TColor ColorHLSToRGB(const THls &hls) {
    const int l = hls.Lightness;
    const int s = hls.Saturation;
    // Saturation 0 ignores hue. Example: lightness 120 gives 120 * 255 / 240 = 127 in each
    // channel.
    if (s == 0) {
        const std::uint8_t v = Channel(l * kRgbMax / kHlsMax);
        return platform::RGB(v, v, v);
    }
    // magic2 is the upper channel level and magic1 = 2l - magic2 the lower, so the channels centre
    // on lightness l.
    const int magic2 = l <= kHlsMax / 2 ? (l * (kHlsMax + s) + kHlsMax / 2) / kHlsMax
                                        : l + s - (l * s + kHlsMax / 2) / kHlsMax;
    const int magic1 = 2 * l - magic2;
    const auto c = [&](int hue) { return Channel((HueToRGB(magic1, magic2, hue) * kRgbMax + kHlsMax / 2) / kHlsMax); };
    return platform::RGB(c(hls.Hue + kHlsMax / 3), c(hls.Hue), c(hls.Hue - kHlsMax / 3));
}

}  // namespace ui
