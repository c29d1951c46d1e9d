#pragma once

#include "platform/color.h"

namespace pdf {

struct TPDFCMYK {
    double c = 0, m = 0, y = 0, k = 0;
};
struct TPDFRGB {
    double r = 0, g = 0, b = 0;
};

// The colour conversions the renderer, the image decoder and the JPEG class share.
class TPDFColorManager {
public:
    virtual ~TPDFColorManager() = default;
    // c, m, y, k in 0..1 to r, g, b.
    virtual TPDFRGB CMYKToRGB(const TPDFCMYK &cmyk) const = 0;
    // r, g, b (clamped to 0..1) to 0x00BBGGRR.
    virtual platform::TColor RGBToColor(const TPDFRGB &rgb) const = 0;
};

// The plain device conversion: r = 1 − min(1, c·(1 − k) + k), likewise g and b.
class TPDFSimpleColorManager : public TPDFColorManager {
public:
    TPDFRGB CMYKToRGB(const TPDFCMYK &cmyk) const override;
    platform::TColor RGBToColor(const TPDFRGB &rgb) const override;
};

}  // namespace pdf
