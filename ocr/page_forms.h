#pragma once

#include <string>

#include "pdf/writer/flate_image.h"
#include "platform/dib.h"

// The forms a recognised page's picture is kept in: the smallest that stays legible and
// searchable. A black-and-white page stays black and white (CCITT Group 4); a grey or colour page
// becomes a JPEG, or, when asked, a sharp text mask over a background of a third of the
// resolution (mixed raster content).
namespace ocr {

// Grey and colour pages that came without loss, as progressive JPEG where that is smaller than
// keeping them whole. Measured on the scan set (bench/ocr_set/jpeg_quality.sh), noisy pages among
// them: Tesseract reads the same words from quality 30 to 90; below 50 the ringing around letters
// shows to the eye. A printed page keeps an SSIM of 0.996 or more against its scan; a noisy one
// (0.80) as much as ocrmypdf's file keeps of it at its size, as no form keeps grain small.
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

// A grey or colour page's picture in the smaller of two forms: whole (Flate, which keeps every
// pixel: a printed page's flat paper and few greys pack small) or as the JPEG of the quality
// (grain, blur and photographs). Whole when it takes no more bytes than the JPEG.
struct TSmallerPicture {
    bool Whole = false;
    pdfwriter::TFlateImage Flate;  // whole
    std::string Jpeg;              // else
    bool Grey = false;             // the JPEG is one of grey
};
TSmallerPicture SmallerPicture(const platform::Dib &page, int jpegQuality);

struct TMixedRaster {
    platform::Dib Mask;        // one bit, the page's size: black where ink is
    platform::Dib Background;  // the page a third of its size, the ink painted over with the paper
};
TMixedRaster MixedRasterOf(const platform::Dib &page);

}  // namespace ocr
