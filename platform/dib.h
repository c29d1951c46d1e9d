#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/large_block.h"

namespace platform {

// The device-independent bitmap every image road of the scan side shares: the scanner's page, the
// writer's 1-bit input and the metafile player's bitmaps. Six formats:
//   0 black and white (1 bit), 1 gray (4 bits), 2 gray (8 bits), 3 palette (4 bits),
//   4 palette (8 bits), 5 true colour (24 bits, bytes blue, green, red).
// Rows are held top-down in memory (row 0 is the top row), each padded to 4 bytes; the packed DIB
// a scanner hands over stores them bottom-up, and LoadPackedDib/SavePackedDib turn them round.
// Pixel values at the interface are 0xRRGGBB.

// A packed DIB whose header does not match its block, or a bit count no format holds.
class EDibError : public Exception { using Exception::Exception; };

enum DibFormat : std::uint8_t {
    dfBlackWhite = 0,
    dfGray4 = 1,
    dfGray8 = 2,
    dfPalette4 = 3,
    dfPalette8 = 4,
    dfTrueColor = 5,
};

// 1 -> 0, 4 -> 3, 8 -> 4, 24 -> 5; anything else raises "Unsupported bit count".
int BitCountToDibFormat(int bits);
// 0 -> 1, 1 and 3 -> 4, 2 and 4 -> 8, 5 -> 24; anything else raises
// "Internal error: Invalid image format".
int DibFormatToBitCount(int format);
// ((width x bits + 31) div 32) x 4, in 64 bits so that no header can overflow it.
std::int64_t BytesPerScanLine(std::int64_t width, int bits);
// True when every entry has equal red, green and blue.
bool IsGrayPalette(std::span<const std::uint32_t> palette);
// The palette a format gets when none is given (empty for true colour).
const std::vector<std::uint32_t> &DefaultDibPalette(int format);

// Pixels per metre <-> dots per inch through 5000/127, rounded half to even (7874 <-> 200).
int PelsPerMeterToDpi(std::int32_t pelsPerMeter);
std::int32_t DpiToPelsPerMeter(int dpi);

class Dib {
public:
    // Largest width or height accepted, and largest pixel count: far above any page a scanner or a
    // metafile delivers, low enough that a hostile header cannot ask for gigabytes.
    static constexpr int kMaxSide = 1 << 16;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    Dib() = default;

    // A new image of Width x Height in Format, filled with 0. Palette formats without a palette
    // take the format's default one; a palette longer than 2^bits raises. Dpi 0 leaves 0.
    void NewImage(int width, int height, int format, const std::vector<std::uint32_t> *palette = nullptr,
                  int xDpi = 0, int yDpi = 0);
    void FreeImage();
    bool Empty() const { return bits_.empty(); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Format() const { return format_; }
    int BitCount() const { return bitCount_; }
    int ScanLineSize() const { return scanLineSize_; }
    const std::vector<std::uint32_t> &Palette() const { return palette_; }

    // Resolution as pixels per metre (as the header carries it) and as dpi.
    std::int32_t XPelsPerMeter() const { return xPelsPerMeter_; }
    std::int32_t YPelsPerMeter() const { return yPelsPerMeter_; }
    void SetXDpi(int dpi) { xPelsPerMeter_ = DpiToPelsPerMeter(dpi); }
    void SetYDpi(int dpi) { yPelsPerMeter_ = DpiToPelsPerMeter(dpi); }
    int XDpi() const { return PelsPerMeterToDpi(xPelsPerMeter_); }
    int YDpi() const { return PelsPerMeterToDpi(yPelsPerMeter_); }

    // Row Row counted from the top; no range check (callers iterate 0..Height-1).
    std::uint8_t *ScanLine(int row) { return bits_.data() + static_cast<std::size_t>(row) * scanLineSize_; }
    const std::uint8_t *ScanLine(int row) const {
        return bits_.data() + static_cast<std::size_t>(row) * scanLineSize_;
    }
    std::span<const std::uint8_t> Bits() const { return bits_; }

    // 0xRRGGBB, through the palette for formats 0 to 4.
    std::uint32_t GetPixel(int x, int y) const;
    // True colour stores the value; palette formats store the nearest palette index.
    void SetPixel(int x, int y, std::uint32_t color);
    // The raw palette index; "The image does not have a palette" in format 5.
    int GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, int index);
    // The nearest palette entry (least sum of squared differences, the first one winning).
    int NearestIndex(std::uint32_t color) const;

    friend bool operator==(const Dib &, const Dib &) = default;

private:
    int width_ = 0;
    int height_ = 0;
    int format_ = 0;
    int bitCount_ = 0;
    int scanLineSize_ = 0;
    std::int32_t xPelsPerMeter_ = 0;
    std::int32_t yPelsPerMeter_ = 0;
    std::vector<std::uint32_t> palette_;
    // A page's picture is megabytes: in huge pages it is faulted in a few times instead of
    // thousands (a third of writing a 300 dpi grey page went to the faults).
    std::vector<std::uint8_t, TLargeBlockAllocator<std::uint8_t>> bits_;
};

// Reads a packed DIB (BITMAPINFOHEADER or a V4/V5 header, colour table, pixel rows) from the
// block. Every header field is checked against the block: header size, planes, bit count,
// compression, colour count (at most 2^bits), important colours, image size, and the pixel rows
// (scan line x height) within the block; a top-down DIB (negative height) loads the right way
// up. 16- and 32-bit DIBs (plain or with bit-field masks) become true colour; an 8-bit or 4-bit
// palette that is all gray becomes format 2 or 1. RLE compression is refused. Any fault raises
// EDibError "Invalid HDIB".
Dib LoadPackedDib(std::span<const std::uint8_t> block);

// The packed DIB of the image: a 40-byte header (BI_RGB, biSizeImage set, ClrUsed the palette's
// length), the colour table and the rows bottom-up.
std::vector<std::uint8_t> SavePackedDib(const Dib &dib);

// The BMP file image of the packed DIB: the 14-byte "BM" header in front of it.
std::vector<std::uint8_t> SaveBitmapFile(const Dib &dib);

}  // namespace platform
