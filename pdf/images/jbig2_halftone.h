#pragma once
// Halftones in JBIG2: a pattern dictionary's patterns, and a halftone region that places them on
// a grid by the values of a gray-scale image coded as bit planes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/images/jbig2_bitmap.h"
#include "pdf/images/jbig2_segment.h"

namespace pdf {

struct TJBIG2Patterns {
    int width = 0, height = 0;
    std::vector<TJBIG2Bitmap> patterns;
};

TJBIG2Patterns DecodeJBIG2PatternDictionary(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size);

// A halftone region segment with the patterns of the dictionary it refers to: its region
// information and the region's bitmap.
TJBIG2Bitmap DecodeJBIG2HalftoneRegion(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size,
                                       const TJBIG2Patterns &patterns, TJBIG2RegionInfo &info);

}  // namespace pdf
