#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/canvas/bitmap.h"

namespace pdf {

// A PNG file made row by row: the header at Start, the rows filtered and compressed as they come,
// the rest at Finish. The rows are compressed in pieces of a fixed number of rows (set by the
// width alone), each a deflate run of its own that starts from the 32 KB of filtered rows before
// it, so the pieces can be compressed on several threads at once and the file stays the same
// whatever the threads and however the rows were handed over.
class TPNGRowEncoder {
public:
    TPNGRowEncoder();
    ~TPNGRowEncoder();
    TPNGRowEncoder(const TPNGRowEncoder &) = delete;
    TPNGRowEncoder &operator=(const TPNGRowEncoder &) = delete;

    // Appends the signature and header chunks to out; 8-bit RGB, or RGBA with alpha. With threads
    // above 1 an image of several pieces is compressed on that many threads of the encoder's own.
    void Start(std::string &out, int width, int height, bool alpha, int dpi, int threads = 1);
    // One row of samples in PNG order (R, G, B and A when alpha).
    void WriteRow(const std::uint8_t *samples);
    // Every row of a 32-bit band as wide as the picture, without alpha.
    void WriteBand(const TPDFBitmap &band);
    // Appends the image data and the end chunk to out.
    void Finish(std::string &out);
    // The rows written so far.
    int RowsWritten() const { return rowsWritten_; }

    // Rows a piece holds for rows of rowBytes samples (about a megabyte of them).
    static int PieceRows(std::size_t rowBytes);

private:
    class TPieces;
    // Where the next row's samples go.
    std::uint8_t *NextRow();
    void RowDone();

    std::size_t channels_ = 3, size_ = 0;
    int height_ = 0, rowsWritten_ = 0;
    std::unique_ptr<TPieces> pieces_;
};

}  // namespace pdf
