#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/images/png_row_encoder.h"

namespace pdf {

// Writes a bitmap as an 8-bit RGB PNG, or RGBA with the alpha taken from a mask bitmap. Each row
// gets the filter (None, Sub, Up, Average, Paeth) whose output has the smallest sum of absolute
// values (None favoured: see the row encoder), and goes to zlib as it is made.
class TPNGWriter {
public:
    // The bitmap is read, not copied: it must outlive the writer.
    explicit TPNGWriter(const TPDFBitmap &bitmap);
    explicit TPNGWriter(TPDFBitmap &&) = delete;

    // Dots per inch written into the pHYs chunk.
    void SetDPI(int dpi) { dpi_ = dpi; }
    // Alpha from the mask's blue byte (inverted when asked); a mask of another size is sampled.
    void SetAlphaMask(const TPDFBitmap &mask, bool invert);
    // Appends the PNG file to out.
    void SaveToStream(std::string &out) const;

private:
    std::uint8_t AlphaAt(int x, int y) const;
    void RowBytes(int y, std::uint8_t *row) const;

    const TPDFBitmap &bitmap_;
    int dpi_ = 0;
    bool hasAlpha_ = false;
    int maskWidth_ = 0, maskHeight_ = 0;
    std::vector<std::uint8_t> alpha_;
};

}  // namespace pdf
