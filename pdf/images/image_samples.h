#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/color_manager.h"
#include "platform/color.h"

namespace pdf {

// How an image's decoded stream bytes are laid out and coloured.
struct TPDFImageFormat {
    int Width = 0, Height = 0;
    int BitsPerComponent = 0;
    // "DeviceGray", "DeviceRGB", "DeviceCMYK", "Indexed", "Separation" (and CalGray, CalRGB).
    std::string ColorSpace;
    // Indexed only: the base space name, the highest index (-1 unknown) and the lookup bytes.
    std::string Base;
    int HighIndex = -1;
    std::string Lookup;
    // The /Decode numbers, two per component; empty for the defaults.
    std::vector<double> Decode;
    // A stencil mask: 1-bit samples paint MaskColor where they are 0 (1 with Decode [1 0]).
    bool ImageMask = false;
    // A stencil mask reduced for a small placement: 8-bit samples, each the share of its block
    // that was 1.
    bool Coverage = false;
    platform::TColor MaskColor = 0;
    // A colour-key mask: min/max pairs of raw sample values per component; pixels whose every
    // component lies inside its pair are transparent.
    std::vector<double> ColorKey;
};

// Whether an image of that size may be decoded from that many encoded bytes: within the bitmap
// bounds, and no more pixels than a base plus 65536 a byte. Real codings pack at most a few thousand
// pixels into a byte (a blank fax page, flat deflated areas), so a few bytes cannot claim a bitmap
// of hundreds of megabytes.
bool ImageSizeAllowed(std::int64_t width, std::int64_t height, std::size_t encodedBytes);

// The bytes an image's decoded samples may take at most, counted at the depth its codec decodes
// to: four times the device pixels it covers (its shown width by height) at that many bytes a
// pixel, and never less than kMinImageCap. A picture held larger than four times what it covers
// shows nothing more, so a larger one is decoded reduced or not at all. An output without device
// pixels (0 for either side: EPS, image listing) takes pictures whole, up to kMaxDecodedSize.
constexpr std::size_t kMinImageCap = std::size_t{64} << 20;
std::size_t DecodedImageCap(std::int64_t shownWidth, std::int64_t shownHeight, double bytesPerPixel);

// Components per pixel of a colour space name: 3 RGB, 4 CMYK, 1 for the rest.
int ComponentsOf(const std::string &colorSpace);
// Bytes per sample row, 0 for an unsupported depth (supported: 1, 2, 4, 8, 16).
std::size_t RowBytesOf(const TPDFImageFormat &format);

// The samples as a bitmap: BGRX, or BGRA for stencil and colour-key masks. Short data reads as
// zeros. Sizes outside the engine's bounds, an unsupported colour space (Lab, DeviceN, ICC
// profiles without a device equivalent, Pattern) or depth give an empty bitmap, which draws
// nothing. A Separation shows its tint as gray ink.
TPDFBitmap BuildImageBitmap(const std::string &samples, const TPDFImageFormat &format,
                            const TPDFColorManager &colors);

// Applies a mask as alpha: the image and the mask are brought to the larger width and height of
// the two; each pixel's alpha becomes its own alpha times the mask's value (the mask's alpha when
// it has one, else its gray), over 255.
TPDFBitmap ApplyAlphaMask(const TPDFBitmap &image, const TPDFBitmap &mask);

// Undoes the premultiplication of a masked picture's colours with the matte colour:
// c = m + (c' - m) / alpha, clamped; fully transparent pixels are left as they are.
void RemoveMatte(TPDFBitmap &picture, platform::TColor matte);

}  // namespace pdf
