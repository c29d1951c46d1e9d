/*
 * Decodes CCITT fax data, whether one-dimensional, two-dimensional or mixed by K, into packed
 * one-bit rows. The code strings are expanded once into lookup tables over the next 13 bits.
 * FaxDecoder reads each line as a list of positions where the colour changes, then paints and
 * hands out the row. That list becomes the reference line the next two-dimensional line is coded
 * against. DecodeCCITTFax collects the rows into one buffer, while DecodeCCITTFaxRows streams them
 * to a sink.
 */
#include "pdf/images/ccitt_decoder.h"

#include <algorithm>
#include <array>

#include "pdf/canvas/bitmap.h"

namespace pdf {

namespace {

// `bits` is the code as '0'/'1' characters, first bit first; `run` is a run length, or a Mode for
// the mode codes.
struct Code {
    const char *bits;
    int run;
};

// ITU-T T.4 run-length codes.
constexpr Code kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr Code kBlackCodes[] = {
    {"0000110111", 0},      {"010", 1},             {"11", 2},              {"10", 3},
    {"011", 4},             {"0011", 5},            {"0010", 6},            {"00011", 7},
    {"000101", 8},          {"000100", 9},          {"0000100", 10},        {"0000101", 11},
    {"0000111", 12},        {"00000100", 13},       {"00000111", 14},       {"000011000", 15},
    {"0000010111", 16},     {"0000011000", 17},     {"0000001000", 18},     {"00001100111", 19},
    {"00001101000", 20},    {"00001101100", 21},    {"00000110111", 22},    {"00000101000", 23},
    {"00000010111", 24},    {"00000011000", 25},    {"000011001010", 26},   {"000011001011", 27},
    {"000011001100", 28},   {"000011001101", 29},   {"000001101000", 30},   {"000001101001", 31},
    {"000001101010", 32},   {"000001101011", 33},   {"000011010010", 34},   {"000011010011", 35},
    {"000011010100", 36},   {"000011010101", 37},   {"000011010110", 38},   {"000011010111", 39},
    {"000001101100", 40},   {"000001101101", 41},   {"000011011010", 42},   {"000011011011", 43},
    {"000001010100", 44},   {"000001010101", 45},   {"000001010110", 46},   {"000001010111", 47},
    {"000001100100", 48},   {"000001100101", 49},   {"000001010010", 50},   {"000001010011", 51},
    {"000000100100", 52},   {"000000110111", 53},   {"000000111000", 54},   {"000000100111", 55},
    {"000000101000", 56},   {"000001011000", 57},   {"000001011001", 58},   {"000000101011", 59},
    {"000000101100", 60},   {"000001011010", 61},   {"000001100110", 62},   {"000001100111", 63},
    {"0000001111", 64},     {"000011001000", 128},  {"000011001001", 192},  {"000001011011", 256},
    {"000000110011", 320},  {"000000110100", 384},  {"000000110101", 448},  {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// Make-up codes beyond 1728, shared by both colours.
constexpr Code kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// The order matters: kModeOffset is indexed by these values, and only kPass and kHorizontal take
// no offset.
enum Mode { kPass, kHorizontal, kV0, kVR1, kVR2, kVR3, kVL1, kVL2, kVL3 };
constexpr Code kModeCodes[] = {
    {"0001", kPass}, {"001", kHorizontal}, {"1", kV0},         {"011", kVR1},      {"000011", kVR2},
    {"0000011", kVR3}, {"010", kVL1},      {"000010", kVL2}, {"0000010", kVL3},
};
// The column offset of the changing element from b1 for each vertical mode, in Mode order.
constexpr int kModeOffset[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};

// Thirteen bits cover the longest code in the tables (the long black make-up codes), so a single
// peek always holds a whole code.
constexpr int kPeekBits = 13;
constexpr int kEOL = 1;  // 000000000001 in 12 bits

// A decoding table over the next 13 bits: run (or mode) and code length; length 0 for no code.
struct Entry {
    // The run length or Mode of the code that begins the peeked bits.
    std::int16_t value = 0;
    // The code's bit count, and what Skip advances by; zero marks bits that begin no code.
    std::uint8_t length = 0;
};
using Table = std::array<Entry, 1 << kPeekBits>;

// A code of len bits fills every one of the 2^(13 - len) entries whose top len bits equal it, so
// any bits that follow map to the same entry; for example, a 4-bit code fills 512 entries.
template <std::size_t N>
void addCodes(Table &t, const Code (&codes)[N]) {
    for (const Code &c : codes) {
        int len = 0, bits = 0;
        for (const char *p = c.bits; *p; ++p, ++len)
            bits = bits * 2 + (*p == '1');
        const int shift = kPeekBits - len;
        for (int fill = 0; fill < (1 << shift); ++fill)
            t[(bits << shift) | fill] = {static_cast<std::int16_t>(c.run), static_cast<std::uint8_t>(len)};
    }
}

// Built on the first call and shared afterwards; white run codes plus the shared make-up codes.
const Table &whiteTable() {
    static const Table t = [] {
        Table r{};
        addCodes(r, kWhiteCodes);
        addCodes(r, kExtendedCodes);
        return r;
    }();
    return t;
}

const Table &blackTable() {
    static const Table t = [] {
        Table r{};
        addCodes(r, kBlackCodes);
        addCodes(r, kExtendedCodes);
        return r;
    }();
    return t;
}

const Table &modeTable() {
    static const Table t = [] {
        Table r{};
        addCodes(r, kModeCodes);
        return r;
    }();
    return t;
}

// Reads bits first bit first, starting from the most significant bit of each byte; pos_ counts
// bits and may run past the data.
class BitReader {
public:
    explicit BitReader(const std::string &data)
        : data_(reinterpret_cast<const std::uint8_t *>(data.data())), size_(data.size()), bits_(data.size() * 8) {}

    bool AtEnd() const { return pos_ >= bits_; }
    // The next n bits (1 <= n <= 24), zeros past the end: four bytes hold any 24 bits from a bit offset.
    int Peek(int n) const {
        const std::size_t at = pos_ / 8;
        std::uint32_t word = 0;
        // Fast path when four whole bytes remain; otherwise missing bytes read as zero.
        if (at + 4 <= size_) {
            word = std::uint32_t{data_[at]} << 24 | std::uint32_t{data_[at + 1]} << 16 |
                   std::uint32_t{data_[at + 2]} << 8 | data_[at + 3];
        } else {
            for (std::size_t i = 0; i < 4; ++i)
                word = word << 8 | (at + i < size_ ? data_[at + i] : 0u);
        }
        // The left shift drops the bits of the current byte already consumed, and the right shift
        // keeps the top n; at most 7 + 24 bits are needed, which fits in 32.
        return static_cast<int>((word << (pos_ % 8)) >> (32 - n));
    }
    // Unchecked: a skip past the end only makes AtEnd true.
    void Skip(int n) { pos_ += static_cast<std::size_t>(n); }
    // Rounds up to the next byte boundary, e.g. bit 13 to 16; an aligned position is unchanged.
    void AlignToByte() { pos_ = (pos_ + 7) / 8 * 8; }

private:
    const std::uint8_t *data_;
    std::size_t size_, bits_;
    std::size_t pos_ = 0;
};

// Sets bits [from, to) of a packed row.
void fillBits(std::uint8_t *row, int from, int to) {
    if (from >= to)
        return;
    const int first = from / 8, last = (to - 1) / 8;
    // Bits are numbered from the top of each byte, e.g. from 3 to 13 sets 0x1f in byte 0 and 0xf8
    // in byte 1, which is bits 8 to 12.
    const auto head = static_cast<std::uint8_t>(0xff >> (from % 8));
    const auto tail = static_cast<std::uint8_t>(0xff << (7 - (to - 1) % 8));
    if (first == last) {
        // Both ends in one byte: only the bits the two masks share.
        row[first] |= head & tail;
        return;
    }
    row[first] |= head;
    std::fill(row + first + 1, row + last, std::uint8_t{0xff});
    row[last] |= tail;
}

// Holds the current line's change positions (cur_) and the previous line's (ref_), which is
// followed by three copies of Columns so the b1 and b2 searches always find a value.
class FaxDecoder {
public:
    static constexpr int kRowsPerReport = 64;

    // The first reference line holds only these three entries, the same as an all-white line.
    FaxDecoder(const std::string &data, const TCCITTParams &p) : in_(data), p_(p) {
        ref_.assign(3, p.Columns);
    }

    // The rows decoded, each handed to sink as it is made; -1 when progress stopped the decode.
    int Run(const TCCITTRowSink &sink, TPDFDecodeProgress *progress) {
        std::vector<std::uint8_t> row((static_cast<std::size_t>(p_.Columns) + 7) / 8);
        int y = 0;
        for (; y < p_.Rows; ++y) {
            // Every 64 rows, 64 * Columns units are passed to Advance, and a false return abandons
            // the decode with -1.
            if (y % kRowsPerReport == 0 && !Advance(progress, std::int64_t{kRowsPerReport} * p_.Columns))
                return -1;
            // K < 0 codes every line two-dimensionally, while for K > 0 StartLine sets this from
            // the line's tag bit.
            bool twoD = p_.K < 0;
            // A false return ends the data, and y is the count of rows already handed out.
            if (!StartLine(twoD))
                break;
            const bool ok = twoD ? DecodeTwoD() : DecodeOneD();
            std::fill(row.begin(), row.end(), std::uint8_t{0});
            Render(row.data());
            sink(row.data());
            // A line that fails partway is still painted from the changes found so far and
            // counted, then decoding stops.
            if (!ok) {
                ++y;
                break;
            }
            // The finished line becomes the reference, with the sentinels appended after it.
            ref_ = cur_;
            ref_.insert(ref_.end(), 3, p_.Columns);
        }
        return y;
    }

private:
    // Line start: fill bits and EOL codes, the tag bit of mixed coding, the end-of-data marks.
    bool StartLine(bool &twoD) {
        // K < 0: no EOLs come between lines, and only the end-of-block mark or running out of data
        // stops the loop.
        if (p_.K < 0) {
            if (p_.EncodedByteAlign)
                in_.AlignToByte();
            // End of facsimile block: two EOLs.
            if (in_.Peek(12) == kEOL && in_.Peek(24) == ((kEOL << 12) | kEOL))
                return false;
            return !in_.AtEnd();
        }
        bool sawEOL = false;
        // Drops fill zeros until a 1 is within the next 12 bits, so an EOL is left with exactly
        // its eleven leading zeros.
        while (!in_.AtEnd() && in_.Peek(12) == 0)
            in_.Skip(1);
        if (in_.Peek(12) == kEOL) {
            in_.Skip(12);
            sawEOL = true;
            // Return to control: a second EOL right away ends the page.
            if (in_.Peek(12) == kEOL || (p_.K > 0 && in_.Peek(13) == ((1 << 12) | kEOL)))
                return false;
        }
        // Byte alignment is applied only to lines not introduced by an EOL.
        if (!sawEOL && p_.EncodedByteAlign)
            in_.AlignToByte();
        if (in_.AtEnd())
            return false;
        if (p_.K > 0) {
            // The tag bit after the line start: 0 means two-dimensional, 1 means one-dimensional.
            twoD = in_.Peek(1) == 0;
            in_.Skip(1);
        }
        return true;
    }

    // Colour 0 is white and 1 is black. Make-up codes (64 and above) are added up until a
    // terminating code (below 64), e.g. 64 then 5 gives 69. The result is -1 for bits that match
    // no code or are read at the end.
    int ReadRun(int colour) {
        const Table &t = colour ? blackTable() : whiteTable();
        int total = 0;
        for (;;) {
            const Entry e = t[in_.Peek(kPeekBits)];
            // The AtEnd test matters because zeros read past the end can still match a code.
            if (e.length == 0 || in_.AtEnd())
                return -1;
            in_.Skip(e.length);
            total += e.value;
            if (e.value < 64)
                return total;
            // Stops a run of make-up codes that has already passed the line width.
            if (total > p_.Columns)
                return -1;
        }
    }

    void Change(int pos) {
        // Positions are kept within the line and never fall before the previous change, so cur_
        // never decreases.
        pos = std::clamp(pos, 0, p_.Columns);
        if (!cur_.empty())
            pos = std::max(pos, cur_.back());
        cur_.push_back(pos);
    }

    bool DecodeOneD() {
        cur_.clear();
        // Runs alternate starting with white, so a line that begins black opens with a white run
        // of 0.
        int a0 = 0, colour = 0;
        while (a0 < p_.Columns) {
            const int run = ReadRun(colour);
            if (run < 0)
                return false;
            a0 += run;
            Change(a0);
            // Continues from the clamped position, so the line always ends once Columns is
            // reached.
            a0 = cur_.back();
            colour ^= 1;
        }
        return true;
    }

    bool DecodeTwoD() {
        cur_.clear();
        // a0 starts at -1, an imaginary element before the first column, and start below maps it
        // to 0.
        int a0 = -1, colour = 0;
        std::size_t i = 0;
        while (a0 < p_.Columns) {
            // b1: the first change on the reference line right of a0 to the colour opposite a0's.
            while (i > 0 && ref_[i - 1] > a0)
                --i;
            // An even index in ref_ is a change to black and an odd one a change to white; the
            // bound keeps i on the sentinels.
            while (i + 2 < ref_.size() && (ref_[i] <= a0 || static_cast<int>(i & 1) != colour))
                ++i;
            const int b1 = ref_[i], b2 = ref_[std::min(i + 1, ref_.size() - 1)];
            const Entry e = modeTable()[in_.Peek(kPeekBits)];
            if (e.length == 0 || in_.AtEnd())
                return false;
            in_.Skip(e.length);
            const int start = std::max(a0, 0);
            if (e.value == kPass) {
                // Pass mode moves a0 under b2 without a change or a colour switch.
                a0 = std::max(b2, start);
            } else if (e.value == kHorizontal) {
                const int r1 = ReadRun(colour);
                const int r2 = r1 < 0 ? -1 : ReadRun(colour ^ 1);
                if (r2 < 0)
                    return false;
                // Two runs, first in a0's colour, then the other; the colour is unchanged after
                // both changes.
                Change(start + r1);
                Change(start + r1 + r2);
                a0 = cur_.back();
            } else {
                // The changing element is b1 plus the mode's offset, but never left of a0.
                Change(std::max(b1 + kModeOffset[e.value], start));
                a0 = cur_.back();
                colour ^= 1;
            }
        }
        return true;
    }

    // Paints the row from the change positions: black between each even and odd change.
    void Render(std::uint8_t *row) const {
        // An odd number of changes, as left by a failed line, paints its last black run to the end
        // of the row.
        for (std::size_t k = 0; k + 1 <= cur_.size(); k += 2) {
            const int from = cur_[k];
            fillBits(row, from, k + 1 < cur_.size() ? cur_[k + 1] : p_.Columns);
        }
    }

    BitReader in_;
    TCCITTParams p_;
    std::vector<int> ref_, cur_;
};

}  // namespace

int DecodeCCITTFaxRows(const std::string &data, const TCCITTParams &params, const TCCITTRowSink &sink,
                       TPDFDecodeProgress *progress) {
    // A size TPDFBitmap refuses gives 0 rows and never calls the sink.
    if (!TPDFBitmap::SizeAllowed(params.Columns, params.Rows))
        return 0;
    FaxDecoder decoder(data, params);
    return decoder.Run(sink, progress);
}

int DecodeCCITTFax(const std::string &data, const TCCITTParams &params, std::vector<std::uint8_t> &rows,
                   TPDFDecodeProgress *progress) {
    rows.clear();
    if (!TPDFBitmap::SizeAllowed(params.Columns, params.Rows))
        return 0;
    const std::size_t rowBytes = (static_cast<std::size_t>(params.Columns) + 7) / 8;
    // Zero-filled first, so rows the data never reaches stay zero.
    rows.assign(rowBytes * params.Rows, 0);
    std::uint8_t *next = rows.data();
    const int decoded = DecodeCCITTFaxRows(
        data, params, [&](const std::uint8_t *row) { next = std::copy_n(row, rowBytes, next); }, progress);
    // A stopped decode leaves rows empty and returns 0, and only the empty buffer tells it apart
    // from a decode that found no rows.
    if (decoded < 0)
        rows.clear();
    return std::max(decoded, 0);
}

}  // namespace pdf
