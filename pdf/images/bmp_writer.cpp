#include "pdf/images/bmp_writer.h"

#include <cstdint>
#include <cstring>

namespace pdf {

namespace {

void putLE(std::string &out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(v >> (8 * i));
}

}  // namespace

std::string BitmapToBMP(const TPDFBitmap &bitmap) {
    const std::uint32_t w = static_cast<std::uint32_t>(bitmap.Width());
    const std::uint32_t h = static_cast<std::uint32_t>(bitmap.Height());
    const std::uint32_t rowBytes = (w * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * h;
    std::string out;
    out.reserve(54 + imageBytes);
    out += "BM";
    putLE(out, 54 + imageBytes, 4);
    putLE(out, 0, 4);
    putLE(out, 54, 4);
    putLE(out, 40, 4);
    putLE(out, w, 4);
    putLE(out, h, 4);
    putLE(out, 1, 2);
    putLE(out, 24, 2);
    putLE(out, 0, 4);
    putLE(out, imageBytes, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    // Bottom row first; a row like the one written before (blank areas) is copied, not converted.
    const std::size_t start = out.size();
    out.resize(start + imageBytes, '\0');
    char *to = out.data() + start;
    for (std::uint32_t y = h; y-- > 0; to += rowBytes) {
        const std::uint8_t *row = bitmap.Row(static_cast<int>(y));
        if (y + 1 < h && std::memcmp(row, bitmap.Row(static_cast<int>(y + 1)), std::size_t{w} * 4) == 0) {
            std::memcpy(to, to - rowBytes, rowBytes);
            continue;
        }
        for (std::uint32_t x = 0; x < w; ++x)
            std::memcpy(to + std::size_t{x} * 3, row + std::size_t{x} * 4, 3);
    }
    return out;
}

}  // namespace pdf
