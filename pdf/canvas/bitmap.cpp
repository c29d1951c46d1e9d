/*
 * Allocates 4-byte-per-pixel storage through the platform pixel buffer, from a pool when one is
 * given. SizeAllowed guards the allocation, so an out-of-bounds size leaves an empty bitmap. Fill
 * and nearest-neighbour scaling work directly on the rows.
 */
#include "pdf/canvas/bitmap.h"

#include <cstring>
#include <utility>

namespace pdf {

bool TPDFBitmap::SizeAllowed(std::int64_t width, std::int64_t height) {
    // The int64 arguments keep width * height from overflowing: each side is at most 2^20, so the
    // product is at most 2^40.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

TPDFBitmap::TPDFBitmap(int width, int height, bool hasAlpha, std::shared_ptr<platform::TPixelPool> pool)
    : hasAlpha_(hasAlpha) {
    // Here width_ and height_ stay 0, so Empty() holds and no pixels are allocated.
    if (!SizeAllowed(width, height))
        return;
    width_ = width;
    height_ = height;
    pixels_ = platform::TPixelBuffer(static_cast<std::size_t>(width) * height * 4, std::move(pool));
    // Setting every byte to 255 gives opaque white whether the fourth byte is X or alpha.
    std::memset(pixels_.data(), 255, pixels_.size());
}

void TPDFBitmap::Fill(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
    std::uint8_t *pixels = pixels_.data();
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels[i] = b;
        pixels[i + 1] = g;
        pixels[i + 2] = r;
        pixels[i + 3] = a;
    }
}

TPDFBitmap TPDFBitmap::Scaled(int width, int height) const {
    if (width == width_ && height == height_)
        return *this;
    // The result is allocated without a pool.
    TPDFBitmap out(width, height, hasAlpha_);
    if (out.Empty() || Empty())
        return out;
    for (int y = 0; y < height; ++y) {
        // The source row is ((2y+1)·srcH)/(2·dstH), truncated, which is below srcH. Halving 4 rows
        // to 2: y=0 gives 4/4=1, and y=1 gives 12/4=3.
        const int sy = static_cast<int>((static_cast<std::int64_t>(y) * 2 + 1) * height_ / (2 * std::int64_t{height}));
        const std::uint8_t *src = Row(sy);
        std::uint8_t *dst = out.Row(y);
        for (int x = 0; x < width; ++x) {
            const std::int64_t sx = (static_cast<std::int64_t>(x) * 2 + 1) * width_ / (2 * std::int64_t{width});
            std::memcpy(dst + static_cast<std::size_t>(x) * 4, src + sx * 4, 4);
        }
    }
    return out;
}

}  // namespace pdf
