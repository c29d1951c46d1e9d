#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dib.h"

namespace pdfwriter {

// A Flate image's samples and how to read them. Large pictures are stored in the smallest colour
// layout that holds their pixels exactly: a grey page as DeviceGray, a page of few colours
// (rendered text, screenshots) through an Indexed palette, packed below 8 bits when the palette
// allows; other pictures, and small ones, as RGB rows.
struct TFlateImage {
    enum TLayout { flRgb, flGrey, flIndexed };
    TLayout Layout = flRgb;
    int Bits = 8;                         // bits per component (per index for Indexed)
    std::vector<std::uint32_t> Palette;  // Indexed: 0xRRGGBB per index
    bool Predicted = false;              // rows carry PNG predictors
    std::string Data;

    // The /ColorSpace value.
    std::string ColorSpace() const;
    // The /DecodeParms line, empty without predictors.
    std::string DecodeParms(int width) const;
    bool Grey() const { return Layout == flGrey; }
};

// The picture (any format; palette formats through their palette) deflated in its layout.
TFlateImage FlateEncodeImage(const platform::Dib &picture);

// The four zlib levels of the compressing stream: none, fastest, default, best.
enum TFlateLevel { flNone = 0, flFastest = 1, flDefault = 2, flBest = 3 };
// Flate of the bitmap's pixels as RGB rows (palette formats through their palette), no row fill.
std::string FlateEncodeRgb(const platform::Dib &picture, TFlateLevel level = flDefault);

}  // namespace pdfwriter
