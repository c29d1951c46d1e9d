/*
 * Decodes a JBIG2 text region into a bitmap. DecodeJBIG2TextRegion reads the region information
 * and flags into TJBIG2TextParams. It then fills a TJBIG2TextSource with either the arithmetic
 * decoder and its integer decoders, or Huffman tables plus a symbol-ID table built from run-coded
 * code lengths. DecodeJBIG2Text places the instances strip by strip through Values, which hides
 * which coding is in use, so the placement loop reads the same fields either way. One set of
 * refinement contexts, held in the region function's frame, serves every refined instance; damaged
 * data ends the decode through JBIG2Damaged.
 */
#include "pdf/images/jbig2_text.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "pdf/images/jbig2_generic.h"

namespace pdf {

namespace {

// Coordinates are kept well inside 64 bits however far a damaged region's steps take them.
constexpr std::int64_t kFar = std::int64_t{1} << 40;
// Clamping to ±2^40 leaves enough headroom that adding any later step or strip offset cannot
// overflow 64 bits.
std::int64_t bounded(std::int64_t v) { return std::clamp(v, -kFar, kFar); }
// Saturates instead of narrowing with a cast, so a coordinate far outside int range stays at the
// far end of that range.
int toInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Every field except the S step must carry a value; only an empty step has a meaning, ending the
// strip, and the placement loop handles that case itself.
std::int64_t need(std::optional<std::int64_t> v) {
    if (!v)
        JBIG2Damaged("JBIG2 text region: out of band where a value belongs");
    return *v;
}

// The indexes of source.tables, in the order TJBIG2TextSource lists them.
enum Field { kFirstS, kStep, kStripT, kRefineWidth, kRefineHeight, kRefineX, kRefineY, kRefineSize };

class Values {
public:
    explicit Values(TJBIG2TextSource &s) : s_(s) {}
    // With a bit reader the field's Huffman table is used; otherwise the pointer-to-member picks
    // the matching arithmetic integer decoder.
    std::optional<std::int64_t> Get(Field f, TJBIG2IntegerDecoder TJBIG2TextDecoders::*decoder) {
        return s_.bits ? s_.tables[f]->Decode(*s_.bits) : (s_.decoders->*decoder).Decode(*s_.arith);
    }
    // There are three sources: the arithmetic ID decoder, plain idBits-bit numbers when no ID
    // table is set, or a code of the ID table clamped to the uint32 range. The caller checks the
    // result against the symbol count.
    std::uint32_t Id() {
        if (!s_.bits)
            return s_.decoders->id.Decode(*s_.arith);
        if (!s_.ids)
            return s_.bits->Bits(s_.idBits);
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(need(s_.ids->Decode(*s_.bits)), 0, std::numeric_limits<std::uint32_t>::max()));
    }
    // Huffman regions spend a single raw bit on the refinement flag.
    bool Refined() { return s_.bits ? s_.bits->Bit() != 0 : need(s_.decoders->ri.Decode(*s_.arith)) != 0; }
    // Huffman regions store the offset within a strip as logStrips raw bits.
    std::int64_t StripOffset(int logStrips) {
        return s_.bits ? s_.bits->Bits(logStrips) : need(s_.decoders->it.Decode(*s_.arith));
    }

private:
    TJBIG2TextSource &s_;
};

// The refinement of an instance's symbol: its size and its reference's offset from the deltas.
TJBIG2Bitmap refine(TJBIG2Resources &resources, const TJBIG2TextParams &p, const TJBIG2Bitmap &symbol, Values &values,
                    TJBIG2TextSource &source) {
    // The four deltas are read in a fixed order: width, height, x, y.
    const std::int64_t rdw = need(values.Get(kRefineWidth, &TJBIG2TextDecoders::rdw));
    const std::int64_t rdh = need(values.Get(kRefineHeight, &TJBIG2TextDecoders::rdh));
    const std::int64_t rdx = need(values.Get(kRefineX, &TJBIG2TextDecoders::rdx));
    const std::int64_t rdy = need(values.Get(kRefineY, &TJBIG2TextDecoders::rdy));
    // For example, a 10 x 12 symbol with rdw -2 and rdh 3 refines to 8 x 15.
    const std::int64_t width = symbol.Width() + rdw, height = symbol.Height() + rdh;
    if (width < 0 || height < 0 || width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        JBIG2Damaged("JBIG2 refined symbol of " + std::to_string(width) + " x " + std::to_string(height));
    TJBIG2RefinementParams r;
    r.templ = p.refinementTemplate;
    std::copy(std::begin(p.refinementAt), std::end(p.refinementAt), r.at);
    r.reference = &symbol;
    // Half the width delta, shifted right so it floors, plus rdx. For example, rdw -3 and rdx 1
    // give -2 + 1 = -1.
    r.dx = toInt((rdw >> 1) + rdx);
    r.dy = toInt((rdh >> 1) + rdy);
    if (!source.bits)
        return DecodeJBIG2Refinement(resources, static_cast<int>(width), static_cast<int>(height), r, *source.arith, *source.refinement);
    // Huffman-coded regions carry each refinement as arithmetic-coded bytes of their own; the
    // refinement contexts carry on from one to the next.
    const auto size = static_cast<std::size_t>(std::max<std::int64_t>(need(source.tables[kRefineSize]->Decode(*source.bits)), 0));
    // The bytes are taken out of the bit stream, so Huffman reading resumes after them. Each
    // refinement gets a fresh arithmetic decoder, but the shared contexts are kept.
    const std::uint8_t *coded = source.bits->Bytes(size);
    TJBIG2ArithDecoder decoder(coded, size);
    return DecodeJBIG2Refinement(resources, static_cast<int>(width), static_cast<int>(height), r, decoder, *source.refinement);
}

}  // namespace

TJBIG2Bitmap DecodeJBIG2Text(TJBIG2Resources &resources, const TJBIG2TextParams &p,
                             const std::vector<const TJBIG2Bitmap *> &symbols, TJBIG2TextSource &source) {
    // Charged before the region bitmap is allocated.
    resources.SpendRows(p.width, p.height);
    TJBIG2Bitmap region(resources, p.width, p.height, p.black);
    Values values(source);
    // logStrips is two bits wide, so there are 1, 2, 4 or 8 strips.
    const std::int64_t strips = std::int64_t{1} << p.logStrips;
    const bool transposed = p.transposed;
    const bool right = p.corner == TJBIG2Corner::TopRight || p.corner == TJBIG2Corner::BottomRight;
    const bool bottom = p.corner == TJBIG2Corner::BottomLeft || p.corner == TJBIG2Corner::BottomRight;
    // Starts one strip delta below zero. For example, a first dt of 2 with 4 strips gives -8, and
    // the loop then adds that first strip's dt as well.
    std::int64_t stripT = bounded(-need(values.Get(kStripT, &TJBIG2TextDecoders::dt)) * strips), firstS = 0;
    std::uint32_t placed = 0;
    while (placed < p.instances) {
        stripT = bounded(stripT + need(values.Get(kStripT, &TJBIG2TextDecoders::dt)) * strips);
        std::int64_t curS = 0;
        // The first instance of a strip moves from the previous strip's first S. Each later one
        // moves from the current S by its step plus dsOffset, and an out-of-band step ends the
        // strip.
        for (bool first = true;; first = false) {
            if (first) {
                firstS = bounded(firstS + need(values.Get(kFirstS, &TJBIG2TextDecoders::fs)));
                curS = firstS;
            } else {
                const auto step = values.Get(kStep, &TJBIG2TextDecoders::ds);
                if (!step)
                    break;
                // A further instance after the claimed count has been placed.
                if (placed >= p.instances)
                    JBIG2Damaged("JBIG2 text region holds more symbol instances than it claims");
                curS = bounded(curS + *step + p.dsOffset);
            }
            // With a single strip no offset is coded, so T is the strip's own T.
            const std::int64_t t = stripT + (strips == 1 ? 0 : values.StripOffset(p.logStrips));
            const std::uint32_t id = values.Id();
            if (id >= symbols.size())
                JBIG2Damaged("JBIG2 text region names symbol " + std::to_string(id) + " of " + std::to_string(symbols.size()));
            resources.Spend(kJBIG2InstanceWork);
            const TJBIG2Bitmap *bitmap = symbols[id];
            TJBIG2Bitmap refined;
            // refined lives for one iteration only; bitmap points into it just until Combine
            // below.
            if (p.refine && values.Refined()) {
                refined = refine(resources, p, *bitmap, values, source);
                bitmap = &refined;
            }
            const std::int64_t w = bitmap->Width(), h = bitmap->Height();
            // Placing it touches the rows and bytes of the symbol that fall on the region.
            resources.SpendRows(std::min<std::int64_t>(w, p.width) / 8, std::min<std::int64_t>(h, p.height));
            // The reference corner sits at (S, T), or (T, S) when transposed; S moves past the
            // symbol on the side the corner does not hold.
            if (!transposed && right)
                curS += w - 1;
            else if (transposed && bottom)
                curS += h - 1;
            const std::int64_t cornerX = transposed ? t : curS, cornerY = transposed ? curS : t;
            // For example, a top-right corner, untransposed, at S 10 with w 5: curS becomes 14, x
            // is 14 - 5 + 1 = 10, and the next step starts from 14.
            region.Combine(*bitmap, toInt(right ? cornerX - w + 1 : cornerX), toInt(bottom ? cornerY - h + 1 : cornerY), p.op);
            if (!transposed && !right)
                curS += w - 1;
            else if (transposed && !bottom)
                curS += h - 1;
            ++placed;
        }
    }
    return region;
}

TJBIG2Bitmap DecodeJBIG2TextRegion(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size,
                                   const std::vector<const TJBIG2Bitmap *> &symbols,
                                   const std::vector<const TJBIG2HuffmanTable *> &tables, TJBIG2RegionInfo &info) {
    TJBIG2FieldReader r(data, size);
    info = ReadJBIG2RegionInfo(r);
    // Bit layout: 0 Huffman, 1 refine, 2-3 log strips, 4-5 corner, 6 transposed, 7-8 combination
    // operator, 9 default colour, 10-14 S offset, 15 refinement template.
    const unsigned flags = r.U16();
    TJBIG2TextParams p;
    p.width = info.width;
    p.height = info.height;
    const bool huffman = flags & 1;
    p.refine = flags & 2;
    p.logStrips = static_cast<int>((flags >> 2) & 3);
    p.corner = static_cast<TJBIG2Corner>((flags >> 4) & 3);
    p.transposed = flags & 0x40;
    p.op = static_cast<TJBIG2Op>((flags >> 7) & 3);
    p.black = flags & 0x200;
    p.dsOffset = static_cast<int>((flags >> 10) & 0x1f);
    // The 5-bit S offset is two's complement: 0x1f gives -1 and 0x10 gives -16.
    if (p.dsOffset & 0x10)
        p.dsOffset -= 32;
    p.refinementTemplate = static_cast<int>(flags >> 15);
    const unsigned huffmanFlags = huffman ? r.U16() : 0u;
    // Only refinement template 0 carries adaptive pixels: four signed bytes.
    if (p.refine && p.refinementTemplate == 0)
        for (int &v : p.refinementAt)
            v = r.S8();
    p.instances = r.U32();

    TJBIG2Contexts refinementContexts(kJBIG2RefinementContexts);
    TJBIG2TextSource source;
    source.refinement = &refinementContexts;
    if (!huffman) {
        // The smallest width that numbers every symbol. For example, 5 symbols need 3 bits, and 0
        // or 1 symbols need 0 bits.
        int idBits = 0;
        while ((std::size_t{1} << idBits) < symbols.size())
            ++idBits;
        TJBIG2TextDecoders decoders(idBits);
        TJBIG2ArithDecoder decoder(r.Here(), r.Left());
        source.arith = &decoder;
        source.decoders = &decoders;
        return DecodeJBIG2Text(resources, p, symbols, source);
    }

    // Each value's table: a standard one or, when its selector says so, the next of the region's
    // own code tables.
    std::size_t nextTable = 0;
    // A custom selector consumes the next of the region's tables, so the order of the calls below
    // decides which field gets which table.
    const auto pick = [&](unsigned selector, std::initializer_list<int> standard, unsigned custom) -> const TJBIG2HuffmanTable * {
        if (selector == custom) {
            if (nextTable >= tables.size())
                JBIG2Damaged("JBIG2 text region lacks a code table it names");
            return tables[nextTable++];
        }
        if (selector >= standard.size())
            JBIG2Damaged("JBIG2 text region names an unknown code table");
        // For example, a first-S selector of 1 gives standard table 7.
        return &TJBIG2HuffmanTable::Standard(standard.begin()[selector]);
    };
    source.tables[kFirstS] = pick(huffmanFlags & 3, {6, 7}, 3);
    source.tables[kStep] = pick((huffmanFlags >> 2) & 3, {8, 9, 10}, 3);
    source.tables[kStripT] = pick((huffmanFlags >> 4) & 3, {11, 12, 13}, 3);
    source.tables[kRefineWidth] = pick((huffmanFlags >> 6) & 3, {14, 15}, 3);
    source.tables[kRefineHeight] = pick((huffmanFlags >> 8) & 3, {14, 15}, 3);
    source.tables[kRefineX] = pick((huffmanFlags >> 10) & 3, {14, 15}, 3);
    source.tables[kRefineY] = pick((huffmanFlags >> 12) & 3, {14, 15}, 3);
    // The data-size selector is a single bit: 0 gives standard table 1, and 1 gives the next
    // custom table.
    source.tables[kRefineSize] = pick((huffmanFlags >> 14) & 1, {1}, 1);

    // The symbols' codes: their lengths coded with run codes, then given out as in any table.
    TJBIG2BitReader bits(r.Here(), r.Left());
    std::vector<TJBIG2HuffmanTable::Line> runLines;
    // Each of the 35 run codes has a 4-bit prefix length.
    for (int i = 0; i < 35; ++i)
        runLines.push_back({i, static_cast<int>(bits.Bits(4)), 0});
    const TJBIG2HuffmanTable runCodes(std::move(runLines));
    std::vector<TJBIG2HuffmanTable::Line> idLines;
    idLines.reserve(symbols.size());
    while (idLines.size() < symbols.size()) {
        const std::int64_t code = need(runCodes.Decode(bits));
        std::int64_t repeat = 1, length = code;
        // Code 32 repeats the previous length 3 to 6 times. Code 33 gives 3 to 10 zero lengths,
        // and code 34 gives 11 to 138. A run is cut short at the symbol count.
        if (code == 32) {
            if (idLines.empty())
                JBIG2Damaged("JBIG2 symbol code lengths repeat before the first");
            length = idLines.back().prefixLength;
            repeat = 3 + bits.Bits(2);
        } else if (code == 33) {
            length = 0;
            repeat = 3 + bits.Bits(3);
        } else if (code == 34) {
            length = 0;
            repeat = 11 + bits.Bits(7);
        }
        for (std::int64_t k = 0; k < repeat && idLines.size() < symbols.size(); ++k)
            idLines.push_back({static_cast<std::int32_t>(idLines.size()), static_cast<int>(length), 0});
    }
    // The instance data starts on a byte boundary after the code lengths.
    bits.Align();
    // Symbol i is given the i-th length read above.
    const TJBIG2HuffmanTable ids(std::move(idLines));
    source.bits = &bits;
    source.ids = &ids;
    return DecodeJBIG2Text(resources, p, symbols, source);
}

}  // namespace pdf
