#pragma once
// Huffman coding in JBIG2: a bit reader over segment data, code tables (the standard tables B.1
// to B.15 and those a code table segment defines) and decoding with them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pdf {

// Reads bits most significant first, and whole bytes at a byte boundary.
class TJBIG2BitReader {
public:
    TJBIG2BitReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    unsigned Bit();
    std::uint32_t Bits(int count);
    void Align() { bit_ = (bit_ + 7) & ~std::size_t{7}; }
    // Skips count bytes from the next byte boundary; where they start.
    const std::uint8_t *Bytes(std::size_t count);
    std::size_t BytesLeft() const { return size_ - std::min(size_, (bit_ + 7) / 8); }

private:
    const std::uint8_t *data_;
    std::size_t size_, bit_ = 0;
};

// A table of prefix codes, each for one value or a range of them (a lower and an upper range line
// reach without bound), and perhaps one for out of band.
class TJBIG2HuffmanTable {
public:
    struct Line {
        std::int32_t low;
        int prefixLength, rangeBits;
        enum Kind { Normal, Lower, Upper, OutOfBand } kind = Normal;
    };
    explicit TJBIG2HuffmanTable(std::vector<Line> lines);
    // The standard table B.n (1 to 15).
    static const TJBIG2HuffmanTable &Standard(int n);
    // The table a code table segment's data defines.
    static TJBIG2HuffmanTable FromSegment(const std::uint8_t *data, std::size_t size);

    // The next value; nothing for out of band.
    std::optional<std::int64_t> Decode(TJBIG2BitReader &bits) const;
    const std::vector<Line> &Lines() const { return lines_; }

private:
    std::vector<Line> lines_;
    // Per prefix length, the codes of that length sorted, each with its line.
    std::vector<std::vector<std::pair<std::uint32_t, std::size_t>>> codes_;
};

}  // namespace pdf
