/*
 * Converts CMYK to RGB by the device formula, and RGB doubles to packed colours by rounding each
 * channel, clamped to 0..1, to 0..255.
 */
#include "pdf/images/color_manager.h"

#include <algorithm>
#include <cmath>

#include "platform/numeric.h"

namespace pdf {

namespace {

// With c 0.5 and k 0.5, 1 − min(1, 0.25 + 0.5) gives 0.25.
double ink(double v, double k) { return 1.0 - std::min(1.0, v * (1.0 - k) + k); }

int channel(double v) {
    // A NaN would pass std::clamp unchanged, so it is made 0 first.
    if (std::isnan(v))
        v = 0;
    return platform::RoundToInt(std::clamp(v, 0.0, 1.0) * 255.0);
}

}  // namespace

TPDFRGB TPDFSimpleColorManager::CMYKToRGB(const TPDFCMYK &cmyk) const {
    return {ink(cmyk.c, cmyk.k), ink(cmyk.m, cmyk.k), ink(cmyk.y, cmyk.k)};
}

platform::TColor TPDFSimpleColorManager::RGBToColor(const TPDFRGB &rgb) const {
    return platform::RGB(channel(rgb.r), channel(rgb.g), channel(rgb.b));
}

}  // namespace pdf
