#pragma once

#include <cstdint>
#include <vector>

#include "platform/dib.h"

namespace platform::metafile {

// A rectangle of a bitmap or of a destination, in pixels, top-down.
struct BlitRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The ternary raster operation Rop (its index in bits 16..23) on 0xRRGGBB values: each result
// bit is the operation's truth table at the bits of pattern, source and destination.
std::uint32_t Rop3(std::uint32_t rop, std::uint32_t pattern, std::uint32_t source, std::uint32_t dest);

// Stretches the source rectangle onto the destination rectangle (nearest pixel; a negative
// width or height mirrors), combining each pixel by Rop with Brush as the pattern. Without a
// source only pattern and destination take part. Pixels outside either bitmap are skipped.
void StretchBlt(Dib &dst, BlitRect to, const Dib *src, BlitRect from, std::uint32_t rop, std::uint32_t brush);

// As StretchBlt with SRCCOPY, leaving the destination where the source pixel is Transparent.
void TransparentBlt(Dib &dst, BlitRect to, const Dib &src, BlitRect from, std::uint32_t transparent);

// Blends the source over the destination: per pixel the source's Alpha (one byte a pixel, rows of
// the source's width; empty means opaque) times ConstantAlpha / 255; Premultiplied says the
// source colours are already multiplied by their alpha (AC_SRC_ALPHA).
void AlphaBlend(Dib &dst, BlitRect to, const Dib &src, const std::vector<std::uint8_t> &alpha, BlitRect from,
                std::uint8_t constantAlpha, bool premultiplied);

}  // namespace platform::metafile
