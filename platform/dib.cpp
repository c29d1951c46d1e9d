/*
 * Holds device-independent bitmaps in memory and moves them in and out of the packed BMP layout. A
 * Dib stores rows top first, padded to four bytes, as 1-, 4- or 8-bit palette indices or 24-bit B,
 * G, R triples, with a 0x00RRGGBB palette. LoadPackedDib checks a header and its sizes against the
 * block and then fills a Dib made by NewImage, expanding 16- and 32-bit pixels through their
 * channel masks. SavePackedDib always writes a plain 40-byte uncompressed header with bottom-up
 * rows, and SaveBitmapFile puts the 14-byte file header in front.
 */
#include "platform/dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/numeric.h"

namespace platform {

namespace {

constexpr char kInvalidDib[] = "Invalid HDIB";
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::uint32_t kBiAlphaBitFields = 6;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kFileHeaderSize = 14;

// Colours here are 0x00RRGGBB, the order of a BMP colour-table entry read little-endian, not the
// 0x00BBGGRR TColor order.
std::uint32_t rgb(unsigned r, unsigned g, unsigned b) { return (r << 16) | (g << 8) | b; }

std::vector<std::uint32_t> grayRamp(int count, int step)
{
    std::vector<std::uint32_t> ramp;
    for (int i = 0; i < count; ++i) ramp.push_back(rgb(i * step, i * step, i * step));
    return ramp;
}

// The 16 colours of the standard VGA palette in the order Windows lists them.
constexpr std::array<std::uint32_t, 16> kVga16 = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// Laid out like the VGA BIOS default table: the 16 colours, 16 gray levels, nine ramps of 24 hues
// (three intensities by three saturations) walking round the colour wheel, then 8 black. The BIOS
// gives 6-bit levels; they are widened to 8 bits.
std::vector<std::uint32_t> vga256()
{
    static constexpr std::array<int, 16> kGrays = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                                   0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};
    static constexpr int kLevels[9][5] = {
        {0x00, 0x10, 0x1F, 0x2F, 0x3F}, {0x1F, 0x27, 0x2F, 0x37, 0x3F}, {0x2D, 0x31, 0x36, 0x3A, 0x3F},
        {0x00, 0x07, 0x0E, 0x15, 0x1C}, {0x0E, 0x11, 0x15, 0x18, 0x1C}, {0x14, 0x16, 0x18, 0x1A, 0x1C},
        {0x00, 0x04, 0x08, 0x0C, 0x10}, {0x08, 0x0A, 0x0C, 0x0E, 0x10}, {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
    };
    // Scales a 6-bit level to 8 bits with rounding: 0x3F gives 255 and 0x20 gives 130.
    const auto widen = [](int v) { return static_cast<unsigned>((v * 255 + 31) / 63); };
    std::vector<std::uint32_t> table(kVga16.begin(), kVga16.end());
    for (int g : kGrays) table.push_back(rgb(widen(g), widen(g), widen(g)));
    for (const auto &v : kLevels) {
        // Six legs of four steps: red rises, blue falls, green rises, red falls, blue rises,
        // green falls; each leg moves one channel between the lowest and the highest level.
        int r = 0, g = 0, b = 4;
        static constexpr std::array<std::pair<int, int>, 6> kLegs = {
            std::pair{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
        // r, g and b are indices into the ramp's five levels, starting with red lowest, green
        // lowest and blue highest. Each leg takes four steps, so a ramp adds 24 entries and ends
        // where it began.
        for (const auto &[channel, dir] : kLegs) {
            for (int step = 0; step < 4; ++step) {
                table.push_back(rgb(widen(v[r]), widen(v[g]), widen(v[b])));
                int &c = channel == 0 ? r : channel == 1 ? g : b;
                c += dir;
            }
        }
    }
    // 16 + 16 + 9 × 24 = 248 entries, so the last 8 are filled with black.
    table.resize(256, 0);
    return table;
}

// p[3] is widened to unsigned before the shift by 24, so a top byte of 0x80 or more does not
// overflow int.
std::uint32_t readU32(const std::uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
std::uint16_t readU16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void putU32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putU16(std::vector<std::uint8_t> &out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

[[noreturn]] void invalid() { throw EDibError(kInvalidDib); }

// One colour channel described by a bit-field mask: where it sits and how wide it is.
struct Channel {
    int shift = 0;
    int width = 0;
    explicit Channel(std::uint32_t mask)
    {
        // A zero mask leaves width 0, and value() then returns 0 for that channel.
        if (!mask) return;
        // shift is the lowest set bit and width the number of set bits; e.g. 0x03E0 gives shift 5
        // and width 5.
        shift = std::countr_zero(mask);
        width = std::popcount(mask);
        // A mask with gaps is no channel.
        if ((mask >> shift) != (std::uint64_t{1} << width) - 1) invalid();
    }
    std::uint32_t value(std::uint32_t pixel) const
    {
        if (!width) return 0;
        const std::uint64_t v = (pixel >> shift) & ((std::uint64_t{1} << width) - 1);
        // Scales the field to 0..255 with rounding: a 5-bit 16 gives (16 × 255 + 15) / 31 = 132,
        // and 31 gives 255. The 64-bit arithmetic lets a full 32-bit mask work.
        return static_cast<std::uint32_t>((v * 255 + ((std::uint64_t{1} << width) - 1) / 2) /
                                          ((std::uint64_t{1} << width) - 1));
    }
};

}  // namespace

int BitCountToDibFormat(int bits)
{
    switch (bits) {
    case 1: return dfBlackWhite;
    case 4: return dfPalette4;
    case 8: return dfPalette8;
    case 24: return dfTrueColor;
    default: throw EDibError("Unsupported bit count");
    }
}

int DibFormatToBitCount(int format)
{
    static constexpr std::array<int, 6> kBits = {1, 4, 8, 4, 8, 24};
    if (format < 0 || format > 5) throw EDibError("Internal error: Invalid image format");
    return kBits[static_cast<std::size_t>(format)];
}

// Rows round up to whole 32-bit words: 10 pixels at 4 bits take (40 + 31) / 32 × 4 = 8 bytes, and
// at 24 bits they take 32 bytes.
std::int64_t BytesPerScanLine(std::int64_t width, int bits) { return (width * bits + 31) / 32 * 4; }

bool IsGrayPalette(std::span<const std::uint32_t> palette)
{
    return std::all_of(palette.begin(), palette.end(), [](std::uint32_t c) {
        return (c >> 16 & 0xFF) == (c >> 8 & 0xFF) && (c >> 8 & 0xFF) == (c & 0xFF);
    });
}

const std::vector<std::uint32_t> &DefaultDibPalette(int format)
{
    // One default palette per format number 0..5, in order: black and white, a 16-level gray ramp,
    // a 256-level gray ramp, the 16 VGA colours, the 256 VGA colours, and none for true colour.
    static const std::array<std::vector<std::uint32_t>, 6> kPalettes = {
        std::vector<std::uint32_t>{0x000000, 0xFFFFFF}, grayRamp(16, 17), grayRamp(256, 1),
        std::vector<std::uint32_t>(kVga16.begin(), kVga16.end()), vga256(), std::vector<std::uint32_t>{}};
    // Called only for its range check, so an unknown format throws instead of indexing past the
    // array.
    DibFormatToBitCount(format);
    return kPalettes[static_cast<std::size_t>(format)];
}

// One inch is 127/5000 m, so dpi = ppm × 127 / 5000: 2835 gives 72.0045, rounded to 72.
int PelsPerMeterToDpi(std::int32_t pelsPerMeter) { return RoundToInt(pelsPerMeter * 127.0 / 5000.0); }
std::int32_t DpiToPelsPerMeter(int dpi) { return RoundToInt(dpi * 5000.0 / 127.0); }

void Dib::NewImage(int width, int height, int format, const std::vector<std::uint32_t> *palette, int xDpi,
                   int yDpi)
{
    // Clearing first means that if a check below throws, the Dib is left empty rather than half
    // changed.
    FreeImage();
    const int bits = DibFormatToBitCount(format);
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        std::int64_t{width} * height > kMaxPixels)
        throw EDibError(kInvalidDib);
    // Only formats ordered below dfTrueColor keep a palette. An empty or missing caller palette
    // falls back to the default, and one with more entries than the depth can address is rejected.
    if (format < dfTrueColor) {
        const auto &chosen = palette && !palette->empty() ? *palette : DefaultDibPalette(format);
        if (chosen.size() > (std::size_t{1} << bits)) throw EDibError(kInvalidDib);
        palette_ = chosen;
    }
    width_ = width;
    height_ = height;
    format_ = format;
    bitCount_ = bits;
    scanLineSize_ = static_cast<int>(BytesPerScanLine(width, bits));
    // All bits start at zero: palette index 0 everywhere, or black in true colour.
    bits_.assign(static_cast<std::size_t>(scanLineSize_) * height, 0);
    xPelsPerMeter_ = DpiToPelsPerMeter(xDpi);
    yPelsPerMeter_ = DpiToPelsPerMeter(yDpi);
}

void Dib::FreeImage() { *this = Dib(); }

int Dib::GetPixelIndex(int x, int y) const
{
    const std::uint8_t *line = ScanLine(y);
    switch (bitCount_) {
    // The leftmost pixel sits in the most significant bit, and at 4 bits an even x takes the high
    // nibble; x and y are expected to lie inside the image.
    case 1: return line[x / 8] >> (7 - x % 8) & 1;
    case 4: return x % 2 ? line[x / 2] & 0x0F : line[x / 2] >> 4;
    case 8: return line[x];
    default: throw EDibError("The image does not have a palette");
    }
}

void Dib::SetPixelIndex(int x, int y, int index)
{
    std::uint8_t *line = ScanLine(y);
    switch (bitCount_) {
    case 1: {
        const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        // Any positive index sets the bit; at 4 bits only the low four bits of index are kept.
        line[x / 8] = static_cast<std::uint8_t>(index > 0 ? line[x / 8] | bit : line[x / 8] & ~bit);
        return;
    }
    case 4: {
        std::uint8_t &b = line[x / 2];
        b = static_cast<std::uint8_t>(x % 2 ? (b & 0xF0) | (index & 0x0F) : (b & 0x0F) | (index & 0x0F) << 4);
        return;
    }
    case 8: line[x] = static_cast<std::uint8_t>(index); return;
    default: throw EDibError("The image does not have a palette");
    }
}

std::uint32_t Dib::GetPixel(int x, int y) const
{
    if (format_ == dfTrueColor) {
        const std::uint8_t *p = ScanLine(y) + 3 * x;
        return rgb(p[2], p[1], p[0]);
    }
    const auto index = static_cast<std::size_t>(GetPixelIndex(x, y));
    // An index past the end of a short palette reads as black.
    return index < palette_.size() ? palette_[index] : 0;
}

void Dib::SetPixel(int x, int y, std::uint32_t color)
{
    // A palette image cannot hold any colour, so the nearest palette entry is stored instead.
    if (format_ != dfTrueColor) return SetPixelIndex(x, y, NearestIndex(color));
    std::uint8_t *p = ScanLine(y) + 3 * x;
    p[0] = static_cast<std::uint8_t>(color);
    p[1] = static_cast<std::uint8_t>(color >> 8);
    p[2] = static_cast<std::uint8_t>(color >> 16);
}

int Dib::NearestIndex(std::uint32_t color) const
{
    // Uses squared distance over the three channels. The first of equal candidates wins, an exact
    // match ends the search, and an empty palette yields index 0.
    int best = 0;
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
            const long d = static_cast<long>(palette_[i] >> shift & 0xFF) - static_cast<long>(color >> shift & 0xFF);
            distance += d * d;
        }
        if (bestDistance < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
            if (distance == 0) break;
        }
    }
    return best;
}

Dib LoadPackedDib(std::span<const std::uint8_t> block)
{
    const std::uint8_t *p = block.data();
    const std::size_t size = block.size();
    // Every accepted header holds the 40 bytes of fields read below, so a shorter block is
    // rejected before any read.
    if (size < kInfoHeaderSize) invalid();
    const std::uint32_t headerSize = readU32(p);
    // BITMAPINFOHEADER, its two later extensions with colour masks, BITMAPV4HEADER and BITMAPV5HEADER.
    static constexpr std::array<std::uint32_t, 5> kHeaderSizes = {40, 52, 56, 108, 124};
    if (std::find(kHeaderSizes.begin(), kHeaderSizes.end(), headerSize) == kHeaderSizes.end() || headerSize > size)
        invalid();
    const std::int32_t width = static_cast<std::int32_t>(readU32(p + 4));
    const std::int32_t rawHeight = static_cast<std::int32_t>(readU32(p + 8));
    const std::uint16_t planes = readU16(p + 12);
    const std::uint16_t bits = readU16(p + 14);
    const std::uint32_t compression = readU32(p + 16);
    const std::uint32_t sizeImage = readU32(p + 20);
    const std::int32_t xPels = static_cast<std::int32_t>(readU32(p + 24));
    const std::int32_t yPels = static_cast<std::int32_t>(readU32(p + 28));
    const std::uint32_t clrUsed = readU32(p + 32);
    const std::uint32_t clrImportant = readU32(p + 36);

    const bool topDown = rawHeight < 0;
    // INT32_MIN is refused because negating it for a top-down image would overflow.
    if (rawHeight == INT32_MIN || width <= 0 || rawHeight == 0 || planes != 1) invalid();
    const std::int32_t height = topDown ? -rawHeight : rawHeight;
    static constexpr std::array<int, 6> kBitCounts = {1, 4, 8, 16, 24, 32};
    if (std::find(kBitCounts.begin(), kBitCounts.end(), bits) == kBitCounts.end()) invalid();
    const bool bitFields = compression == kBiBitFields || compression == kBiAlphaBitFields;
    if (compression != kBiRgb && !(bitFields && (bits == 16 || bits == 32))) invalid();

    // Colour table length: ClrUsed, or 2^bits when it is 0; above 8 bits an optional table that
    // only the pixel offset has to skip.
    const std::uint64_t maxColors = bits <= 8 ? std::uint64_t{1} << bits : 256;
    // E.g. 8 bits with ClrUsed 0 means 256 entries, 4 bits with ClrUsed 20 fails, and 24 bits with
    // ClrUsed 0 has no table.
    const std::uint64_t colors = clrUsed ? clrUsed : (bits <= 8 ? maxColors : 0);
    if (colors > maxColors || clrImportant > colors) invalid();

    // Bit-field masks follow a 40-byte header; the larger headers hold them inside.
    std::uint64_t tableOffset = headerSize;
    std::array<std::uint32_t, 3> masks = {};
    // The masks always sit right after the first 40 bytes. With a bare 40-byte header they push
    // the colour table back by 12 bytes, or 16 when an alpha mask follows.
    if (bitFields) {
        const std::uint64_t maskOffset = kInfoHeaderSize;
        if (headerSize == kInfoHeaderSize) tableOffset += compression == kBiAlphaBitFields ? 16 : 12;
        if (tableOffset > size || maskOffset + 12 > size) invalid();
        for (int i = 0; i < 3; ++i) masks[static_cast<std::size_t>(i)] = readU32(p + maskOffset + 4 * i);
    } else if (bits == 16) {
        masks = {0x7C00, 0x03E0, 0x001F};
    } else if (bits == 32) {
        masks = {0xFF0000, 0x00FF00, 0x0000FF};
    }
    const std::uint64_t pixelOffset = tableOffset + colors * 4;
    const std::uint64_t lineSize = static_cast<std::uint64_t>(BytesPerScanLine(width, bits));
    if (width > Dib::kMaxSide || height > Dib::kMaxSide || std::int64_t{width} * height > Dib::kMaxPixels)
        invalid();
    const std::uint64_t pixelBytes = lineSize * static_cast<std::uint64_t>(height);
    // Subtracting from size instead of adding to pixelOffset keeps these comparisons free of
    // overflow.
    if (pixelOffset > size || pixelBytes > size - pixelOffset) invalid();
    // A stated image size must cover the rows (writers that leave it 0 are common).
    if (sizeImage != 0 && (sizeImage < pixelBytes || sizeImage > size - pixelOffset)) invalid();

    std::vector<std::uint32_t> palette;
    if (bits <= 8) {
        for (std::uint64_t i = 0; i < colors; ++i) {
            const std::uint8_t *q = p + tableOffset + 4 * i;
            palette.push_back(rgb(q[2], q[1], q[0]));
        }
    }
    int format = bits > 8 ? dfTrueColor : BitCountToDibFormat(bits);
    // A palette whose every entry has equal red, green and blue turns the image into the matching
    // gray format.
    if (format == dfPalette8 && IsGrayPalette(palette)) format = dfGray8;
    if (format == dfPalette4 && IsGrayPalette(palette)) format = dfGray4;

    Dib dib;
    dib.NewImage(width, height, format, &palette, 0, 0);
    // Non-positive pixels-per-metre values become 0 dpi.
    dib.SetXDpi(xPels > 0 ? PelsPerMeterToDpi(xPels) : 0);
    dib.SetYDpi(yPels > 0 ? PelsPerMeterToDpi(yPels) : 0);

    const std::uint8_t *rows = p + pixelOffset;
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int row = 0; row < height; ++row) {
        // BMP rows run bottom to top unless the height was negative, while Dib row 0 is always the
        // top.
        const std::uint8_t *src = rows + lineSize * static_cast<std::uint64_t>(topDown ? row : height - 1 - row);
        std::uint8_t *dst = dib.ScanLine(row);
        if (bits != 16 && bits != 32) {
            // Source and destination rows have the same padded length here, since both come from
            // BytesPerScanLine with the same depth.
            std::memcpy(dst, src, static_cast<std::size_t>(dib.ScanLineSize()));
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // 16- and 32-bit pixels are widened into the 24-bit B, G, R layout of the true-colour
            // Dib; an alpha mask is not read.
            const std::uint32_t v = bits == 16 ? readU16(src + 2 * x) : readU32(src + 4 * x);
            dst[3 * x] = static_cast<std::uint8_t>(blue.value(v));
            dst[3 * x + 1] = static_cast<std::uint8_t>(green.value(v));
            dst[3 * x + 2] = static_cast<std::uint8_t>(red.value(v));
        }
    }
    return dib;
}

std::vector<std::uint8_t> SavePackedDib(const Dib &dib)
{
    if (dib.Empty()) throw EDibError(kInvalidDib);
    const auto imageSize = static_cast<std::uint32_t>(dib.ScanLineSize()) * static_cast<std::uint32_t>(dib.Height());
    std::vector<std::uint8_t> out;
    out.reserve(kInfoHeaderSize + 4 * dib.Palette().size() + imageSize);
    putU32(out, kInfoHeaderSize);
    putU32(out, static_cast<std::uint32_t>(dib.Width()));
    putU32(out, static_cast<std::uint32_t>(dib.Height()));
    putU16(out, 1);
    putU16(out, static_cast<std::uint16_t>(dib.BitCount()));
    putU32(out, kBiRgb);
    putU32(out, imageSize);
    putU32(out, static_cast<std::uint32_t>(dib.XPelsPerMeter()));
    putU32(out, static_cast<std::uint32_t>(dib.YPelsPerMeter()));
    // ClrUsed is the actual palette length, so a short palette reloads through LoadPackedDib with
    // the same number of entries.
    putU32(out, static_cast<std::uint32_t>(dib.Palette().size()));
    putU32(out, 0);
    for (std::uint32_t c : dib.Palette()) putU32(out, c & 0xFFFFFF);
    for (int row = dib.Height() - 1; row >= 0; --row)
        out.insert(out.end(), dib.ScanLine(row), dib.ScanLine(row) + dib.ScanLineSize());
    return out;
}

std::vector<std::uint8_t> SaveBitmapFile(const Dib &dib)
{
    const std::vector<std::uint8_t> packed = SavePackedDib(dib);
    std::vector<std::uint8_t> out;
    out.reserve(kFileHeaderSize + packed.size());
    out.push_back('B');
    out.push_back('M');
    putU32(out, static_cast<std::uint32_t>(kFileHeaderSize + packed.size()));
    putU32(out, 0);
    // Offset of the pixel rows: an 8-bit image with 256 colours gives 14 + 40 + 1024 = 1078.
    putU32(out, static_cast<std::uint32_t>(kFileHeaderSize + kInfoHeaderSize + 4 * dib.Palette().size()));
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

}  // namespace platform
