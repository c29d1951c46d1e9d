/*
 * Reads Huffman-coded JBIG2 data. A bit reader hands out bits most significant first and reports
 * damage at the end of its data. A table gives each line a canonical prefix code, shortest lengths
 * first, and decodes by extending a code one bit at a time until it matches a line, then reading
 * that line's range bits. Tables come from a code table segment's bit-packed lines or from the
 * fixed standard list, which is built once.
 */
#include "pdf/images/jbig2_huffman.h"

#include <array>

#include "pdf/images/jbig2_bitmap.h"

namespace pdf {

unsigned TJBIG2BitReader::Bit() {
    if (bit_ >= size_ * 8)
        JBIG2Damaged("JBIG2 Huffman data ends early");
    const unsigned b = (data_[bit_ >> 3] >> (7 - (bit_ & 7))) & 1u;
    ++bit_;
    return b;
}

// Bits come most significant first; a count of 0 gives 0, and at most 32 fit the result.
std::uint32_t TJBIG2BitReader::Bits(int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = v << 1 | Bit();
    return v;
}

// The start is rounded up to a byte before the check, so bits left in a partly read byte are
// dropped.
const std::uint8_t *TJBIG2BitReader::Bytes(std::size_t count) {
    Align();
    if (count > BytesLeft())
        JBIG2Damaged("JBIG2 coded data runs past its segment");
    const std::uint8_t *at = data_ + bit_ / 8;
    bit_ += count * 8;
    return at;
}

TJBIG2HuffmanTable::TJBIG2HuffmanTable(std::vector<Line> lines) : lines_(std::move(lines)) {
    int maxLength = 0;
    for (const Line &l : lines_) {
        if (l.prefixLength > 32 || l.prefixLength < 0 || l.rangeBits > 32)
            JBIG2Damaged("JBIG2 code table has codes longer than 32 bits");
        maxLength = std::max(maxLength, l.prefixLength);
    }
    // Codes are given out by length, the lines of one length in the table's order.
    codes_.resize(static_cast<std::size_t>(maxLength) + 1);
    // Canonical codes: each length's first code is the previous length's first code plus its
    // count, doubled. Lengths 1, 2, 3, 3 give 0, then (0 + 1) << 1 = 2 (binary 10), then (2 + 1)
    // << 1 = 6 and 7 (110, 111). A line of prefix length 0 gets no code.
    std::uint64_t first = 0, count = 0;
    for (int length = 1; length <= maxLength; ++length) {
        first = (first + count) << 1;
        count = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].prefixLength != length)
                continue;
            const std::uint64_t code = first + count++;
            // A code that needs more than length bits means the lines of this length and the
            // shorter ones overflow the code space.
            if (code >> length)
                JBIG2Damaged("JBIG2 code table has more codes than fit");
            // Codes of one length are pushed in rising order, so each list is sorted as the binary
            // search in Decode needs.
            codes_[static_cast<std::size_t>(length)].emplace_back(static_cast<std::uint32_t>(code), i);
        }
    }
}

// The first length at which the code read so far is in the table decides the line; running past
// the longest length throws damage.
std::optional<std::int64_t> TJBIG2HuffmanTable::Decode(TJBIG2BitReader &bits) const {
    std::uint32_t code = 0;
    for (std::size_t length = 1; length < codes_.size(); ++length) {
        code = code << 1 | bits.Bit();
        const auto &codes = codes_[length];
        const auto it = std::lower_bound(codes.begin(), codes.end(), std::pair<std::uint32_t, std::size_t>{code, 0});
        if (it == codes.end() || it->first != code)
            continue;
        const Line &l = lines_[it->second];
        switch (l.kind) {
        case Line::OutOfBand:
            return std::nullopt;
        case Line::Lower:
            // Lower lines count down from low and upper lines count up, each by a 32-bit
            // magnitude.
            return std::int64_t{l.low} - bits.Bits(32);
        case Line::Upper:
            return std::int64_t{l.low} + bits.Bits(32);
        case Line::Normal:
            break;
        }
        // A normal line adds rangeBits bits to low: in table 1, line {16, 2, 8} has code 10, and 8
        // following bits of value 5 decode to 21; a line of 0 range bits gives low itself.
        return std::int64_t{l.low} + bits.Bits(l.rangeBits);
    }
    JBIG2Damaged("JBIG2 Huffman code not in its table");
}

TJBIG2HuffmanTable TJBIG2HuffmanTable::FromSegment(const std::uint8_t *data, std::size_t size) {
    if (size < 9)
        JBIG2Damaged("JBIG2 code table segment too short");
    const unsigned flags = data[0];
    // Bit 0 adds an out-of-band line; bits 1 to 3 and 4 to 6 give the sizes of the prefix and
    // range fields, less one. Flags 0x42 mean no out-of-band line, prefixes of 2 bits and ranges
    // of 5.
    const int prefixBits = static_cast<int>((flags >> 1) & 7) + 1, rangeBits = static_cast<int>((flags >> 4) & 7) + 1;
    const auto be32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                         std::uint32_t{data[at + 2]} << 8 | data[at + 3]);
    };
    // low and high are big-endian signed 32-bit values after the flag byte; the lines start at
    // byte 9.
    const std::int32_t low = be32(1), high = be32(5);
    if (low >= high)
        JBIG2Damaged("JBIG2 code table covers no values");
    TJBIG2BitReader bits(data + 9, size - 9);
    std::vector<Line> lines;
    // Each line takes bits of the segment, so a table claiming a wide range with short lines
    // ends with its data.
    for (std::int64_t at = low; at < high;) {
        const int prefix = static_cast<int>(bits.Bits(prefixBits)), range = static_cast<int>(bits.Bits(rangeBits));
        if (range > 32)
            JBIG2Damaged("JBIG2 code table line wider than 32 bits");
        lines.push_back({static_cast<std::int32_t>(at), prefix, range});
        // Each line covers 2^range values from at, which is 64-bit so stepping past the int32 top
        // cannot wrap.
        at += std::int64_t{1} << range;
    }
    // Values below low and from high up are covered by unbounded lines, whose prefix lengths
    // follow the range lines in the data.
    lines.push_back({low - 1, static_cast<int>(bits.Bits(prefixBits)), 32, Line::Lower});
    lines.push_back({high, static_cast<int>(bits.Bits(prefixBits)), 32, Line::Upper});
    if (flags & 1)
        lines.push_back({0, static_cast<int>(bits.Bits(prefixBits)), 0, Line::OutOfBand});
    return TJBIG2HuffmanTable(std::move(lines));
}

const TJBIG2HuffmanTable &TJBIG2HuffmanTable::Standard(int n) {
    using L = Line;
    static const std::array<TJBIG2HuffmanTable, 15> kTables = {
        TJBIG2HuffmanTable({{0, 1, 4}, {16, 2, 8}, {272, 3, 16}, {65808, 3, 32, L::Upper}}),
        TJBIG2HuffmanTable({{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 3}, {11, 5, 6}, {75, 6, 32, L::Upper}, {0, 6, 0, L::OutOfBand}}),
        TJBIG2HuffmanTable({{-256, 8, 8}, {0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 4, 3}, {11, 5, 6}, {-257, 8, 32, L::Lower},
                            {75, 7, 32, L::Upper}, {0, 6, 0, L::OutOfBand}}),
        TJBIG2HuffmanTable({{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 3}, {12, 5, 6}, {76, 5, 32, L::Upper}}),
        TJBIG2HuffmanTable({{-255, 7, 8}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 3}, {12, 5, 6}, {-256, 7, 32, L::Lower},
                            {76, 6, 32, L::Upper}}),
        TJBIG2HuffmanTable({{-2048, 5, 10}, {-1024, 4, 9}, {-512, 4, 8}, {-256, 4, 7}, {-128, 5, 6}, {-64, 5, 5}, {-32, 4, 5},
                            {0, 2, 7}, {128, 3, 7}, {256, 3, 8}, {512, 4, 9}, {1024, 4, 10}, {-2049, 6, 32, L::Lower},
                            {2048, 6, 32, L::Upper}}),
        TJBIG2HuffmanTable({{-1024, 4, 9}, {-512, 3, 8}, {-256, 4, 7}, {-128, 5, 6}, {-64, 5, 5}, {-32, 4, 5}, {0, 4, 5},
                            {32, 5, 5}, {64, 5, 6}, {128, 4, 7}, {256, 3, 8}, {512, 3, 9}, {1024, 3, 10}, {-1025, 5, 32, L::Lower},
                            {2048, 5, 32, L::Upper}}),
        TJBIG2HuffmanTable({{-15, 8, 3}, {-7, 9, 1}, {-5, 8, 1}, {-3, 9, 0}, {-2, 7, 0}, {-1, 4, 0}, {0, 2, 1}, {2, 5, 0},
                            {3, 6, 0}, {4, 3, 4}, {20, 6, 1}, {22, 4, 4}, {38, 4, 5}, {70, 5, 6}, {134, 5, 7}, {262, 6, 7},
                            {390, 7, 8}, {646, 6, 10}, {-16, 9, 32, L::Lower}, {1670, 9, 32, L::Upper}, {0, 2, 0, L::OutOfBand}}),
        TJBIG2HuffmanTable({{-31, 8, 4}, {-15, 9, 2}, {-11, 8, 2}, {-7, 9, 1}, {-5, 7, 1}, {-3, 4, 1}, {-1, 3, 1}, {1, 3, 1},
                            {3, 5, 1}, {5, 6, 1}, {7, 3, 5}, {39, 6, 2}, {43, 4, 5}, {75, 4, 6}, {139, 5, 7}, {267, 5, 8},
                            {523, 6, 8}, {779, 7, 9}, {1291, 6, 11}, {-32, 9, 32, L::Lower}, {3339, 9, 32, L::Upper},
                            {0, 2, 0, L::OutOfBand}}),
        TJBIG2HuffmanTable({{-21, 7, 4}, {-5, 8, 0}, {-4, 7, 0}, {-3, 5, 0}, {-2, 2, 2}, {2, 5, 0}, {3, 6, 0}, {4, 7, 0},
                            {5, 8, 0}, {6, 2, 6}, {70, 5, 5}, {102, 6, 5}, {134, 6, 6}, {198, 6, 7}, {326, 6, 8}, {582, 6, 9},
                            {1094, 6, 10}, {2118, 7, 11}, {-22, 8, 32, L::Lower}, {4166, 8, 32, L::Upper}, {0, 2, 0, L::OutOfBand}}),
        TJBIG2HuffmanTable({{1, 1, 0}, {2, 2, 1}, {4, 4, 0}, {5, 4, 1}, {7, 5, 1}, {9, 5, 2}, {13, 6, 2}, {17, 7, 2}, {21, 7, 3},
                            {29, 7, 4}, {45, 7, 5}, {77, 7, 6}, {141, 7, 32, L::Upper}}),
        TJBIG2HuffmanTable({{1, 1, 0}, {2, 2, 0}, {3, 3, 1}, {5, 5, 0}, {6, 5, 1}, {8, 6, 1}, {10, 7, 0}, {11, 7, 1}, {13, 7, 2},
                            {17, 7, 3}, {25, 7, 4}, {41, 8, 5}, {73, 8, 32, L::Upper}}),
        TJBIG2HuffmanTable({{1, 1, 0}, {2, 3, 0}, {3, 4, 0}, {4, 5, 0}, {5, 4, 1}, {7, 3, 3}, {15, 6, 1}, {17, 6, 2}, {21, 6, 3},
                            {29, 6, 4}, {45, 6, 5}, {77, 7, 6}, {141, 7, 32, L::Upper}}),
        TJBIG2HuffmanTable({{-2, 3, 0}, {-1, 3, 0}, {0, 1, 0}, {1, 3, 0}, {2, 3, 0}}),
        TJBIG2HuffmanTable({{-24, 7, 4}, {-8, 6, 2}, {-4, 5, 1}, {-2, 4, 0}, {-1, 3, 0}, {0, 1, 0}, {1, 3, 0}, {2, 4, 0},
                            {3, 5, 1}, {5, 6, 2}, {9, 7, 4}, {-25, 7, 32, L::Lower}, {25, 7, 32, L::Upper}}),
    };
    // n counts from 1, so table B.n sits at index n - 1.
    return kTables[static_cast<std::size_t>(n - 1)];
}

}  // namespace pdf
