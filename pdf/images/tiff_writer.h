#pragma once

#include <string>

#include "pdf/canvas/bitmap.h"
#include "pdf/canvas/canvas_factory.h"

namespace pdf {

// Appends the bitmap to out as an RGB TIFF file (LZW, one strip per 64 KB) with the resolution;
// false, with out unchanged, when the encoder fails. The settings are the renderer's and choose
// nothing here.
bool SaveBitmapAsTIFF(const TPDFBitmap &bitmap, std::string &out, const TGDIPlusSettings &settings,
                      int dpi = 96);

}  // namespace pdf
