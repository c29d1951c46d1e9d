#pragma once

// Hue, lightness and saturation on the scales of the Windows shell (hue 0..239, lightness and
// saturation 0..240, integer arithmetic with its rounding), so lightened and darkened colours come
// out as the designs expect.

#include "platform/color.h"

namespace ui {

struct THls {
    int Hue = 0;
    int Lightness = 0;
    int Saturation = 0;
};

constexpr int kHlsMax = 240;

// A plain 0x00BBGGRR colour into HLS; greys get the undefined hue 160.
THls ColorRGBToHLS(platform::TColor rgb);
platform::TColor ColorHLSToRGB(const THls &hls);

}  // namespace ui
