/*
 * Writes pages as 24-bit uncompressed BMP data, either whole or as a header followed by bands of
 * rows. BMPRowBytes sets the padded row size that both BMPHeader and BMPRows depend on, so a
 * banded file is the header plus each band's rows, taken from the page's bottom band up.
 */
#include "pdf/images/bmp_writer.h"

#include <cstdint>
#include <cstring>

namespace pdf {

namespace {

// Appends the low `bytes` bytes of v, least significant first, as BMP fields are stored.
void putLE(std::string &out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(v >> (8 * i));
}

}  // namespace

// Three bytes a pixel, rounded up to a multiple of four: width 5 gives 15 + 3 = 18, masked down to
// 16.
std::uint32_t BMPRowBytes(int width) { return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u; }

std::string BMPHeader(int width, int height) {
    const std::uint32_t w = static_cast<std::uint32_t>(width);
    const std::uint32_t h = static_cast<std::uint32_t>(height);
    // Counts the row padding, so it is also the size the rows from BMPRows take.
    const std::uint32_t imageBytes = BMPRowBytes(width) * h;
    std::string out;
    out += "BM";
    // The BMP file header: total file size, a reserved zero and the offset of the pixel data.
    putLE(out, kBMPHeaderBytes + imageBytes, 4);
    putLE(out, 0, 4);
    putLE(out, kBMPHeaderBytes, 4);
    // The 40-byte info header: width, a positive height (rows stored bottom-up), one plane and 24
    // bits a pixel.
    putLE(out, 40, 4);
    putLE(out, w, 4);
    putLE(out, h, 4);
    putLE(out, 1, 2);
    putLE(out, 24, 2);
    // No compression, then the data size; resolutions and palette counts are left zero.
    putLE(out, 0, 4);
    putLE(out, imageBytes, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    return out;
}

std::string BMPRows(const TPDFBitmap &band) {
    const std::uint32_t w = static_cast<std::uint32_t>(band.Width());
    const std::uint32_t h = static_cast<std::uint32_t>(band.Height());
    const std::uint32_t rowBytes = BMPRowBytes(band.Width());
    // Bottom row first; a row like the one written before (blank areas) is copied, not converted.
    std::string out(std::size_t{rowBytes} * h, '\0');
    char *to = out.data();
    // Walks y from h - 1 down to 0 (the post-decrement keeps the unsigned count from wrapping)
    // while `to` moves forward one padded row.
    for (std::uint32_t y = h; y-- > 0; to += rowBytes) {
        const std::uint8_t *row = band.Row(static_cast<int>(y));
        // Compares all four bytes of every pixel with the row below, which was just written; the
        // copy brings its zero padding along.
        if (y + 1 < h && std::memcmp(row, band.Row(static_cast<int>(y + 1)), std::size_t{w} * 4) == 0) {
            std::memcpy(to, to - rowBytes, rowBytes);
            continue;
        }
        // Only the first three bytes of each four-byte pixel are kept, and the padding stays zero
        // from the fill.
        for (std::uint32_t x = 0; x < w; ++x)
            std::memcpy(to + std::size_t{x} * 3, row + std::size_t{x} * 4, 3);
    }
    return out;
}

std::string BitmapToBMP(const TPDFBitmap &bitmap) {
    return BMPHeader(bitmap.Width(), bitmap.Height()) + BMPRows(bitmap);
}

}  // namespace pdf
