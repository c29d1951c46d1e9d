#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/canvas/bitmap.h"
#include "pdf/filters/predictor.h"

namespace pdf {

class TFlateStreamEncoder;

// A PNG file made row by row: the header at Start, each row filtered and compressed as it comes,
// the rest at Finish. TPNGWriter writes through it; a page drawn in bands feeds it band by band.
class TPNGRowEncoder {
public:
    TPNGRowEncoder();
    ~TPNGRowEncoder();
    TPNGRowEncoder(const TPNGRowEncoder &) = delete;
    TPNGRowEncoder &operator=(const TPNGRowEncoder &) = delete;

    // Appends the signature and header chunks to out; 8-bit RGB, or RGBA with alpha.
    void Start(std::string &out, int width, int height, bool alpha, int dpi);
    // One row of samples in PNG order (R, G, B and A when alpha).
    void WriteRow(const std::uint8_t *samples);
    // Every row of a 32-bit band as wide as the picture, without alpha.
    void WriteBand(const TPDFBitmap &band);
    // Appends the image data and the end chunk to out.
    void Finish(std::string &out);
    // The rows written so far.
    int RowsWritten() const { return rowsWritten_; }

private:
    std::size_t channels_ = 3, size_ = 0;
    int rowsWritten_ = 0;
    std::vector<std::uint8_t> rows_[2];
    std::optional<TPNGRowFilter> filter_;
    std::unique_ptr<TFlateStreamEncoder> zlib_;
};

// Writes a bitmap as an 8-bit RGB PNG, or RGBA with the alpha taken from a mask bitmap. Each row
// gets the filter (None, Sub, Up, Average, Paeth) whose output has the smallest sum of absolute
// values (None favoured: see the source), and goes to zlib as it is made.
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

    // zlib's level for the image data: on rendered pages levels 1-3 made files 15 % larger, 9 made
    // them 3 % smaller for twice the time.
    static constexpr int kLevel = 6;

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
