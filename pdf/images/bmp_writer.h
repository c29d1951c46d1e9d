#pragma once

#include <cstdint>
#include <string>

#include "pdf/canvas/bitmap.h"

namespace pdf {

// The bitmap as a 24-bit bottom-up BMP file (rows padded to four bytes); alpha is dropped.
std::string BitmapToBMP(const TPDFBitmap &bitmap);

// The same file in parts, for a page that comes in bands: the header of a file width x height
// (kBMPHeaderBytes long, the rows follow it bottom row first, BMPRowBytes each) and the rows of a
// band as the file holds them, its bottom row first.
constexpr int kBMPHeaderBytes = 54;
std::uint32_t BMPRowBytes(int width);
std::string BMPHeader(int width, int height);
std::string BMPRows(const TPDFBitmap &band);

}  // namespace pdf
