#pragma once
// A test-side JBIG2 writer: one page holding one generic region, arithmetic coded with template 0
// and its usual adaptive pixels (no MMR, no typical prediction), as a PDF's JBIG2Decode stream
// embeds it (segments without a file header). Enough to give the decoder real coded data.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The adaptive binary arithmetic coder of the format (the MQ coder), writing bytes.
class MQEncoder {
public:
    void Encode(std::size_t context, int bit) {
        if (context >= index_.size()) {
            index_.resize(context + 1, 0);
            mps_.resize(context + 1, 0);
        }
        const Row &q = kTable[index_[context]];
        a_ -= q.qe;
        if (bit == mps_[context]) {
            if ((a_ & 0x8000) == 0) {
                if (a_ < q.qe)
                    a_ = q.qe;
                else
                    c_ += q.qe;
                index_[context] = q.nmps;
                Renormalize();
            } else {
                c_ += q.qe;
            }
        } else {
            if (a_ < q.qe)
                c_ += q.qe;
            else
                a_ = q.qe;
            if (q.swap)
                mps_[context] = 1 - mps_[context];
            index_[context] = q.nlps;
            Renormalize();
        }
    }

    // Takes over the adaptive state of another coder's contexts [begin, end), as a segment that
    // reuses the coding contexts an earlier one retained.
    void AdoptContexts(const MQEncoder &other, std::size_t begin, std::size_t end) {
        end = std::min(end, other.index_.size());
        if (end > index_.size()) {
            index_.resize(end, 0);
            mps_.resize(end, 0);
        }
        for (std::size_t c = begin; c < end; ++c) {
            index_[c] = other.index_[c];
            mps_[c] = other.mps_[c];
        }
    }

    // Flushes the register and ends with the marker 0xFF 0xAC; the coded bytes.
    std::string Finish() {
        const std::uint32_t temp = c_ + a_;
        c_ |= 0xffff;
        if (c_ >= temp)
            c_ -= 0x8000;
        c_ <<= ct_;
        ByteOut();
        c_ <<= ct_;
        ByteOut();
        if (b_ != 0xff)
            Emit(0xff);
        Emit(0xac);
        // The first byte is the coder's start-up placeholder.
        return out_.substr(1);
    }

private:
    struct Row {
        std::uint32_t qe;
        std::uint8_t nmps, nlps, swap;
    };
    static constexpr std::array<Row, 47> kTable = {{
        {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
        {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
        {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
        {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
        {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
        {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
        {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
        {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
        {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
        {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
    }};

    void Emit(std::uint8_t byte) {
        out_.push_back(static_cast<char>(byte));
        b_ = byte;
    }
    void Renormalize() {
        do {
            a_ <<= 1;
            c_ <<= 1;
            if (--ct_ == 0)
                ByteOut();
        } while ((a_ & 0x8000) == 0);
    }
    void ByteOut() {
        if (b_ == 0xff) {
            Emit(static_cast<std::uint8_t>(c_ >> 20));
            c_ &= 0xfffff;
            ct_ = 7;
        } else if (c_ < 0x8000000) {
            Emit(static_cast<std::uint8_t>(c_ >> 19));
            c_ &= 0x7ffff;
            ct_ = 8;
        } else {
            // The carry goes into the byte already written.
            out_.back() = static_cast<char>(++b_);
            if (b_ == 0xff) {
                c_ &= 0x7ffffff;
                Emit(static_cast<std::uint8_t>(c_ >> 20));
                c_ &= 0xfffff;
                ct_ = 7;
            } else {
                Emit(static_cast<std::uint8_t>(c_ >> 19));
                c_ &= 0x7ffff;
                ct_ = 8;
            }
        }
    }

    std::vector<std::uint8_t> index_, mps_;
    std::uint32_t a_ = 0x8000, c_ = 0;
    int ct_ = 12;
    std::uint8_t b_ = 0;
    std::string out_ = std::string(1, '\0');
};

inline void putBE32(std::string &s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(static_cast<char>((v >> shift) & 0xff));
}

// A segment header (one-byte page association, no referred-to segments) for data of the length.
inline std::string jbig2SegmentHeader(std::uint32_t number, int type, int page, std::size_t length) {
    std::string s;
    putBE32(s, number);
    s.push_back(static_cast<char>(type));
    s.push_back('\0');
    s.push_back(static_cast<char>(page));
    putBE32(s, static_cast<std::uint32_t>(length));
    return s;
}

// A segment header and its data.
inline std::string jbig2Segment(std::uint32_t number, int type, int page, const std::string &data) {
    return jbig2SegmentHeader(number, type, page, data.size()) + data;
}

// One segment's type, page and data.
struct Jbig2SegmentParts {
    int type, page;
    std::string data;
};

// The segments as a whole JBIG2 file: the file header (with the page count, or without it), then
// either each header followed by its data (sequential organisation) or all headers, an end of file
// last, and then all data (random-access organisation). Segments are numbered in order.
inline std::string Jbig2File(const std::vector<Jbig2SegmentParts> &segments, bool sequential, bool pageCountGiven) {
    std::string out = "\x97JB2\r\n\x1a\n";
    out.push_back(static_cast<char>((sequential ? 1 : 0) | (pageCountGiven ? 0 : 2)));
    if (pageCountGiven)
        putBE32(out, 1);
    std::string headers, data;
    std::uint32_t number = 0;
    for (const auto &s : segments) {
        const std::string header = jbig2SegmentHeader(number++, s.type, s.page, s.data.size());
        if (sequential)
            out += header + s.data;
        headers += header;
        data += s.data;
    }
    if (sequential)
        return out;
    return out + headers + jbig2SegmentHeader(number, 51, 0, 0) + data;
}

// The page's pixels, 1 = black, as rows of width values.
using BilevelRows = std::vector<std::vector<std::uint8_t>>;

// A generic region segment's data holding rows [top, top + height) of the page at its place.
inline std::string Jbig2GenericRegion(const BilevelRows &rows, int top, int height) {
    const int width = static_cast<int>(rows.front().size());
    const auto px = [&](int x, int y) -> unsigned {
        return x >= 0 && y >= 0 && x < width ? rows[static_cast<std::size_t>(top + y)][static_cast<std::size_t>(x)] : 0;
    };
    MQEncoder coder;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Template 0 with the adaptive pixels at (3, -1), (-3, -1), (2, -2), (-2, -2).
            const unsigned context = px(x - 1, y) | px(x - 2, y) << 1 | px(x - 3, y) << 2 | px(x - 4, y) << 3 |
                                     px(x + 3, y - 1) << 4 | px(x + 2, y - 1) << 5 | px(x + 1, y - 1) << 6 |
                                     px(x, y - 1) << 7 | px(x - 1, y - 1) << 8 | px(x - 2, y - 1) << 9 |
                                     px(x - 3, y - 1) << 10 | px(x + 2, y - 2) << 11 | px(x + 1, y - 2) << 12 |
                                     px(x, y - 2) << 13 | px(x - 1, y - 2) << 14 | px(x - 2, y - 2) << 15;
            coder.Encode(context, static_cast<int>(px(x, y)));
        }
    std::string region;  // region information, generic flags, adaptive pixels, coded data
    putBE32(region, static_cast<std::uint32_t>(width));
    putBE32(region, static_cast<std::uint32_t>(height));
    putBE32(region, 0);
    putBE32(region, static_cast<std::uint32_t>(top));
    region.push_back('\0');
    region.push_back('\0');
    for (const int v : {3, -1, -3, -1, 2, -2, -2, -2})
        region.push_back(static_cast<char>(v));
    return region + coder.Finish();
}

// Page information: size, resolution unknown, flags 0, striping (0: none).
inline std::string Jbig2PageInformation(std::uint32_t width, std::uint32_t height, std::uint16_t striping) {
    std::string info;
    putBE32(info, width);
    putBE32(info, height);
    putBE32(info, 0);
    putBE32(info, 0);
    info.push_back('\0');
    info.push_back(static_cast<char>(striping >> 8));
    info.push_back(static_cast<char>(striping & 0xff));
    return info;
}

// The embedded stream of a page of the rows' size holding them as one immediate generic region.
inline std::string Jbig2GenericPage(const BilevelRows &rows) {
    const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows.front().size());
    const auto info = Jbig2PageInformation(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 0);
    return jbig2Segment(0, 48, 1, info) +
           jbig2Segment(1, 38, 1, Jbig2GenericRegion(rows, 0, height)) + jbig2Segment(2, 49, 1, "");
}

// The same page striped, its height left unknown in the page information as a scanner writes it:
// a generic region and an end of stripe per stripe of stripeHeight rows.
inline std::string Jbig2StripedPage(const BilevelRows &rows, int stripeHeight) {
    const int height = static_cast<int>(rows.size()), width = static_cast<int>(rows.front().size());
    std::uint32_t number = 0;
    std::string out = jbig2Segment(number++, 48, 1,
                                   Jbig2PageInformation(static_cast<std::uint32_t>(width), 0xffffffff,
                                                        static_cast<std::uint16_t>(0x8000 | stripeHeight)));
    for (int top = 0; top < height; top += stripeHeight) {
        const int rowsHere = std::min(stripeHeight, height - top);
        out += jbig2Segment(number++, 38, 1, Jbig2GenericRegion(rows, top, rowsHere));
        std::string end;
        putBE32(end, static_cast<std::uint32_t>(top + rowsHere - 1));
        out += jbig2Segment(number++, 50, 1, end);
    }
    return out + jbig2Segment(number, 49, 1, "");
}

// Bits written as '0' and '1' characters, as bytes padded with zeros.
inline std::string jbig2Bits(const std::string &bits) {
    std::string out((bits.size() + 7) / 8, '\0');
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
}

// A segment header referring to earlier segments (numbers below 256).
inline std::string jbig2ReferringSegment(std::uint32_t number, int type, const std::string &refs, const std::string &data) {
    std::string s;
    putBE32(s, number);
    s.push_back(static_cast<char>(type));
    s.push_back(static_cast<char>(refs.size() << 5));
    s += refs;
    s.push_back('\1');
    putBE32(s, static_cast<std::uint32_t>(data.size()));
    return s + data;
}

// The ring the Huffman text page places: 8 x 8 pixels, rows from the top.
constexpr std::uint8_t kJbig2Ring[8] = {0x3c, 0x42, 0x81, 0x81, 0x81, 0x81, 0x42, 0x3c};

// A page of Huffman-coded text as a PDF carries it: JBIG2Globals holding a symbol dictionary of
// one symbol, the ring (its height and width coded with the standard tables, its collective bitmap
// stored uncompressed), and the page's data holding a text region that places the ring with its top
// left at (x, y), both below 256. The region's first S and strip T are coded with two code table
// segments of its own, its S steps with the standard table (which ends the strip). The region may
// claim more instances than the one its data codes.
struct Jbig2TextPage {
    std::string globals, data;
};
inline Jbig2TextPage Jbig2HuffmanTextPage(std::uint32_t width, std::uint32_t height, int x, int y,
                                          std::uint32_t instances = 1) {
    const auto binary = [](int v, int n) {
        std::string b;
        for (int i = n - 1; i >= 0; --i)
            b += (v >> i) & 1 ? '1' : '0';
        return b;
    };
    // Symbol dictionary: Huffman, standard tables; one symbol made and exported. Height 8 is
    // 4 + 4 ('1110' 100), width 8 is 3 + 5 ('1110' 101), then the end of the height class ('111111')
    // and a stored collective bitmap (size 0: '0' 0000); export runs 0 and 1.
    std::string dictionary;
    dictionary.push_back('\0');
    dictionary.push_back('\1');
    putBE32(dictionary, 1);
    putBE32(dictionary, 1);
    dictionary += jbig2Bits("1110100" "1110101" "111111" "00000");
    dictionary.append(reinterpret_cast<const char *>(kJbig2Ring), 8);
    dictionary += jbig2Bits("00000" "00001");
    // A code table of values 0..255: '0' and 8 bits; below and above the range '10' and '11'.
    std::string table(1, static_cast<char>(1 << 1 | 3 << 4));
    putBE32(table, 0);
    putBE32(table, 256);
    table += jbig2Bits("01" "1000" "10" "10");
    // Text region: Huffman, reference corner top left; first S and strip T from the tables
    // (referred to in that order), S steps from the standard table; one instance.
    std::string region;
    putBE32(region, width);
    putBE32(region, height);
    putBE32(region, 0);
    putBE32(region, 0);
    region.push_back('\0');
    region.push_back('\0');
    region.push_back('\x11');
    region.push_back('\0');
    region.push_back('\x33');
    putBE32(region, instances);
    // Symbol codes: run codes 0 and 1 one bit long, the others unused; the symbol's code length 1.
    std::string runCodes;
    for (int i = 0; i < 35; ++i)
        runCodes += binary(i < 2 ? 1 : 0, 4);
    region += jbig2Bits(runCodes + "1");
    // Strip T 0, then y; first S x; the symbol ('0'); the end of the strip ('01').
    region += jbig2Bits("0" + binary(0, 8) + "0" + binary(y, 8) + "0" + binary(x, 8) + "0" + "01");
    Jbig2TextPage page;
    page.globals = jbig2Segment(0, 0, 0, dictionary);
    page.data = jbig2Segment(1, 48, 1, Jbig2PageInformation(width, height, 0)) + jbig2Segment(2, 53, 1, table) +
                jbig2Segment(3, 53, 1, table) + jbig2ReferringSegment(4, 6, std::string("\0\2\3", 3), region) +
                jbig2Segment(5, 49, 1, "");
    return page;
}

}  // namespace testsupport
