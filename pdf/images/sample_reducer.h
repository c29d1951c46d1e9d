#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/images/image_samples.h"

namespace pdf {

// Shrinks an image's sample rows by whole factors while they arrive, so that a large image shown
// small is never held at its full size. Blocks of fx by fy samples become one 8-bit sample: their
// average where values mix (gray, colour, separations, a stencil's coverage, palette colours looked
// up in the base space), else the block's middle sample (colour-keyed images, whose keys compare
// raw values), whose raw value is kept and whose Decode range is stretched to 8 bits.
class TPDFSampleReducer {
public:
    // format: the image's samples (a supported depth and a row length above 0); fx, fy >= 1.
    TPDFSampleReducer(const TPDFImageFormat &format, int fx, int fy);
    // The next packed row of samples (RowBytesOf the format), rows in order.
    void AddRow(const std::uint8_t *packed);
    int RowsAdded() const { return rowsAdded_; }
    // The reduced samples; rows the data did not reach count as zeros.
    std::string Finish();
    // The layout of the reduced samples.
    const TPDFImageFormat &Format() const { return out_; }

private:
    void Unpack(const std::uint8_t *packed);
    void Emit(int groupRow);

    TPDFImageFormat in_, out_;
    int fx_, fy_;
    int comps_;  // of a reduced sample (a palette's base components)
    bool average_, palette_;
    std::vector<std::uint8_t> values_;  // the current row, one byte per sample
    std::vector<std::uint32_t> sums_;   // of the current block row
    std::string samples_;
    int rowsAdded_ = 0;
};

}  // namespace pdf
