/*
 * Draws the three blits in software on Dib bitmaps. A shared walker maps each destination pixel
 * that lies inside the destination to its nearest source pixel, mirroring for negative sizes, and
 * hands both positions to a per-pixel step: a ternary raster operation, a colour-keyed copy, or an
 * alpha mix per channel.
 */
#include "platform/metafile/blit.h"

#include <cstdlib>

namespace platform::metafile {

namespace {

// Walks the destination rectangle and hands each pixel its source pixel (nearest).
template <class F>
void ForEachPixel(Dib &dst, BlitRect to, const Dib *src, BlitRect from, F &&f) {
    // Besides drawing nothing, this keeps the divisions by w and h below from dividing by zero.
    if (to.width == 0 || to.height == 0) return;
    const int w = std::abs(to.width), h = std::abs(to.height);
    for (int j = 0; j < h; ++j) {
        // A negative height counts rows upward from y - 1: height -3 at y 10 covers rows 9, 8 and
        // 7.
        const int dy = to.height > 0 ? to.y + j : to.y - 1 - j;
        if (dy < 0 || dy >= dst.Height()) continue;
        for (int i = 0; i < w; ++i) {
            const int dx = to.width > 0 ? to.x + i : to.x - 1 - i;
            if (dx < 0 || dx >= dst.Width()) continue;
            int sx = 0, sy = 0;
            if (src) {
                // Nearest pixel by integer scaling: a destination 4 wide from a source 2 wide
                // gives fx 0, 0, 1, 1.
                const long long fx = static_cast<long long>(i) * std::abs(from.width) / w;
                const long long fy = static_cast<long long>(j) * std::abs(from.height) / h;
                sx = static_cast<int>(from.width >= 0 ? from.x + fx : from.x - 1 - fx);
                sy = static_cast<int>(from.height >= 0 ? from.y + fy : from.y - 1 - fy);
                if (sx < 0 || sy < 0 || sx >= src->Width() || sy >= src->Height()) continue;
            }
            f(dx, dy, sx, sy);
        }
    }
}

}  // namespace

std::uint32_t Rop3(std::uint32_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
    // SRCCOPY's table is 0xCC, whose set bits 2, 3, 6 and 7 are exactly the entries with s set, so
    // the result is s.
    const std::uint32_t table = (rop >> 16) & 0xFF;
    std::uint32_t out = 0;
    // Entry (p s d) of the truth table is bit 4p + 2s + d.
    for (int k = 0; k < 8; ++k)
        if (table & (1u << k)) out |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    // Complemented inputs set the top byte, so the result is cut back to 24 bits.
    return out & 0xFFFFFF;
}

void StretchBlt(Dib &dst, BlitRect to, const Dib *src, BlitRect from, std::uint32_t rop, std::uint32_t brush) {
    ForEachPixel(dst, to, src, from, [&](int dx, int dy, int sx, int sy) {
        const std::uint32_t s = src ? src->GetPixel(sx, sy) : 0;
        dst.SetPixel(dx, dy, Rop3(rop, brush, s, dst.GetPixel(dx, dy)));
    });
}

void TransparentBlt(Dib &dst, BlitRect to, const Dib &src, BlitRect from, std::uint32_t transparent) {
    ForEachPixel(dst, to, &src, from, [&](int dx, int dy, int sx, int sy) {
        const std::uint32_t s = src.GetPixel(sx, sy);
        if (s != (transparent & 0xFFFFFF)) dst.SetPixel(dx, dy, s);
    });
}

void AlphaBlend(Dib &dst, BlitRect to, const Dib &src, const std::vector<std::uint8_t> &alpha, BlitRect from,
                std::uint8_t constantAlpha, bool premultiplied) {
    // Only a buffer of exactly width times height bytes counts as per-pixel alpha; any other size,
    // empty included, is treated as opaque.
    const bool perPixel = alpha.size() == static_cast<std::size_t>(src.Width()) * src.Height();
    ForEachPixel(dst, to, &src, from, [&](int dx, int dy, int sx, int sy) {
        const std::uint32_t a0 = perPixel ? alpha[static_cast<std::size_t>(sy) * src.Width() + sx] : 255;
        // Per-pixel 200 with constant alpha 128 gives a = 100, leaving the destination a weight of
        // 155/255.
        const std::uint32_t a = a0 * constantAlpha / 255;
        const std::uint32_t s = src.GetPixel(sx, sy), d = dst.GetPixel(dx, dy);
        std::uint32_t out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            // Premultiplied colours carry their alpha already: only the constant alpha scales them.
            const std::uint32_t part = premultiplied ? sc * constantAlpha / 255 : sc * a / 255;
            const std::uint32_t c = part + dc * (255 - a) / 255;
            // A premultiplied channel can exceed its alpha, so the sum may pass 255 and is
            // clamped.
            out |= (c > 255 ? 255 : c) << shift;
        }
        dst.SetPixel(dx, dy, out);
    });
}

}  // namespace platform::metafile
