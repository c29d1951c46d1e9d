#include "platform/dib_handle.h"

#include <cstring>

namespace platform {

namespace {

constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;

// A block of runs paints at most 255 pixels per two bytes; what it leaves unpainted (end of line,
// delta, end of bitmap) is background. Real encoders stay far below one blank row of 8192 pixels
// per end-of-line pair, so a bitmap larger than that measure of its runs (and larger than a page
// any scanner gives) is refused before a buffer of its declared size is made: a few bytes must not
// buy a quarter-gigapixel canvas.
constexpr std::int64_t kRleFreePixels = std::int64_t{1} << 24;
constexpr std::int64_t kRlePixelsPerByte = 4096;

std::uint32_t ReadU32(const std::uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24; }
void PutU32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void Invalid() { throw EDibError("Invalid HDIB"); }

// Writes the pixels of the runs into rows of 1 byte (RLE8) or 1 nibble (RLE4) per pixel, bottom
// row first as the runs come. Pixels past the right edge are dropped; rows past the top end it.
class RleCanvas {
public:
    RleCanvas(std::uint8_t *rows, std::int64_t width, std::int64_t height, std::int64_t stride, int bits)
        : rows_(rows), width_(width), height_(height), stride_(stride), bits_(bits) {}

    void Put(int index) {
        if (x_ < width_ && y_ < height_) {
            std::uint8_t *row = rows_ + y_ * stride_;
            if (bits_ == 8)
                row[x_] = static_cast<std::uint8_t>(index);
            else
                row[x_ / 2] |= static_cast<std::uint8_t>(x_ % 2 ? index & 0x0F : (index & 0x0F) << 4);
        }
        ++x_;
    }
    void EndOfLine() {
        x_ = 0;
        ++y_;
    }
    void Move(int dx, int dy) {
        x_ += dx;
        y_ += dy;
    }
    bool Done() const { return y_ >= height_; }

private:
    std::uint8_t *rows_;
    std::int64_t width_, height_, stride_;
    int bits_;
    std::int64_t x_ = 0, y_ = 0;
};

}  // namespace

std::vector<std::uint8_t> ExpandRleDib(std::span<const std::uint8_t> block) {
    if (block.size() < 40)
        Invalid();
    const std::uint8_t *p = block.data();
    const std::uint32_t headerSize = ReadU32(p);
    const std::uint32_t compression = ReadU32(p + 16);
    if (compression != kBiRle8 && compression != kBiRle4)
        return {block.begin(), block.end()};
    const int bits = p[14] | p[15] << 8;
    const auto width = static_cast<std::int32_t>(ReadU32(p + 4));
    const auto height = static_cast<std::int32_t>(ReadU32(p + 8));
    const std::uint32_t sizeImage = ReadU32(p + 20);
    const std::uint32_t clrUsed = ReadU32(p + 32);
    // Run-length DIBs are bottom-up by definition and carry their own bit count.
    if (bits != (compression == kBiRle8 ? 8 : 4) || width <= 0 || height <= 0 || width > Dib::kMaxSide ||
        height > Dib::kMaxSide || std::int64_t{width} * height > Dib::kMaxPixels || headerSize < 40 ||
        headerSize > block.size())
        Invalid();
    const std::uint64_t colors = clrUsed ? clrUsed : std::uint64_t{1} << bits;
    if (colors > (std::uint64_t{1} << bits))
        Invalid();
    const std::uint64_t dataOffset = headerSize + colors * 4;
    if (dataOffset > block.size())
        Invalid();
    const std::uint64_t available = block.size() - dataOffset;
    const std::uint64_t runBytes = sizeImage ? sizeImage : available;
    if (runBytes > available)
        Invalid();
    const std::int64_t pixels = std::int64_t{width} * height;
    if (pixels > kRleFreePixels && pixels / kRlePixelsPerByte > static_cast<std::int64_t>(runBytes))
        Invalid();

    const std::int64_t stride = BytesPerScanLine(width, bits);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dataOffset + stride * height), 0);
    std::memcpy(out.data(), p, static_cast<std::size_t>(dataOffset));
    PutU32(out.data() + 16, 0);
    PutU32(out.data() + 20, static_cast<std::uint32_t>(stride * height));

    RleCanvas canvas(out.data() + dataOffset, width, height, stride, bits);
    const std::uint8_t *run = p + dataOffset;
    const std::uint8_t *end = run + runBytes;
    auto need = [&](std::uint64_t n) {
        if (static_cast<std::uint64_t>(end - run) < n)
            Invalid();
    };
    while (!canvas.Done()) {
        need(2);
        const int count = run[0];
        const int value = run[1];
        run += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                canvas.Put(bits == 8 ? value : (i % 2 ? value & 0x0F : value >> 4));
        } else if (value == 0) {
            canvas.EndOfLine();
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            need(2);
            canvas.Move(run[0], run[1]);
            run += 2;
        } else {
            // An absolute run of value pixels, padded to a 16-bit boundary.
            const int bytes = bits == 8 ? value : (value + 1) / 2;
            need(static_cast<std::uint64_t>(bytes + (bytes & 1)));
            for (int i = 0; i < value; ++i)
                canvas.Put(bits == 8 ? run[i] : (i % 2 ? run[i / 2] & 0x0F : run[i / 2] >> 4));
            run += bytes + (bytes & 1);
        }
    }
    return out;
}

Dib LoadDibBlock(std::span<const std::uint8_t> block) {
    if (block.size() >= 40) {
        const std::uint32_t compression = ReadU32(block.data() + 16);
        if (compression == kBiRle8 || compression == kBiRle4)
            return LoadPackedDib(ExpandRleDib(block));
    }
    return LoadPackedDib(block);
}

}  // namespace platform
