#pragma once

#include <string>

#include "pdf/canvas/bitmap.h"

namespace pdf {

// The bitmap as a 24-bit bottom-up BMP file (rows padded to four bytes); alpha is dropped.
std::string BitmapToBMP(const TPDFBitmap &bitmap);

}  // namespace pdf
