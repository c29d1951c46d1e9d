/*
 * Turns the parameters and bytes of SANE frames into a packed device-independent bitmap.
 * SaneFrameBytes checks one frame's parameters and gives the bytes they call for.
 * DibFromSaneFrames runs that check on every frame, matches three single-colour frames to red,
 * green and blue, writes the 40-byte info header and a colour table, then fills the rows
 * bottom-up. Header fields are written little-endian whatever the host's order, while 16-bit
 * samples are read in host order and cut to their high byte.
 */
#include "platform/twain/sane_dib.h"

#include <array>
#include <cstring>

#include "platform/numeric.h"

namespace platform::twain {

namespace {

// Size of the info header that opens the block; the colour table follows it, so the pixels start
// at 40 plus 4 bytes per table entry.
constexpr std::size_t kInfoHeaderSize = 40;

// Stores v low byte first, the order of every header field.
void Put16(std::uint8_t *p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Only packed RGB has three samples per pixel; gray and each single-colour frame of a three-pass
// scan have one.
int ChannelsOf(SANE_Frame format) { return format == SANE_FRAME_RGB ? 3 : 1; }

bool KnownFormat(SANE_Frame format) {
    return format == SANE_FRAME_GRAY || format == SANE_FRAME_RGB || format == SANE_FRAME_RED ||
           format == SANE_FRAME_GREEN || format == SANE_FRAME_BLUE;
}

// Lines of a frame: as announced, else as many whole lines as arrived.
long long LinesOf(const SaneFrame &f) {
    if (f.params.lines >= 0)
        return f.params.lines;
    // Integer division drops a partial last line. bytes_per_line is at least 1 here, since
    // SaneFrameBytes has already required it to cover at least one pixel.
    return static_cast<long long>(f.bytes.size()) / f.params.bytes_per_line;
}

// A sample of a 16-bit frame (host byte order, as SANE sends it) cut to its high byte.
std::uint8_t High(const std::uint8_t *row, long long i) {
    std::uint16_t v;
    // memcpy reads the sample without assuming the row is 2-byte aligned.
    std::memcpy(&v, row + 2 * i, 2);
    return static_cast<std::uint8_t>(v >> 8);
}

std::uint8_t SampleAt(const std::uint8_t *row, long long i, int depth) { return depth == 16 ? High(row, i) : row[i]; }

// An inch is 127/5000 m, so 300 dpi gives 300 * 5000 / 127 = 11811.02, rounded to 11811 pixels per
// metre.
std::int32_t PelsPerMeter(int dpi) { return RoundToInt(dpi * 5000.0 / 127.0); }

}  // namespace

long long SaneFrameBytes(const SANE_Parameters &p) {
    // Accepts only gray, RGB and the three single-colour formats, at 1, 8 or 16 bits.
    if (!KnownFormat(p.format) || (p.depth != 1 && p.depth != 8 && p.depth != 16))
        return -1;
    // Lines may be -1 (unknown, a hand scanner) but no lower; both sides are capped by
    // kMaxSaneSide.
    if (p.pixels_per_line <= 0 || p.pixels_per_line > kMaxSaneSide || p.lines > kMaxSaneSide || p.lines < -1)
        return -1;
    // The packed line in bytes, rounded up: 1000 RGB pixels at 16 bits give (1000 * 3 * 16 + 7) /
    // 8 = 6000.
    const long long needed = (static_cast<long long>(p.pixels_per_line) * ChannelsOf(p.format) * p.depth + 7) / 8;
    // A line may carry up to 64 KiB of padding beyond the packed pixels, no more, and never less
    // than them.
    if (p.bytes_per_line < needed || p.bytes_per_line > needed + 65536)
        return -1;
    // Unknown lines call for 0 bytes, since the frame's length is known only once it ends.
    return p.lines < 0 ? 0 : static_cast<long long>(p.bytes_per_line) * p.lines;
}

std::unique_ptr<GlobalBlock> DibFromSaneFrames(const std::vector<SaneFrame> &frames, int xDpi, int yDpi) {
    // One frame, or three for a three-pass scan; any other count is not an image.
    if (frames.empty() || frames.size() > 3)
        return nullptr;
    for (const SaneFrame &f : frames) {
        if (SaneFrameBytes(f.params) < 0)
            return nullptr;
    }
    const SANE_Parameters &first = frames[0].params;
    const long long width = first.pixels_per_line;
    // For a hand scanner this is the number of whole lines that arrived; zero lines fail just
    // below.
    const long long height = LinesOf(frames[0]);
    const int depth = first.depth;
    if (height <= 0 || height > kMaxSaneSide)
        return nullptr;

    // Which frame carries red, green and blue (three-pass), or the one frame of the image.
    std::array<const SaneFrame *, 3> planes{};
    const bool threePass = frames.size() == 3;
    if (threePass) {
        for (const SaneFrame &f : frames) {
            // RED, GREEN and BLUE map to 0, 1 and 2 by their offset from SANE_FRAME_RED. The set
            // is refused on any other format, a repeated colour, a width, height or depth that
            // differs from the first frame, or 1-bit samples, which the 24-bit merge cannot take.
            const int c = f.params.format - SANE_FRAME_RED;
            if (c < 0 || c > 2 || planes[c] || f.params.pixels_per_line != width || LinesOf(f) != height ||
                f.params.depth != depth || depth == 1)
                return nullptr;
            planes[c] = &f;
        }
    } else if (frames.size() != 1 || (first.format != SANE_FRAME_GRAY && first.format != SANE_FRAME_RGB) ||
               (first.format == SANE_FRAME_RGB && depth == 1)) {
        return nullptr;
    }
    for (const SaneFrame &f : frames) {
        // Each frame must hold its full height of lines, so the row reads below stay inside its
        // bytes.
        if (static_cast<long long>(f.bytes.size()) < height * f.params.bytes_per_line)
            return nullptr;
    }

    const bool colour = threePass || first.format == SANE_FRAME_RGB;
    const int bits = colour ? 24 : (depth == 1 ? 1 : 8);
    const int colours = colour ? 0 : (bits == 1 ? 2 : 256);
    // Rows are rounded up to a multiple of 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 * 4
    // = 32 bytes, and at 1 bit 4 bytes.
    const long long stride = (width * bits + 31) / 32 * 4;
    const long long offset = kInfoHeaderSize + 4LL * colours;

    auto block = std::make_unique<GlobalBlock>();
    block->bytes.resize(static_cast<std::size_t>(offset + stride * height));
    std::uint8_t *dib = block->bytes.data();
    Put32(dib, kInfoHeaderSize);
    Put32(dib + 4, static_cast<std::uint32_t>(width));
    // A positive height marks a bottom-up bitmap, which is why source row y is written at row
    // height - 1 - y.
    Put32(dib + 8, static_cast<std::uint32_t>(height));
    Put16(dib + 12, 1);
    Put16(dib + 14, static_cast<std::uint16_t>(bits));
    Put32(dib + 20, static_cast<std::uint32_t>(stride * height));
    Put32(dib + 24, static_cast<std::uint32_t>(PelsPerMeter(xDpi)));
    Put32(dib + 28, static_cast<std::uint32_t>(PelsPerMeter(yDpi)));
    Put32(dib + 32, static_cast<std::uint32_t>(colours));
    for (int i = 0; i < colours; ++i) {
        // Line art: index 0 white, 1 black; gray: index = level.
        const std::uint8_t level = bits == 1 ? static_cast<std::uint8_t>(i == 0 ? 255 : 0) : static_cast<std::uint8_t>(i);
        // Each table entry is 4 bytes (blue, green, red, reserved); only the three colour bytes
        // are set.
        std::uint8_t *q = dib + kInfoHeaderSize + 4 * i;
        q[0] = q[1] = q[2] = level;
    }

    std::uint8_t *pixels = dib + offset;
    for (long long y = 0; y < height; ++y) {
        std::uint8_t *out = pixels + (height - 1 - y) * stride;
        if (threePass) {
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t *in = planes[c]->bytes.data() + y * planes[c]->params.bytes_per_line;
                for (long long x = 0; x < width; ++x)
                    out[3 * x + 2 - c] = SampleAt(in, x, depth);
            }
            continue;
        }
        const std::uint8_t *in = frames[0].bytes.data() + y * first.bytes_per_line;
        if (colour && depth == 8) {
            for (long long x = 0; x < width; ++x) {
                // Swaps SANE's red, green, blue order into the bitmap's blue, green, red.
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        } else if (colour) {
            for (long long x = 0; x < width; ++x) {
                // Same swap for 16-bit RGB: 3x + 2 indexes the pixel's 16-bit blue sample.
                out[3 * x] = High(in, 3 * x + 2);
                out[3 * x + 1] = High(in, 3 * x + 1);
                out[3 * x + 2] = High(in, 3 * x);
            }
        } else if (depth == 1) {
            const long long used = (width + 7) / 8;
            // SANE line art packs 8 pixels per byte with the leftmost in the high bit, as the
            // bitmap does, so only the bytes in use are copied.
            std::memcpy(out, in, static_cast<std::size_t>(used));
            if (width % 8)
                out[used - 1] &= static_cast<std::uint8_t>(0xFF00 >> (width % 8));
        } else if (depth == 8) {
            // 8-bit gray copies as it is, since each level is its own index in the gray table.
            std::memcpy(out, in, static_cast<std::size_t>(width));
        } else {
            for (long long x = 0; x < width; ++x)
                out[x] = High(in, x);
        }
    }
    return block;
}

}  // namespace platform::twain
