/*
 * Decodes binary decisions from adaptive contexts. The constructor loads the first code bytes into
 * the register c_ and sets the interval a_. Each Decode subtracts the context's estimate from a_
 * and picks a symbol. It moves the context along the table and doubles a_ and c_ until a_'s top
 * bit is set, calling byteIn whenever the bit count ct_ runs out. The integer and ID procedures
 * call Decode bit by bit, choosing each next context from the bits decoded so far.
 */
#include "pdf/images/jbig2_arith.h"

#include <array>

#include "pdf/images/jbig2_bitmap.h"

namespace pdf {

namespace {

// Qe, the next estimate after a more and a less probable symbol, and whether the latter swaps
// the more probable symbol.
struct QeRow {
    std::uint16_t qe;
    std::uint8_t nmps, nlps, swap;
};
// The table is indexed by a context's index, which starts at 0. Every nmps and nlps value is below
// 47, so an index never leaves the table.
constexpr std::array<QeRow, 47> kQe = {{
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

}  // namespace

TJBIG2ArithDecoder::TJBIG2ArithDecoder(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {
    // The first byte goes into bits 16 to 23. byteIn adds the next one, and after the shift by 7,
    // ct_ is left at 1 or 0.
    c_ = byteAt(0) << 16;
    byteIn();
    c_ <<= 7;
    ct_ -= 7;
    a_ = 0x8000;
}

void TJBIG2ArithDecoder::byteIn() {
    if (byteAt(at_) == 0xff) {
        // A marker (0xFF then more than 0x8F) ends the data: ones are fed from then on.
        if (byteAt(at_ + 1) > 0x8f) {
            c_ += 0xff00;
            ct_ = 8;
        } else {
            ++at_;
            c_ += byteAt(at_) << 9;
            ct_ = 7;
        }
    } else {
        ++at_;
        c_ += byteAt(at_) << 8;
        ct_ = 8;
    }
}

int TJBIG2ArithDecoder::Decode(TJBIG2Contexts &contexts, std::size_t context) {
    std::uint8_t &index = contexts.index[context];
    std::uint8_t &mps = contexts.mps[context];
    const QeRow &q = kQe[index];
    a_ -= q.qe;
    int d;
    // Only the top 16 bits of c_ are compared with the estimate.
    if ((c_ >> 16) < q.qe) {
        // The less probable symbol, unless the interval left to it is the larger one.
        if (a_ < q.qe) {
            d = mps;
            index = q.nmps;
        } else {
            d = 1 - mps;
            if (q.swap)
                mps = static_cast<std::uint8_t>(1 - mps);
            index = q.nlps;
        }
        a_ = q.qe;
    } else {
        c_ -= static_cast<std::uint32_t>(q.qe) << 16;
        // While a_ keeps its top bit, the more probable symbol comes out without renormalising,
        // and the context stays unchanged.
        if (a_ & 0x8000)
            return mps;
        if (a_ < q.qe) {
            d = 1 - mps;
            if (q.swap)
                mps = static_cast<std::uint8_t>(1 - mps);
            index = q.nlps;
        } else {
            d = mps;
            index = q.nmps;
        }
    }
    // The loop runs at least once. Each pass shifts one bit out of c_, and a new byte is read only
    // when ct_ has reached 0.
    do {
        if (ct_ == 0)
            byteIn();
        a_ <<= 1;
        c_ <<= 1;
        --ct_;
    } while ((a_ & 0x8000) == 0);
    return d;
}

std::optional<std::int64_t> TJBIG2IntegerDecoder::Decode(TJBIG2ArithDecoder &decoder) {
    std::size_t prev = 1;
    const auto bit = [&] {
        const int d = decoder.Decode(contexts_, prev);
        // The context starts at 1 and gains each decoded bit. From 256 on, it keeps its last eight
        // bits with bit 8 set, so it stays within 256 to 511 of the 512 contexts.
        prev = prev < 256 ? (prev << 1 | static_cast<std::size_t>(d)) : (((prev << 1 | static_cast<std::size_t>(d)) & 511) | 256);
        return d;
    };
    const int negative = bit();
    // The prefix picks the range: its width in bits and the offset added to the bits read.
    static constexpr struct {
        int bits;
        std::int64_t offset;
    } kRanges[] = {{2, 0}, {4, 4}, {6, 20}, {8, 84}, {12, 340}, {32, 4436}};
    std::size_t range = 0;
    // At most five 1 bits pick the range, and a 0 ends the prefix. For example, 1, 1, 0 gives
    // range 2: six bits plus 20, so values 20 to 83.
    while (range < 5 && bit())
        ++range;
    std::int64_t value = 0;
    for (int i = 0; i < kRanges[range].bits; ++i)
        value = value << 1 | bit();
    value += kRanges[range].offset;
    // A negative zero stands for out of band.
    if (negative && value == 0)
        return std::nullopt;
    return negative ? -value : value;
}

// The contexts used are prev values below 2^codeLength, since each is read before its last shift.
TJBIG2IdDecoder::TJBIG2IdDecoder(int codeLength) : codeLength_(codeLength), contexts_(std::size_t{1} << codeLength) {}

std::uint32_t TJBIG2IdDecoder::Decode(TJBIG2ArithDecoder &decoder) {
    std::size_t prev = 1;
    for (int i = 0; i < codeLength_; ++i)
        prev = prev << 1 | static_cast<std::size_t>(decoder.Decode(contexts_, prev));
    // The leading 1 is removed. For example, with codeLength 3 and bits 1, 0, 1, prev is 13, and
    // 13 − 8 gives ID 5.
    return static_cast<std::uint32_t>(prev - (std::size_t{1} << codeLength_));
}

}  // namespace pdf
