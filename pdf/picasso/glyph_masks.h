#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QRgb>

#include "pdf/base/bounded_cache.h"

namespace pdf {

// The coverage of the glyphs filled during one render, so a glyph that recurs at one size is
// rasterised once. A glyph is kept per font, name, linear part of its matrix and its position
// within the pixel in quarters; drawing it is then a blend of a small coloured image.
class TGlyphMasks {
public:
    TGlyphMasks() = default;
    ~TGlyphMasks();
    TGlyphMasks(const TGlyphMasks &) = delete;
    TGlyphMasks &operator=(const TGlyphMasks &) = delete;

    // Quarter-pixel steps of the glyph origin within its pixel.
    static constexpr int kSteps = 4;
    // Glyphs larger than this on either side are filled as paths, not kept.
    static constexpr int kMaxSide = 256;
    // When the kept masks pass this many bytes they are all dropped before the next one.
    static constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

    struct Key {
        const void *font = nullptr;
        std::string name;
        double a = 1, b = 0, c = 0, d = 1;  // the glyph matrix without its translation
        int stepX = 0, stepY = 0;          // the origin's fraction of a pixel, in kSteps
        friend bool operator==(const Key &, const Key &) = default;
    };

    // A glyph's coverage, its top left corner relative to the pixel of the glyph origin.
    struct Mask {
        QPoint offset;
        QImage coverage;  // Format_Alpha8; null for a glyph without ink
        // The coverage in the colour it was last drawn with (premultiplied), made on demand.
        QImage Coloured(QRgb color);

    private:
        QRgb coloredFor_ = 0;
        QImage colored_;
    };

    // The kept mask of the key, or nullptr.
    Mask *Find(const Key &key);
    // Rasterises the outline (in device pixels, relative to the origin's pixel) and keeps it;
    // nullptr when the glyph is too large to keep.
    Mask *Add(Key key, const QPainterPath &outline, bool antiAlias);
    // Keeps a coverage made elsewhere (Format_Alpha8, null for no ink), its top left at offset.
    Mask *Keep(Key key, QPoint offset, QImage coverage);

private:
    struct KeyHash {
        std::size_t operator()(const Key &key) const;
    };
    TBoundedCache<Key, Mask, KeyHash> masks_{{0, kMaxBytes}};
};

}  // namespace pdf
