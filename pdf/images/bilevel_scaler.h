#pragma once

#include <cstdint>
#include <string>

#include "pdf/images/image_samples.h"
#include "pdf/images/sample_reducer.h"

namespace pdf {

// Shrinks one-bit rows (a scan's fax or JBIG2 page) to exactly the size a page shows them at, as
// the rows arrive: first by whole factors into block averages (the set bits of each block), then
// the small grey picture by the overlap of each of its samples with each wanted one (an area
// average, less than a factor of two). The page then draws the picture as it is, and neither the
// full-size picture nor a second rescale of the page's pixels is ever made. Reduced in one step
// by fractional blocks, strokes come out harder; by a tent, softer than other readers draw scans.
class TPDFBilevelScaler {
public:
    // format: samples Takes; width, height: the size wanted, each brought within 1 and the image's.
    TPDFBilevelScaler(const TPDFImageFormat &format, int width, int height);
    // One-bit, one-component samples (gray, a stencil mask, a separation) without a colour key.
    static bool Takes(const TPDFImageFormat &format);
    // The next packed row (RowBytesOf the format), rows in order.
    void AddRow(const std::uint8_t *packed) { blocks_.AddRow(packed); }
    int RowsAdded() const { return blocks_.RowsAdded(); }
    // The samples; rows the data did not reach count as zeros.
    std::string Finish();
    // Their layout: 8 bits a sample, a stencil's as its coverage.
    const TPDFImageFormat &Format() const { return out_; }

private:
    TPDFSampleReducer blocks_;
    TPDFImageFormat out_;
};

// 8-bit samples of one component, width by height, brought down to outWidth by outHeight (each
// at least 1 and at most the picture's) by area averages: each new sample the mean of the old
// ones it covers, weighted by how much of each it covers.
std::string AreaAverage(const std::string &samples, int width, int height, int outWidth, int outHeight);

}  // namespace pdf
