/*
 * Codes a one-bit-per-pixel image as CCITT fax data and appends it to the caller's string.
 * CompressRows complements each row and hands it to one of two coders. EncodeLine1D writes
 * alternating white and black run lengths; EncodeLine2D codes each change against the previous row
 * in pass, vertical or horizontal mode. Both find changes with FindNextChange and write Huffman
 * codes through PutRunLength and PutBits. PutBits gathers bits most significant first in a 64-bit
 * buffer and moves them out four bytes at a time, so FlushBits has to run after the last line to
 * pad and write what is left.
 */
#include "pdf/writer/ccitt_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>

#include "platform/exceptions.h"

namespace pdfwriter {

namespace {

// A Huffman code is the low length bits of value, written most significant first; for example {4,
// 0x07} is the bits 0111.
struct Code {
    std::uint16_t length;
    std::uint16_t value;
};

// Terminating codes for runs 0..63, then make-up codes for 64..1728 in steps of 64.
constexpr std::array<Code, 64 + 27> kWhite = {{
    {8, 0x35}, {6, 0x07}, {4, 0x07}, {4, 0x08}, {4, 0x0B}, {4, 0x0C}, {4, 0x0E}, {4, 0x0F},
    {5, 0x13}, {5, 0x14}, {5, 0x07}, {5, 0x08}, {6, 0x08}, {6, 0x03}, {6, 0x34}, {6, 0x35},
    {6, 0x2A}, {6, 0x2B}, {7, 0x27}, {7, 0x0C}, {7, 0x08}, {7, 0x17}, {7, 0x03}, {7, 0x04},
    {7, 0x28}, {7, 0x2B}, {7, 0x13}, {7, 0x24}, {7, 0x18}, {8, 0x02}, {8, 0x03}, {8, 0x1A},
    {8, 0x1B}, {8, 0x12}, {8, 0x13}, {8, 0x14}, {8, 0x15}, {8, 0x16}, {8, 0x17}, {8, 0x28},
    {8, 0x29}, {8, 0x2A}, {8, 0x2B}, {8, 0x2C}, {8, 0x2D}, {8, 0x04}, {8, 0x05}, {8, 0x0A},
    {8, 0x0B}, {8, 0x52}, {8, 0x53}, {8, 0x54}, {8, 0x55}, {8, 0x24}, {8, 0x25}, {8, 0x58},
    {8, 0x59}, {8, 0x5A}, {8, 0x5B}, {8, 0x4A}, {8, 0x4B}, {8, 0x32}, {8, 0x33}, {8, 0x34},
    // 64 .. 1728
    {5, 0x1B}, {5, 0x12}, {6, 0x17}, {7, 0x37}, {8, 0x36}, {8, 0x37}, {8, 0x64}, {8, 0x65},
    {8, 0x68}, {8, 0x67}, {9, 0xCC}, {9, 0xCD}, {9, 0xD2}, {9, 0xD3}, {9, 0xD4}, {9, 0xD5},
    {9, 0xD6}, {9, 0xD7}, {9, 0xD8}, {9, 0xD9}, {9, 0xDA}, {9, 0xDB}, {9, 0x98}, {9, 0x99},
    {9, 0x9A}, {6, 0x18}, {9, 0x9B},
}};

// Same layout as kWhite: index n codes a run of n for n below 64, and index 63 + n codes the
// make-up run of 64 * n.
constexpr std::array<Code, 64 + 27> kBlack = {{
    {10, 0x37}, {3, 0x02}, {2, 0x03}, {2, 0x02}, {3, 0x03}, {4, 0x03}, {4, 0x02}, {5, 0x03},
    {6, 0x05}, {6, 0x04}, {7, 0x04}, {7, 0x05}, {7, 0x07}, {8, 0x04}, {8, 0x07}, {9, 0x18},
    {10, 0x17}, {10, 0x18}, {10, 0x08}, {11, 0x67}, {11, 0x68}, {11, 0x6C}, {11, 0x37}, {11, 0x28},
    {11, 0x17}, {11, 0x18}, {12, 0xCA}, {12, 0xCB}, {12, 0xCC}, {12, 0xCD}, {12, 0x68}, {12, 0x69},
    {12, 0x6A}, {12, 0x6B}, {12, 0xD2}, {12, 0xD3}, {12, 0xD4}, {12, 0xD5}, {12, 0xD6}, {12, 0xD7},
    {12, 0x6C}, {12, 0x6D}, {12, 0xDA}, {12, 0xDB}, {12, 0x54}, {12, 0x55}, {12, 0x56}, {12, 0x57},
    {12, 0x64}, {12, 0x65}, {12, 0x52}, {12, 0x53}, {12, 0x24}, {12, 0x37}, {12, 0x38}, {12, 0x27},
    {12, 0x28}, {12, 0x58}, {12, 0x59}, {12, 0x2B}, {12, 0x2C}, {12, 0x5A}, {12, 0x66}, {12, 0x67},
    // 64 .. 1728
    {10, 0x0F}, {12, 0xC8}, {12, 0xC9}, {12, 0x5B}, {12, 0x33}, {12, 0x34}, {12, 0x35}, {13, 0x6C},
    {13, 0x6D}, {13, 0x4A}, {13, 0x4B}, {13, 0x4C}, {13, 0x4D}, {13, 0x72}, {13, 0x73}, {13, 0x74},
    {13, 0x75}, {13, 0x76}, {13, 0x77}, {13, 0x52}, {13, 0x53}, {13, 0x54}, {13, 0x55}, {13, 0x5A},
    {13, 0x5B}, {13, 0x64}, {13, 0x65},
}};

// Make-up codes 1792 .. 2560 shared by both colours.
constexpr std::array<Code, 13> kExtended = {{
    {11, 0x08}, {11, 0x0C}, {11, 0x0D}, {12, 0x12}, {12, 0x13}, {12, 0x14}, {12, 0x15},
    {12, 0x16}, {12, 0x17}, {12, 0x1C}, {12, 0x1D}, {12, 0x1E}, {12, 0x1F},
}};

constexpr Code kPass = {4, 0x1};
constexpr Code kHorizontal = {3, 0x1};
// Vertical modes for b1 - a1 = -3 .. 3: VR3, VR2, VR1, V0, VL1, VL2, VL3.
constexpr std::array<Code, 7> kVertical = {{{7, 0x03}, {6, 0x03}, {3, 0x03}, {1, 0x1}, {3, 0x02}, {6, 0x02}, {7, 0x02}}};
// Eleven zeros and a one; two in a row end a T.6 block.
constexpr Code kEndOfLine = {12, 0x001};

// Pixel x of a packed row, with the leftmost pixel in each byte's top bit.
bool pixel(const std::uint8_t *line, int x) { return (line[x >> 3] >> (7 - (x & 7))) & 1; }

}  // namespace

int TCCITTCompression::FindNextChange(const std::uint8_t *line, int start, int colour, int end)
{
    if (start >= end) return end;
    // Bits that differ from the colour are set after XOR with the fill: the first set bit is the
    // change. The partial first byte, then eight bytes at a time, then single bytes.
    const std::uint8_t fill = colour ? 0xFF : 0x00;
    int x = start;
    // For a start inside a byte, shifting left by the bit index drops the pixels before start, so
    // countl_zero counts from start. Example: start 3 and byte 0x10 with colour 0 give 0x80, with
    // no leading zeros, so the change is at 3.
    if (const int bit = x & 7) {
        const auto rest = static_cast<std::uint8_t>((line[x >> 3] ^ fill) << bit);
        // The min stops a hit in pad bits beyond end from counting.
        if (rest) return std::min(x + std::countl_zero(rest), end);
        // No change in this byte, so the search goes on at the next byte boundary.
        x += 8 - bit;
    }
    const std::uint64_t fill64 = colour ? ~std::uint64_t{0} : 0;
    // The 64-pixel steps run only while all 64 pixels lie before end, so they never read past the
    // line; the bytes are packed big-endian so the word's top bit is the leftmost pixel.
    while (x + 64 <= end) {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word = word << 8 | line[(x >> 3) + i];
        word ^= fill64;
        if (word) return x + std::countl_zero(word);
        x += 64;
    }
    // Byte-wise tail; the last byte may hold pad bits past end, hence the min.
    while (x < end) {
        const auto other = static_cast<std::uint8_t>(line[x >> 3] ^ fill);
        if (other) return std::min(x + std::countl_zero(other), end);
        x += 8;
    }
    return end;
}

void TCCITTCompression::PutBits(std::uint32_t value, int count)
{
    // The value is masked to count bits so stray high bits cannot spill into earlier codes; count
    // is at most 13 in every call here.
    bitBuffer_ = (bitBuffer_ << count) | (value & ((1u << count) - 1));
    bitCount_ += count;
    // Four bytes at a time: codes are at most 13 bits, so 32 + 13 bits never overflow the buffer.
    if (bitCount_ >= 32) {
        bitCount_ -= 32;
        // The oldest 32 unsent bits sit just above the bitCount_ bits still waiting; older bits
        // still in the buffer are cut off by the cast and later shifted out.
        const auto word = static_cast<std::uint32_t>(bitBuffer_ >> bitCount_);
        const char bytes[4] = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                               static_cast<char>(word >> 8), static_cast<char>(word)};
        output_.append(bytes, 4);
    }
}

void TCCITTCompression::FlushBits()
{
    // Zero bits up to the next byte boundary; after the loop bitCount_ is 0, so the buffer starts
    // empty again.
    if (bitCount_ % 8) PutBits(0, 8 - bitCount_ % 8);
    while (bitCount_ >= 8) {
        bitCount_ -= 8;
        output_ += static_cast<char>(bitBuffer_ >> bitCount_);
    }
    bitBuffer_ = 0;
}

void TCCITTCompression::PutRunLength(int run, bool black)
{
    const auto &table = black ? kBlack : kWhite;
    // One make-up code plus a terminating code reaches at most 2560 + 63 = 2623, so longer runs
    // first take 2560 make-ups. Example: 3000 writes one 2560 code and leaves 440.
    while (run > 2623) {
        PutBits(kExtended.back().value, kExtended.back().length);
        run -= 2560;
    }
    if (run > 63) {
        // Make-up multiples 1..27 come from the colour's table and 28..40 from kExtended. Example:
        // 440 gives 6, which writes the 384 code at table[69] and then a terminating 56.
        const int makeUp = run / 64;
        const Code code = makeUp <= 27 ? table[static_cast<std::size_t>(63 + makeUp)]
                                       : kExtended[static_cast<std::size_t>(makeUp - 28)];
        PutBits(code.value, code.length);
        run -= makeUp * 64;
    }
    // Every run ends with a terminating code, even a run of 0, which a line starting black needs
    // for its empty first white run.
    PutBits(table[static_cast<std::size_t>(run)].value, table[static_cast<std::size_t>(run)].length);
}

void TCCITTCompression::EncodeLine1D(const std::uint8_t *line, int width)
{
    int x = 0;
    // Runs alternate starting from white, so a line whose first pixel is black starts with a white
    // run of 0.
    int colour = 0;
    while (x < width) {
        const int next = FindNextChange(line, x, colour, width);
        PutRunLength(next - x, colour);
        x = next;
        colour ^= 1;
    }
}

void TCCITTCompression::EncodeLine2D(const std::uint8_t *line, const std::uint8_t *reference, int width)
{
    int a0 = 0;
    // a1 and b1 start at the first black pixel of each row, or at 0 if the row begins black, as if
    // an imaginary white element came before the line.
    int a1 = pixel(line, 0) ? 0 : FindNextChange(line, 0, 0, width);
    int b1 = pixel(reference, 0) ? 0 : FindNextChange(reference, 0, 0, width);
    for (;;) {
        // b2 is the next change after b1 on the reference row, or width once b1 is past the end.
        const int b2 = b1 < width ? FindNextChange(reference, b1, pixel(reference, b1), width) : width;
        // Pass mode: the reference run b1..b2 ends before a1, so a0 moves under b2 and the colour
        // stays.
        if (b2 < a1) {
            PutBits(kPass.value, kPass.length);
            a0 = b2;
        } else if (const int d = b1 - a1; d >= -3 && d <= 3) {
            const Code code = kVertical[static_cast<std::size_t>(d + 3)];
            PutBits(code.value, code.length);
            a0 = a1;
        } else {
            // Horizontal mode: a2, the change after a1, ends the second of the two run lengths
            // coded.
            const int a2 = a1 < width ? FindNextChange(line, a1, pixel(line, a1), width) : width;
            PutBits(kHorizontal.value, kHorizontal.length);
            // The imaginary element before the line is white.
            const bool white = (a0 == 0 && a1 == 0) || !pixel(line, a0);
            PutRunLength(a1 - a0, !white);
            PutRunLength(a2 - a1, white);
            a0 = a2;
        }
        // Coding stops once a0 reaches the end of the line.
        if (a0 >= width) break;
        // The colour at a0 is the colour of the next run, and a1 is where that run ends.
        const int colour = pixel(line, a0);
        a1 = FindNextChange(line, a0, colour, width);
        // The first search finds the first reference pixel at or after a0 with a0's colour; the
        // second finds the next pixel of the other colour, which is b1.
        b1 = FindNextChange(reference, a0, !colour, width);
        b1 = FindNextChange(reference, b1, colour, width);
    }
}

void TCCITTCompression::CompressRows(const std::uint8_t *rows, std::size_t stride, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    // Rows are padded to whole bytes; pad bits past width are never coded because every search
    // stops at width.
    const std::size_t bytesPerLine = (static_cast<std::size_t>(width) + 7) / 8;
    // Reserves an eighth of the raw size as a guess at the compressed size; output_ keeps its
    // earlier contents.
    output_.reserve(output_.size() + bytesPerLine * static_cast<std::size_t>(height) / 8);
    // The first reference row is all zero, which after the complement is an all-white line.
    std::vector<std::uint8_t> line(bytesPerLine), reference(bytesPerLine, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *src = rows + stride * static_cast<std::size_t>(y);
        // Each byte is complemented so a bitmap bit 1 becomes 0, the white that every line's
        // coding starts from.
        for (std::size_t i = 0; i < bytesPerLine; ++i) line[i] = static_cast<std::uint8_t>(~src[i]);
        switch (kind_) {
        case 0: EncodeLine1D(line.data(), width); break;
        case 1:
            // Kind 1 writes an end-of-line and then tag bit 0, which marks the following line as
            // two-dimensionally coded.
            PutBits(kEndOfLine.value, kEndOfLine.length);
            PutBits(0, 1);
            EncodeLine2D(line.data(), reference.data(), width);
            // The coded row becomes the next reference, and the old reference buffer is
            // overwritten by the next row.
            line.swap(reference);
            break;
        default:
            EncodeLine2D(line.data(), reference.data(), width);
            line.swap(reference);
            break;
        }
    }
    // Kind 2 ends with two end-of-lines, the end-of-facsimile-block.
    if (kind_ == 2) {
        PutBits(kEndOfLine.value, kEndOfLine.length);
        PutBits(kEndOfLine.value, kEndOfLine.length);
    }
    FlushBits();
}

void TCCITTCompression::Compress(const platform::Dib &bitmap)
{
    if (bitmap.Empty()) return;
    if (bitmap.BitCount() != 1) throw platform::Exception("Not b/w image.");
    // ScanLineSize serves as the stride, so each row starts on the bitmap's own row boundary.
    CompressRows(bitmap.Bits().data(), static_cast<std::size_t>(bitmap.ScanLineSize()), bitmap.Width(),
                 bitmap.Height());
}

void CCITTCompressBitmap(const platform::Dib &bitmap, std::string &output, int kind)
{
    // A temporary encoder appends to output, and whatever is already in it stays.
    TCCITTCompression(output, kind).Compress(bitmap);
}

}  // namespace pdfwriter
