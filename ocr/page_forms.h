#pragma once

#include <string>

#include "platform/dib.h"

// The forms a recognised page's picture is kept in: the smallest that stays legible and
// searchable. A black-and-white page stays black and white (CCITT Group 4); a grey or colour page
// becomes a JPEG, or, when asked, a sharp text mask over a background of a third of the
// resolution (mixed raster content).
namespace ocr {

// Grey and colour pages, as progressive JPEG. Measured on the scan set (bench/ocr_set/
// jpeg_quality.sh), noisy pages among them: Tesseract reads the same words from quality 30 to 90;
// below 50 the ringing around letters shows to the eye.
inline constexpr int kPictureJpegQuality = 50;
// The background under a text mask carries no letters: only the paper and the pictures on it.
inline constexpr int kBackgroundJpegQuality = 40;
inline constexpr int kBackgroundShrink = 3;

// True when every pixel is pure black or pure white (a page scanned in black and white).
bool IsBilevel(const platform::Dib &page);
// The page in one bit (black below half brightness), its resolution kept.
platform::Dib BilevelOf(const platform::Dib &page);

// The page as the bytes of a JPEG file; grey receives whether it is one of grey.
std::string JpegOf(const platform::Dib &page, int quality, bool *grey);

struct TMixedRaster {
    platform::Dib Mask;        // one bit, the page's size: black where ink is
    platform::Dib Background;  // the page a third of its size, the ink painted over with the paper
};
TMixedRaster MixedRasterOf(const platform::Dib &page);

}  // namespace ocr
