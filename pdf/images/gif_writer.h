#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pdf/canvas/bitmap.h"

namespace pdf {

// One palette entry: red, green, blue, flags.
struct TGIFPaletteEntry {
    std::uint8_t Red = 0, Green = 0, Blue = 0, Flags = 0;
};
using TGIFPalette = std::array<TGIFPaletteEntry, 256>;

// A bitmap of palette indexes, rows from the top, with the palette they index.
struct TIndexedBitmap {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Indexes;
    TGIFPalette Palette{};
    int ColorCount = 0;  // entries computed; the rest of the palette is zero
};

// Octree colour quantization down to at most MaxColors colours.
class TColorQuantizer {
public:
    TColorQuantizer(int maxColors, int colorBits);
    ~TColorQuantizer();
    TColorQuantizer(const TColorQuantizer &) = delete;
    TColorQuantizer &operator=(const TColorQuantizer &) = delete;

    TIndexedBitmap Quantize(const TPDFBitmap &bitmap);

private:
    struct TOctreeNode;
    void AddColor(std::unique_ptr<TOctreeNode> &slot, int r, int g, int b, int depth, std::int64_t count);
    bool ReduceTree();
    void MakePalette(TOctreeNode *node, TIndexedBitmap &out);

    std::unique_ptr<TOctreeNode> tree_;
    int leafCount_ = 0;
    std::array<TOctreeNode *, 8> reducibleNodes_{};
    int maxColors_, colorBits_;
};

// Nearest palette entry, remembered per 5-bit colour cube. Every entry takes part, also those past
// the quantizer's colours: they are written to the file as black and show as black, so a dark
// pixel that lies closer to black than to any computed colour is drawn black.
class TFastColorLookup {
public:
    explicit TFastColorLookup(const TGIFPalette &palette);
    std::uint8_t Lookup(std::uint8_t r, std::uint8_t g, std::uint8_t b);

private:
    TGIFPalette entries_;
    std::vector<std::int16_t> inverseTable_;
};

// Writes a rendered page as a GIF87a file with one local 256-entry colour table.
class TPDFGIFWriter {
public:
    // Quantizes the bitmap to 256 colours; replaces an earlier one.
    void SetBitmap(const TPDFBitmap &bitmap);
    // Appends the whole file. Raises EArgumentError for a side above 65535 pixels, which the
    // format's 16-bit fields cannot hold.
    void SaveToStream(std::string &out) const;

    int Width() const { return image_.Width; }
    int Height() const { return image_.Height; }
    const TIndexedBitmap &Image() const { return image_; }

private:
    TIndexedBitmap image_;
};

// The LZW part of a GIF image: the code size byte, the data sub-blocks and the 0 terminator.
void EncodeGIFImage(std::string &out, int bitsPerPixel, const std::uint8_t *data, int width, int height);

}  // namespace pdf
