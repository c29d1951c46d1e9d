#pragma once
// A test-side JBIG2 writer for what refines and places symbols: generic refinement regions, text
// regions (arithmetic and Huffman, with refined instances) and symbol dictionaries (generic
// symbols, refinement and aggregation, and dictionaries that retain or reuse their bitmap coding
// contexts). It knows the bitmaps it codes, so a test compares a decode with what was meant.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/images/jbig2_huffman.h"
#include "support/jbig2_encoder.h"

namespace testsupport {

inline int jbig2Width(const BilevelRows &b) { return b.empty() ? 0 : static_cast<int>(b.front().size()); }
inline int jbig2Height(const BilevelRows &b) { return static_cast<int>(b.size()); }

// A pixel, 0 outside the bitmap.
inline unsigned jbig2Pixel(const BilevelRows &b, int x, int y) {
    return x >= 0 && y >= 0 && y < jbig2Height(b) && x < jbig2Width(b) ? b[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] : 0;
}

inline BilevelRows jbig2Blank(int width, int height) {
    return BilevelRows(static_cast<std::size_t>(height), std::vector<std::uint8_t>(static_cast<std::size_t>(width), 0));
}

// ORs a bitmap into another with its top left at (x, y), as text regions and aggregates place.
inline void jbig2Place(BilevelRows &into, const BilevelRows &b, int x, int y) {
    for (int r = 0; r < jbig2Height(b); ++r)
        for (int c = 0; c < jbig2Width(b); ++c)
            if (y + r >= 0 && y + r < jbig2Height(into) && x + c >= 0 && x + c < jbig2Width(into))
                into[static_cast<std::size_t>(y + r)][static_cast<std::size_t>(x + c)] |= b[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
}

// The bits a symbol ID takes for n symbols: the least with 2^bits >= n.
inline int jbig2CodeLength(std::size_t n) {
    int bits = 0;
    while ((std::size_t{1} << bits) < n)
        ++bits;
    return bits;
}

// How a bitmap is refined: template, its adaptive pixels (current image, then reference; template
// 0 only), typical prediction, and the reference's offset.
struct Jbig2Refine {
    int templ = 0;
    int at[4] = {-1, -1, -1, -1};
    bool tpgron = false;
    int dx = 0, dy = 0;
};

// How a generic region codes its bitmap: template, adaptive pixels (four for template 0, one for
// the others) and typical prediction.
struct Jbig2GenericCoding {
    int templ = 0;
    int at[8] = {3, -1, -3, -1, 2, -2, -2, -2};
    bool tpgdon = false;
};

// One symbol instance of a text region (or of an aggregate symbol): the symbol, where its top left
// goes, and, when refined, the size and offset deltas and the bitmap the refinement makes. A
// refined instance without a bitmap claims its size and codes no pixels: a hostile stream's.
struct Jbig2Instance {
    int id = 0, s = 0, t = 0;
    bool refined = false;
    int rdw = 0, rdh = 0, rdx = 0, rdy = 0;
    BilevelRows bitmap{};  // the refined bitmap, when refined
};

// The arithmetic-coded data of one segment. Each decoding procedure keeps its own contexts.
class Jbig2ArithmeticWriter {
public:
    enum Family : std::size_t { Generic, Refinement, IADH, IADW, IAEX, IAAI, IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY, IAID };
    static constexpr std::size_t kFamily = std::size_t{1} << 16;

    void Bit(Family f, std::size_t context, int bit) { mq_.Encode(f * kFamily + context, bit); }

    // The arithmetic integer coding of a value (negative zero being out of band).
    void Integer(Family f, std::int64_t value) { integer(f, value < 0, value < 0 ? -value : value); }
    void OutOfBand(Family f) { integer(f, true, 0); }

    void SymbolId(int codeLength, int id) {
        std::size_t prev = 1;
        for (int i = codeLength - 1; i >= 0; --i) {
            const int b = (id >> i) & 1;
            Bit(IAID, prev, b);
            prev = prev << 1 | static_cast<std::size_t>(b);
        }
    }

    // A bitmap with a generic template, its adaptive pixels and perhaps typical prediction (a
    // row equal to the one above is not coded). Context bits in the standard's order, which the
    // typical-prediction contexts are written in.
    void GenericBitmap(const BilevelRows &b, const Jbig2GenericCoding &g) {
        static constexpr unsigned kTypical[4] = {0x9b25, 0x0795, 0x00e5, 0x0195};
        int ltp = 0;
        for (int y = 0; y < jbig2Height(b); ++y) {
            if (g.tpgdon) {
                const int typical = b[static_cast<std::size_t>(y)] == (y == 0 ? std::vector<std::uint8_t>(b[0].size(), 0) : b[static_cast<std::size_t>(y) - 1]);
                Bit(Generic, kTypical[g.templ], typical != ltp);
                ltp = typical;
                if (typical)
                    continue;
            }
            for (int x = 0; x < jbig2Width(b); ++x) {
                const auto p = [&](int dx, int dy) { return jbig2Pixel(b, x + dx, y + dy); };
                const int *at = g.at;
                const unsigned context =
                    g.templ == 0 ? p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 | p(2, -1) << 5 |
                                       p(1, -1) << 6 | p(0, -1) << 7 | p(-1, -1) << 8 | p(-2, -1) << 9 | p(at[2], at[3]) << 10 |
                                       p(at[4], at[5]) << 11 | p(1, -2) << 12 | p(0, -2) << 13 | p(-1, -2) << 14 | p(at[6], at[7]) << 15
                    : g.templ == 1 ? p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(at[0], at[1]) << 3 | p(2, -1) << 4 | p(1, -1) << 5 |
                                         p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(2, -2) << 9 | p(1, -2) << 10 |
                                         p(0, -2) << 11 | p(-1, -2) << 12
                    : g.templ == 2 ? p(-1, 0) | p(-2, 0) << 1 | p(at[0], at[1]) << 2 | p(1, -1) << 3 | p(0, -1) << 4 |
                                         p(-1, -1) << 5 | p(-2, -1) << 6 | p(1, -2) << 7 | p(0, -2) << 8 | p(-1, -2) << 9
                                   : p(-1, 0) | p(-2, 0) << 1 | p(-3, 0) << 2 | p(-4, 0) << 3 | p(at[0], at[1]) << 4 |
                                         p(1, -1) << 5 | p(0, -1) << 6 | p(-1, -1) << 7 | p(-2, -1) << 8 | p(-3, -1) << 9;
                Bit(Generic, context, static_cast<int>(p(0, 0)));
            }
        }
    }

    // A bitmap refined from a reference. With typical prediction a row whose pixels all follow
    // their reference where its 3 x 3 neighbourhood is of one colour skips those pixels.
    void RefinedBitmap(const BilevelRows &b, const BilevelRows &reference, const Jbig2Refine &r) {
        const auto ref = [&](int x, int y) { return jbig2Pixel(reference, x - r.dx, y - r.dy); };
        const auto uniform = [&](int x, int y, unsigned &value) {
            value = ref(x, y);
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i)
                    if (ref(x + i, y + j) != value)
                        return false;
            return true;
        };
        // The row's typical-prediction bit shares the context of a neighbourhood where only the
        // reference pixel under the current one is black.
        const std::size_t sltp = r.templ == 0 ? 0x100 : 0x80;
        int ltp = 0;
        for (int y = 0; y < jbig2Height(b); ++y) {
            if (r.tpgron) {
                int typical = 1;
                unsigned v = 0;
                for (int x = 0; x < jbig2Width(b) && typical; ++x)
                    typical = !uniform(x, y, v) || jbig2Pixel(b, x, y) == v;
                Bit(Refinement, sltp, typical != ltp);
                ltp = typical;
            }
            for (int x = 0; x < jbig2Width(b); ++x) {
                unsigned v = 0;
                if (ltp && uniform(x, y, v))
                    continue;
                const auto c = [&](int dx, int dy) { return jbig2Pixel(b, x + dx, y + dy); };
                const auto g = [&](int dx, int dy) { return ref(x + dx, y + dy); };
                const unsigned context =
                    r.templ == 0 ? c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(r.at[0], r.at[1]) << 3 | g(1, 1) << 4 |
                                       g(0, 1) << 5 | g(-1, 1) << 6 | g(1, 0) << 7 | g(0, 0) << 8 | g(-1, 0) << 9 |
                                       g(1, -1) << 10 | g(0, -1) << 11 | g(r.at[2], r.at[3]) << 12
                                 : c(-1, 0) | c(1, -1) << 1 | c(0, -1) << 2 | c(-1, -1) << 3 | g(1, 1) << 4 | g(0, 1) << 5 |
                                       g(1, 0) << 6 | g(0, 0) << 7 | g(-1, 0) << 8 | g(0, -1) << 9;
                Bit(Refinement, context, static_cast<int>(c(0, 0)));
            }
        }
    }

    // Symbol instances as the text region decoding procedure reads them with one-row strips,
    // the reference corner top left and no transposition; the instances are ordered here. Symbol
    // IDs take codeLength bits.
    void Text(const std::vector<BilevelRows> &symbols, std::vector<Jbig2Instance> instances, int codeLength, bool refine,
              const Jbig2Refine &refinement, int dsOffset = 0) {
        std::stable_sort(instances.begin(), instances.end(),
                         [](const auto &a, const auto &b) { return a.t != b.t ? a.t < b.t : a.s < b.s; });
        Integer(IADT, 1);
        int stripT = -1, firstS = 0, curS = 0;
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const Jbig2Instance &in = instances[i];
            const bool first = i == 0 || instances[i - 1].t != in.t;
            if (first) {
                Integer(IADT, in.t - stripT);
                stripT = in.t;
                Integer(IAFS, in.s - firstS);
                firstS = in.s;
            } else {
                Integer(IADS, in.s - curS - dsOffset);
            }
            SymbolId(codeLength, in.id);
            if (refine)
                Integer(IARI, in.refined);
            const BilevelRows &symbol = symbols[static_cast<std::size_t>(in.id)];
            if (in.refined) {
                Integer(IARDW, in.rdw);
                Integer(IARDH, in.rdh);
                Integer(IARDX, in.rdx);
                Integer(IARDY, in.rdy);
                Jbig2Refine r = refinement;
                r.tpgron = false;
                r.dx = (in.rdw >> 1) + in.rdx;
                r.dy = (in.rdh >> 1) + in.rdy;
                if (!in.bitmap.empty())
                    RefinedBitmap(in.bitmap, symbol, r);
            }
            curS = in.s + jbig2Width(symbol) + (in.refined ? in.rdw : 0) - 1;
            if (i + 1 == instances.size() || instances[i + 1].t != in.t)
                OutOfBand(IADS);
        }
    }

    // Starts from the bitmap coding contexts (generic and refinement) another writer ended with.
    void ReuseBitmapContexts(const Jbig2ArithmeticWriter &other) {
        mq_.AdoptContexts(other.mq_, Generic * kFamily, (Refinement + 1) * kFamily);
    }

    std::string Finish() { return mq_.Finish(); }

private:
    void integer(Family f, bool negative, std::int64_t magnitude) {
        std::size_t prev = 1;
        const auto bit = [&](int b) {
            Bit(f, prev, b);
            prev = prev < 256 ? (prev << 1 | static_cast<std::size_t>(b)) : (((prev << 1 | static_cast<std::size_t>(b)) & 511) | 256);
        };
        struct Range {
            int prefix, bits;
            std::int64_t offset;
        };
        static constexpr Range kRanges[] = {{0, 2, 0}, {1, 4, 4}, {2, 6, 20}, {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
        bit(negative);
        for (const Range &r : kRanges)
            if (r.prefix == 5 || magnitude - r.offset < (std::int64_t{1} << r.bits)) {
                for (int i = 0; i < r.prefix; ++i)
                    bit(1);
                if (r.prefix < 5)
                    bit(0);
                for (int i = r.bits - 1; i >= 0; --i)
                    bit(static_cast<int>(((magnitude - r.offset) >> i) & 1));
                return;
            }
    }

    MQEncoder mq_;
};

// ---- Huffman coding ----

// Huffman tables as the decoder holds them: the encoder gives out their codes the same way.
using Jbig2HuffmanLine = pdf::TJBIG2HuffmanTable::Line;
using Jbig2HuffmanTable = std::vector<Jbig2HuffmanLine>;
inline const Jbig2HuffmanTable &jbig2StandardTable(int n) { return pdf::TJBIG2HuffmanTable::Standard(n).Lines(); }

// Bits written most significant first; whole bytes can follow at a byte boundary.
class Jbig2BitWriter {
public:
    void Bits(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bit(static_cast<int>((value >> i) & 1));
    }
    // The value's code in the table (out of band when oob).
    void Code(const Jbig2HuffmanTable &table, std::int64_t value, bool oob = false) {
        // Codes are given out by prefix length, lines of one length in the table's order.
        int maxLength = 0;
        for (const auto &l : table)
            maxLength = std::max(maxLength, l.prefixLength);
        std::uint32_t first = 0, count = 0;
        for (int length = 1; length <= maxLength; ++length) {
            first = (first + count) << 1;
            count = 0;
            for (const auto &l : table) {
                if (l.prefixLength != length)
                    continue;
                const std::uint32_t code = first + count++;
                const bool hit = oob ? l.kind == Jbig2HuffmanLine::OutOfBand
                                     : (l.kind == Jbig2HuffmanLine::Normal && value >= l.low && value - l.low < (std::int64_t{1} << l.rangeBits)) ||
                                           (l.kind == Jbig2HuffmanLine::Lower && value <= l.low) ||
                                           (l.kind == Jbig2HuffmanLine::Upper && value >= l.low);
                if (!hit)
                    continue;
                Bits(code, length);
                if (l.kind == Jbig2HuffmanLine::Lower)
                    Bits(static_cast<std::uint64_t>(l.low - value), 32);
                else if (l.kind != Jbig2HuffmanLine::OutOfBand)
                    Bits(static_cast<std::uint64_t>(value - l.low), l.rangeBits);
                return;
            }
        }
    }
    void Align() {
        while (used_ % 8)
            bit(0);
    }
    void Bytes(const std::string &bytes) {
        Align();
        out_ += bytes;
    }
    std::string Finish() {
        Align();
        return out_;
    }

private:
    void bit(int b) {
        if (used_ % 8 == 0)
            out_.push_back('\0');
        if (b)
            out_.back() = static_cast<char>(out_.back() | (0x80 >> (used_ % 8)));
        ++used_;
    }
    std::string out_;
    std::size_t used_ = 0;  // bits in the last bytes since a byte boundary, counted mod 8
};

// A code table segment's data for the lines: values [low, high) and the lower and upper range
// lines, with an out-of-band line when asked. Prefix lengths and range sizes take four bits.
inline std::string Jbig2CodeTable(std::int32_t low, const std::vector<std::pair<int, int>> &lines, int lowerLength,
                                  int upperLength, int oobLength = 0) {
    std::string data(1, static_cast<char>((oobLength ? 1 : 0) | 3 << 1 | 4 << 4));  // HTPS 4, HTRS 5 bits
    std::int64_t high = low;
    for (const auto &[prefix, range] : lines)
        high += std::int64_t{1} << range;
    putBE32(data, static_cast<std::uint32_t>(low));
    putBE32(data, static_cast<std::uint32_t>(high));
    Jbig2BitWriter bits;
    for (const auto &[prefix, range] : lines) {
        bits.Bits(static_cast<std::uint64_t>(prefix), 4);
        bits.Bits(static_cast<std::uint64_t>(range), 5);
    }
    bits.Bits(static_cast<std::uint64_t>(lowerLength), 4);
    bits.Bits(static_cast<std::uint64_t>(upperLength), 4);
    if (oobLength)
        bits.Bits(static_cast<std::uint64_t>(oobLength), 4);
    return data + bits.Finish();
}

// The table Jbig2CodeTable makes for one line, as the writer codes with it.
inline Jbig2HuffmanTable jbig2WideTable(std::int32_t low, int rangeBits, bool oob) {
    Jbig2HuffmanTable t = {{low, 1, rangeBits}, {low - 1, 3, 32, Jbig2HuffmanLine::Lower},
                           {static_cast<std::int32_t>(low + (std::int64_t{1} << rangeBits)), 3, 32, Jbig2HuffmanLine::Upper}};
    if (oob)
        t.push_back({0, 2, 0, Jbig2HuffmanLine::OutOfBand});
    return t;
}

// ---- Segments ----

// Region segment information: size, place, combination operator.
inline std::string jbig2RegionInfo(int width, int height, int x = 0, int y = 0, int op = 0) {
    std::string s;
    putBE32(s, static_cast<std::uint32_t>(width));
    putBE32(s, static_cast<std::uint32_t>(height));
    putBE32(s, static_cast<std::uint32_t>(x));
    putBE32(s, static_cast<std::uint32_t>(y));
    s.push_back(static_cast<char>(op));
    return s;
}

// A segment header with any referred-to segments (numbers below 256) and a one-byte page.
inline std::string jbig2SegmentReferring(std::uint32_t number, int type, int page, const std::vector<int> &refs,
                                         const std::string &data) {
    std::string s;
    putBE32(s, number);
    s.push_back(static_cast<char>(type));
    s.push_back(static_cast<char>(refs.size() << 5));
    for (const int r : refs)
        s.push_back(static_cast<char>(r));
    s.push_back(static_cast<char>(page));
    putBE32(s, static_cast<std::uint32_t>(data.size()));
    return s + data;
}

// A generic refinement region's data: region information (at x, y with the operator), its flags
// and adaptive pixels, and the target coded against the reference.
inline std::string Jbig2RefinementRegion(const BilevelRows &target, const BilevelRows &reference, const Jbig2Refine &r,
                                         int x = 0, int y = 0, int op = 0) {
    std::string s = jbig2RegionInfo(jbig2Width(target), jbig2Height(target), x, y, op);
    s.push_back(static_cast<char>((r.templ & 1) | (r.tpgron ? 2 : 0)));
    if (r.templ == 0)
        for (const int v : r.at)
            s.push_back(static_cast<char>(v));
    Jbig2ArithmeticWriter w;
    w.RefinedBitmap(target, reference, r);
    return s + w.Finish();
}

// A generic region's data: region information, flags, adaptive pixels and the coded bitmap.
inline std::string Jbig2GenericRegionData(const BilevelRows &rows, const Jbig2GenericCoding &g, int x = 0, int y = 0, int op = 0) {
    std::string s = jbig2RegionInfo(jbig2Width(rows), jbig2Height(rows), x, y, op);
    s.push_back(static_cast<char>(g.templ << 1 | (g.tpgdon ? 8 : 0)));
    for (int i = 0; i < (g.templ == 0 ? 8 : 2); ++i)
        s.push_back(static_cast<char>(g.at[i]));
    Jbig2ArithmeticWriter w;
    w.GenericBitmap(rows, g);
    return s + w.Finish();
}

// A new symbol of a dictionary: its bitmap and, in a dictionary with refinement and aggregation,
// the instances it is made of (one refines an earlier symbol: its bitmap is the refined one, its
// rdx, rdy the reference's offset).
struct Jbig2Symbol {
    BilevelRows bitmap;
    std::vector<Jbig2Instance> parts;
    bool claimOnly = false;  // its size is coded, its pixels are not: a hostile stream's
};

// A symbol dictionary: the symbols it takes in, its new ones (in height classes as they come:
// a class ends where the height changes), which of all it exports, and how it codes.
struct Jbig2Dictionary {
    std::vector<BilevelRows> inputs;
    std::vector<Jbig2Symbol> symbols;
    std::vector<bool> exported;  // inputs then new symbols; empty: the new ones
    bool huffman = false, refagg = false;
    int dh = 4, dw = 2;  // Huffman: the standard tables of height and width steps (B.4 or B.5, B.2 or B.3)
    bool contextUsed = false, contextRetained = false;
    Jbig2Refine refinement;  // template and adaptive pixels of its refinements
    const Jbig2ArithmeticWriter *reuse = nullptr;  // the writer whose retained contexts it uses

    std::vector<bool> exportFlags() const {
        if (!exported.empty())
            return exported;
        std::vector<bool> flags(inputs.size(), false);
        flags.resize(inputs.size() + symbols.size(), true);
        return flags;
    }
    // The symbols it exports, in order.
    std::vector<BilevelRows> Exports() const {
        std::vector<BilevelRows> out;
        const auto flags = exportFlags();
        for (std::size_t i = 0; i < flags.size(); ++i)
            if (flags[i])
                out.push_back(i < inputs.size() ? inputs[i] : symbols[i - inputs.size()].bitmap);
        return out;
    }
};

// Export runs, alternating from "not exported".
inline std::vector<std::int64_t> jbig2ExportRuns(const std::vector<bool> &flags) {
    std::vector<std::int64_t> runs;
    bool current = false;
    std::size_t i = 0;
    while (i < flags.size()) {
        std::size_t n = 0;
        while (i + n < flags.size() && flags[i + n] == current)
            ++n;
        runs.push_back(static_cast<std::int64_t>(n));
        i += n;
        current = !current;
    }
    return runs;
}

// The symbol dictionary segment's data; writer (when given) receives the arithmetic writer, so a
// later dictionary can reuse the contexts this one retained.
inline std::string Jbig2SymbolDictionary(const Jbig2Dictionary &d, Jbig2ArithmeticWriter *writer = nullptr) {
    const bool refTemplate0 = d.refagg && d.refinement.templ == 0;
    std::string s;
    const unsigned flags = (d.huffman ? 1u : 0u) | (d.refagg ? 2u : 0u) | (d.dh == 5 ? 4u : 0u) | (d.dw == 3 ? 0x10u : 0u) |
                           (d.contextUsed ? 0x100u : 0u) |
                           (d.contextRetained ? 0x200u : 0u) | (d.refinement.templ ? 0x1000u : 0u);
    s.push_back(static_cast<char>(flags >> 8));
    s.push_back(static_cast<char>(flags & 0xff));
    if (!d.huffman)
        for (const int v : Jbig2GenericCoding{}.at)
            s.push_back(static_cast<char>(v));
    if (refTemplate0)
        for (const int v : d.refinement.at)
            s.push_back(static_cast<char>(v));
    const auto flagsOut = d.exportFlags();
    putBE32(s, static_cast<std::uint32_t>(std::count(flagsOut.begin(), flagsOut.end(), true)));
    putBE32(s, static_cast<std::uint32_t>(d.symbols.size()));

    // Every symbol an aggregate or refinement may refer to: the inputs, then the new ones.
    std::vector<BilevelRows> all = d.inputs;
    for (const auto &sym : d.symbols)
        all.push_back(sym.bitmap);
    const int codeLength = jbig2CodeLength(all.size());
    const auto runs = jbig2ExportRuns(flagsOut);

    if (!d.huffman) {
        Jbig2ArithmeticWriter local;
        Jbig2ArithmeticWriter &w = writer ? *writer : local;
        if (d.reuse)
            w.ReuseBitmapContexts(*d.reuse);
        int height = 0;
        for (std::size_t i = 0; i < d.symbols.size(); ++i) {
            const BilevelRows &b = d.symbols[i].bitmap;
            if (i == 0 || jbig2Height(b) != height) {
                w.Integer(Jbig2ArithmeticWriter::IADH, jbig2Height(b) - height);
                height = jbig2Height(b);
            }
            w.Integer(Jbig2ArithmeticWriter::IADW, jbig2Width(b) - (i == 0 || jbig2Height(d.symbols[i - 1].bitmap) != height
                                                                          ? 0
                                                                          : jbig2Width(d.symbols[i - 1].bitmap)));
            if (d.symbols[i].claimOnly) {
                if (d.refagg) {
                    w.Integer(Jbig2ArithmeticWriter::IAAI, 1);
                    w.SymbolId(codeLength, 0);
                    w.Integer(Jbig2ArithmeticWriter::IARDX, 0);
                    w.Integer(Jbig2ArithmeticWriter::IARDY, 0);
                }
            } else if (!d.refagg) {
                w.GenericBitmap(b, Jbig2GenericCoding{});
            } else {
                const auto &parts = d.symbols[i].parts;
                w.Integer(Jbig2ArithmeticWriter::IAAI, static_cast<std::int64_t>(parts.size()));
                if (parts.size() == 1) {
                    w.SymbolId(codeLength, parts[0].id);
                    w.Integer(Jbig2ArithmeticWriter::IARDX, parts[0].rdx);
                    w.Integer(Jbig2ArithmeticWriter::IARDY, parts[0].rdy);
                    Jbig2Refine r = d.refinement;
                    r.tpgron = false;
                    r.dx = parts[0].rdx;
                    r.dy = parts[0].rdy;
                    w.RefinedBitmap(b, all[static_cast<std::size_t>(parts[0].id)], r);
                } else {
                    const std::vector<BilevelRows> known(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(d.inputs.size() + i));
                    w.Text(known, parts, codeLength, true, d.refinement);
                }
            }
            if (i + 1 == d.symbols.size() || jbig2Height(d.symbols[i + 1].bitmap) != height)
                w.OutOfBand(Jbig2ArithmeticWriter::IADW);
        }
        for (const auto run : runs)
            w.Integer(Jbig2ArithmeticWriter::IAEX, run);
        return s + w.Finish();
    }

    // Huffman: heights and widths with the standard tables asked for; refinements (one instance each) with their
    // reference's ID in codeLength bits, offsets with B.15 and the size of their arithmetic-coded
    // data with B.1; plain symbols as an uncompressed collective bitmap per height class.
    Jbig2BitWriter bits;
    Jbig2ArithmeticWriter contexts;  // the refinement contexts carry on from one symbol to the next
    if (d.reuse)
        contexts.ReuseBitmapContexts(*d.reuse);
    int height = 0;
    std::size_t classStart = 0;
    for (std::size_t i = 0; i < d.symbols.size(); ++i) {
        const BilevelRows &b = d.symbols[i].bitmap;
        if (i == 0 || jbig2Height(b) != height) {
            bits.Code(jbig2StandardTable(d.dh), jbig2Height(b) - height);
            height = jbig2Height(b);
            classStart = i;
        }
        bits.Code(jbig2StandardTable(d.dw), jbig2Width(b) - (i == classStart ? 0 : jbig2Width(d.symbols[i - 1].bitmap)));
        if (d.refagg) {
            const Jbig2Instance &part = d.symbols[i].parts.at(0);
            bits.Code(jbig2StandardTable(1), 1);
            bits.Bits(static_cast<std::uint64_t>(part.id), codeLength);
            bits.Code(jbig2StandardTable(15), part.rdx);
            bits.Code(jbig2StandardTable(15), part.rdy);
            Jbig2ArithmeticWriter w;
            w.ReuseBitmapContexts(contexts);
            Jbig2Refine r = d.refinement;
            r.tpgron = false;
            r.dx = part.rdx;
            r.dy = part.rdy;
            w.RefinedBitmap(b, all[static_cast<std::size_t>(part.id)], r);
            contexts = w;
            const std::string coded = w.Finish();
            bits.Code(jbig2StandardTable(1), static_cast<std::int64_t>(coded.size()));
            bits.Bytes(coded);
        }
        if (i + 1 == d.symbols.size() || jbig2Height(d.symbols[i + 1].bitmap) != height) {
            bits.Code(jbig2StandardTable(d.dw), 0, true);
            if (!d.refagg) {
                // The collective bitmap, stored (size 0), rows of the class's symbols side by side.
                bits.Code(jbig2StandardTable(1), 0);
                bits.Align();
                for (int y = 0; y < height; ++y) {
                    for (std::size_t k = classStart; k <= i; ++k)
                        for (int x = 0; x < jbig2Width(d.symbols[k].bitmap); ++x)
                            bits.Bits(jbig2Pixel(d.symbols[k].bitmap, x, y), 1);
                    bits.Align();
                }
            }
        }
    }
    for (const auto run : runs)
        bits.Code(jbig2StandardTable(1), run);
    if (writer)
        *writer = contexts;
    return s + bits.Finish();
}

// A text region's data placing instances of the symbols with their top left at (s, t): one-row
// strips, reference corner top left, OR. Arithmetic, or Huffman with first S, S steps and strip T
// from standard tables (B.6 or B.7, B.8 to B.10, B.11 to B.13) or from three code tables the region
// refers to (Jbig2TextTables, in that order), and the refinement deltas from table B.14 or B.15.
struct Jbig2Text {
    int width = 0, height = 0, x = 0, y = 0;
    bool huffman = false, refine = false, b15 = false;
    int fs = 0, ds = 0, dt = 0;  // standard tables by number; 0: the region's own
    Jbig2Refine refinement;
    int dsOffset = 0;
};
constexpr std::int32_t kJbig2TextTableLow = -256;
constexpr int kJbig2TextTableBits = 9;
// The data of the three code table segments a Huffman text region refers to: first S, S steps
// (with out of band), strip T.
inline std::vector<std::string> Jbig2TextTables() {
    const std::string plain = Jbig2CodeTable(kJbig2TextTableLow, {{1, kJbig2TextTableBits}}, 3, 3);
    return {plain, Jbig2CodeTable(kJbig2TextTableLow, {{1, kJbig2TextTableBits}}, 3, 3, 2), plain};
}

inline std::string Jbig2TextRegion(const Jbig2Text &t, const std::vector<BilevelRows> &symbols,
                                   std::vector<Jbig2Instance> instances) {
    std::string s = jbig2RegionInfo(t.width, t.height, t.x, t.y);
    const unsigned flags = (t.huffman ? 1u : 0u) | (t.refine ? 2u : 0u) | 1u << 4 |
                           (static_cast<unsigned>(t.dsOffset) & 0x1f) << 10 | (t.refinement.templ ? 0x8000u : 0u);
    s.push_back(static_cast<char>(flags >> 8));
    s.push_back(static_cast<char>(flags & 0xff));
    if (t.huffman) {
        const unsigned refineTables = t.b15 ? (1u << 6 | 1u << 8 | 1u << 10 | 1u << 12) : 0u;
        const auto selector = [](int table, int first) { return table ? static_cast<unsigned>(table - first) : 3u; };
        const unsigned huff = selector(t.fs, 6) | selector(t.ds, 8) << 2 | selector(t.dt, 11) << 4 | refineTables;
        s.push_back(static_cast<char>(huff >> 8));
        s.push_back(static_cast<char>(huff & 0xff));
    }
    if (t.refine && t.refinement.templ == 0)
        for (const int v : t.refinement.at)
            s.push_back(static_cast<char>(v));
    putBE32(s, static_cast<std::uint32_t>(instances.size()));
    if (!t.huffman) {
        Jbig2ArithmeticWriter w;
        w.Text(symbols, instances, jbig2CodeLength(symbols.size()), t.refine, t.refinement, t.dsOffset);
        return s + w.Finish();
    }
    // Symbol ID codes: every symbol codeLength bits long (run code 0 and run code codeLength one
    // bit each), then byte aligned.
    const int codeLength = std::max(1, jbig2CodeLength(symbols.size()));
    Jbig2BitWriter table;
    for (int i = 0; i < 35; ++i)
        table.Bits(i == 0 || i == codeLength ? 1 : 0, 4);
    for (std::size_t i = 0; i < symbols.size(); ++i)
        table.Bits(1, 1);
    s += table.Finish();
    const Jbig2HuffmanTable wide = jbig2WideTable(kJbig2TextTableLow, kJbig2TextTableBits, false);
    const Jbig2HuffmanTable &firsts = t.fs ? jbig2StandardTable(t.fs) : wide, &strips = t.dt ? jbig2StandardTable(t.dt) : wide;
    const Jbig2HuffmanTable wideSteps = jbig2WideTable(kJbig2TextTableLow, kJbig2TextTableBits, true);
    const Jbig2HuffmanTable &steps = t.ds ? jbig2StandardTable(t.ds) : wideSteps;
    const Jbig2HuffmanTable &deltas = t.b15 ? jbig2StandardTable(15) : jbig2StandardTable(14);
    std::stable_sort(instances.begin(), instances.end(), [](const auto &a, const auto &b) { return a.t != b.t ? a.t < b.t : a.s < b.s; });
    Jbig2BitWriter bits;
    Jbig2ArithmeticWriter contexts;  // the refinement contexts carry on from one instance to the next
    // Strip T starts at -1: the standard tables code no steps below 1.
    bits.Code(strips, 1);
    int stripT = -1, firstS = 0, curS = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const Jbig2Instance &in = instances[i];
        if (i == 0 || instances[i - 1].t != in.t) {
            bits.Code(strips, in.t - stripT);
            stripT = in.t;
            bits.Code(firsts, in.s - firstS);
            firstS = in.s;
        } else {
            bits.Code(steps, in.s - curS - t.dsOffset);
        }
        bits.Bits(static_cast<std::uint64_t>(in.id), codeLength);
        const BilevelRows &symbol = symbols[static_cast<std::size_t>(in.id)];
        if (t.refine)
            bits.Bits(in.refined ? 1 : 0, 1);
        if (in.refined) {
            bits.Code(deltas, in.rdw);
            bits.Code(deltas, in.rdh);
            bits.Code(deltas, in.rdx);
            bits.Code(deltas, in.rdy);
            Jbig2ArithmeticWriter w;
            w.ReuseBitmapContexts(contexts);
            Jbig2Refine r = t.refinement;
            r.tpgron = false;
            r.dx = (in.rdw >> 1) + in.rdx;
            r.dy = (in.rdh >> 1) + in.rdy;
            w.RefinedBitmap(in.bitmap, symbol, r);
            contexts = w;
            const std::string coded = w.Finish();
            bits.Code(jbig2StandardTable(1), static_cast<std::int64_t>(coded.size()));
            bits.Bytes(coded);
        }
        curS = in.s + jbig2Width(in.refined ? in.bitmap : symbol) - 1;
        if (i + 1 == instances.size() || instances[i + 1].t != in.t)
            bits.Code(steps, 0, true);
    }
    return s + bits.Finish();
}

// ---- Halftones ----

// A pattern dictionary's data: patterns of one size side by side, each pixel coded with the same
// pixel of the pattern before it as an adaptive pixel.
inline std::string Jbig2PatternDictionary(const std::vector<BilevelRows> &patterns) {
    const int w = jbig2Width(patterns.front()), h = jbig2Height(patterns.front());
    BilevelRows all = jbig2Blank(w * static_cast<int>(patterns.size()), h);
    for (std::size_t i = 0; i < patterns.size(); ++i)
        jbig2Place(all, patterns[i], static_cast<int>(i) * w, 0);
    std::string s(1, '\0');
    s.push_back(static_cast<char>(w));
    s.push_back(static_cast<char>(h));
    putBE32(s, static_cast<std::uint32_t>(patterns.size() - 1));
    Jbig2GenericCoding g;
    g.at[0] = -w;
    g.at[1] = 0;
    Jbig2ArithmeticWriter coder;
    coder.GenericBitmap(all, g);
    return s + coder.Finish();
}

// A halftone region: a grid of gray values (rows of columns), each cell showing that pattern; the
// grid starts at (x0, y0) in the region and steps pitch pixels both ways.
struct Jbig2Halftone {
    int width = 0, height = 0;
    std::vector<std::vector<int>> gray;
    int templ = 0, x0 = 0, y0 = 0, pitch = 0;
};

inline std::string Jbig2HalftoneRegionData(const Jbig2Halftone &h, std::size_t patternCount, int x = 0, int y = 0, int op = 0) {
    std::string s = jbig2RegionInfo(h.width, h.height, x, y, op);
    s.push_back(static_cast<char>(h.templ << 1));
    const int gh = static_cast<int>(h.gray.size()), gw = static_cast<int>(h.gray.front().size());
    putBE32(s, static_cast<std::uint32_t>(gw));
    putBE32(s, static_cast<std::uint32_t>(gh));
    putBE32(s, static_cast<std::uint32_t>(h.x0 * 256));
    putBE32(s, static_cast<std::uint32_t>(h.y0 * 256));
    s.push_back(static_cast<char>((h.pitch * 256) >> 8));
    s.push_back(static_cast<char>((h.pitch * 256) & 0xff));
    s.push_back('\0');
    s.push_back('\0');
    // Bit planes from the most significant, each Gray-coded against the one above.
    const int planes = jbig2CodeLength(patternCount);
    Jbig2GenericCoding g;
    g.templ = h.templ;
    g.at[0] = h.templ <= 1 ? 3 : 2;
    Jbig2ArithmeticWriter coder;
    for (int j = planes - 1; j >= 0; --j) {
        BilevelRows plane = jbig2Blank(gw, gh);
        for (int m = 0; m < gh; ++m)
            for (int n = 0; n < gw; ++n) {
                const int v = h.gray[static_cast<std::size_t>(m)][static_cast<std::size_t>(n)];
                plane[static_cast<std::size_t>(m)][static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(((v >> j) ^ (v >> (j + 1))) & 1);
            }
        coder.GenericBitmap(plane, g);
    }
    return s + coder.Finish();
}

inline BilevelRows Jbig2HalftonePicture(const Jbig2Halftone &h, const std::vector<BilevelRows> &patterns) {
    BilevelRows out = jbig2Blank(h.width, h.height);
    for (std::size_t m = 0; m < h.gray.size(); ++m)
        for (std::size_t n = 0; n < h.gray[m].size(); ++n)
            jbig2Place(out, patterns[static_cast<std::size_t>(h.gray[m][n])], h.x0 + static_cast<int>(n) * h.pitch,
                       h.y0 + static_cast<int>(m) * h.pitch);
    return out;
}

// What a text region places, drawn: the page region as the decoder should make it.
inline BilevelRows Jbig2TextPicture(int width, int height, const std::vector<BilevelRows> &symbols,
                                    const std::vector<Jbig2Instance> &instances) {
    BilevelRows out = jbig2Blank(width, height);
    for (const auto &in : instances)
        jbig2Place(out, in.refined ? in.bitmap : symbols[static_cast<std::size_t>(in.id)], in.s, in.t);
    return out;
}

}  // namespace testsupport
