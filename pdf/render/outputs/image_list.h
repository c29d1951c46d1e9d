#pragma once

#include <array>
#include <string>
#include <vector>

#include "pdf/canvas/matrix.h"

namespace pdf {

// One image placement of the image-list target.
struct TPDFImageRecord {
    // Kinds of data.
    enum TKind : int { kBitmap = 2, kFaxTIFF = 3 };
    int Kind = kBitmap;
    // The image's own size in pixels.
    int Width = 0, Height = 0;
    // kBitmap: the picture as a BMP file; kFaxTIFF: the fax-coded picture kept as a TIFF file.
    std::string Data;
    // The output points of the unit square's corners (0, 1), (1, 1), (0, 0), (1, 0).
    std::array<TPDFPoint, 4> Corners;
};

using TPDFImageList = std::vector<TPDFImageRecord>;

inline void AddImageRecord(TPDFImageList &list, TPDFImageRecord record) { list.push_back(std::move(record)); }

}  // namespace pdf
