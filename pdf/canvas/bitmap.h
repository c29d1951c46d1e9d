#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/pixel_pool.h"

namespace pdf {

// The engine's bitmap: 32 bits per pixel, bytes blue, green, red, then X (unused, 255) or alpha,
// rows top-down without padding: the memory layout of QImage::Format_RGB32 / Format_ARGB32.
// Images with a mask carry straight (not premultiplied) alpha.
class TPDFBitmap {
public:
    // Largest image the engine allocates: 64 M pixels (256 MB). Larger requests give an empty bitmap.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
    static constexpr int kMaxSide = 1 << 20;

    TPDFBitmap() = default;
    // A bitmap of the size filled with opaque white; empty when the size is out of bounds. With a
    // pool its pixels come from there and go back when the bitmap is freed.
    TPDFBitmap(int width, int height, bool hasAlpha = false, std::shared_ptr<platform::TPixelPool> pool = nullptr);

    static bool SizeAllowed(std::int64_t width, std::int64_t height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    bool HasAlpha() const { return hasAlpha_; }
    void SetHasAlpha(bool alpha) { hasAlpha_ = alpha; }
    int Stride() const { return width_ * 4; }

    std::uint8_t *Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * Stride(); }
    const std::uint8_t *Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * Stride(); }
    std::uint8_t *Bits() { return pixels_.data(); }
    const std::uint8_t *Bits() const { return pixels_.data(); }

    // Fills every pixel with (b, g, r, a).
    void Fill(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a = 255);
    // A copy resampled to the size by nearest neighbour (each target pixel takes the source pixel
    // its centre falls on).
    TPDFBitmap Scaled(int width, int height) const;

    friend bool operator==(const TPDFBitmap &, const TPDFBitmap &) = default;

private:
    int width_ = 0, height_ = 0;
    bool hasAlpha_ = false;
    platform::TPixelBuffer pixels_;
};

}  // namespace pdf
