/*
 * Decodes a symbol dictionary segment into the symbols it exports. The flags and fields pick
 * arithmetic or Huffman coding, templates, adaptive pixels and code tables. New symbols then come
 * in height classes, each decoded as a generic region, as an aggregate (one refined symbol or a
 * small text region) or, for plain Huffman coding, cropped from one collective bitmap per class.
 * Export flags finally pick among the input symbols followed by the new ones. Every symbol and
 * class is charged to resources, and contexts may be taken over from an earlier dictionary or
 * retained for a later one.
 */
#include "pdf/images/jbig2_symbols.h"

#include <cstring>
#include <deque>
#include <limits>
#include <string>

#include "pdf/images/jbig2_generic.h"
#include "pdf/images/jbig2_segment.h"
#include "pdf/images/jbig2_text.h"

namespace pdf {

namespace {

// An out-of-band result, which only ends a height class, is damage wherever a number must follow.
std::int64_t need(std::optional<std::int64_t> v) {
    if (!v)
        JBIG2Damaged("JBIG2 symbol dictionary: out of band where a value belongs");
    return *v;
}

int dimension(std::int64_t v) {
    if (v < 0 || v > std::numeric_limits<int>::max())
        JBIG2Damaged("JBIG2 symbol of size " + std::to_string(v));
    return static_cast<int>(v);
}

// How the dictionary reads its values: arithmetic integer decoders or Huffman tables.
struct Coding {
    bool huffman = false;
    TJBIG2ArithDecoder *arith = nullptr;
    TJBIG2BitReader *bits = nullptr;
    TJBIG2IntegerDecoder dh, dw, ex, ai;
    const TJBIG2HuffmanTable *dhTable = nullptr, *dwTable = nullptr, *sizeTable = nullptr, *aggTable = nullptr;

    // Each value goes through the Huffman table when the dictionary is Huffman-coded, else through
    // its own arithmetic integer decoder, whose contexts persist across calls.
    std::optional<std::int64_t> Get(TJBIG2IntegerDecoder &d, const TJBIG2HuffmanTable *table) {
        return huffman ? table->Decode(*bits) : d.Decode(*arith);
    }
};

// A symbol made of others: one refined, or several placed as a text region places them.
TJBIG2Bitmap aggregate(TJBIG2Resources &resources, int width, int height, Coding &coding, TJBIG2TextDecoders &text,
                       int idBits, const TJBIG2RefinementParams &refinement, TJBIG2Contexts &contexts,
                       const std::vector<const TJBIG2Bitmap *> &known) {
    // A count above 1 builds the symbol as a text region of that many placed symbols.
    const std::int64_t instances = need(coding.Get(coding.ai, coding.aggTable));
    if (instances < 1 || instances > std::numeric_limits<std::uint32_t>::max())
        JBIG2Damaged("JBIG2 symbol aggregating " + std::to_string(instances) + " symbols");
    if (instances == 1) {
        // Huffman coding reads the ID as idBits plain bits. The ID and both offsets are read
        // before the ID is checked, keeping the stream in step with the standard order.
        const std::uint32_t id = coding.huffman ? coding.bits->Bits(idBits) : text.id.Decode(*coding.arith);
        const TJBIG2HuffmanTable &offsets = TJBIG2HuffmanTable::Standard(15);
        const std::int64_t rdx = need(coding.huffman ? offsets.Decode(*coding.bits) : text.rdx.Decode(*coding.arith));
        const std::int64_t rdy = need(coding.huffman ? offsets.Decode(*coding.bits) : text.rdy.Decode(*coding.arith));
        if (id >= known.size())
            JBIG2Damaged("JBIG2 symbol refines symbol " + std::to_string(id) + " of " + std::to_string(known.size()));
        TJBIG2RefinementParams r = refinement;
        r.reference = known[id];
        // Offsets are clamped to plus or minus 2^30 so that they fit an int and leave room for
        // later arithmetic on them.
        r.dx = static_cast<int>(std::clamp<std::int64_t>(rdx, -(1 << 30), 1 << 30));
        r.dy = static_cast<int>(std::clamp<std::int64_t>(rdy, -(1 << 30), 1 << 30));
        if (!coding.huffman)
            return DecodeJBIG2Refinement(resources, width, height, r, *coding.arith, contexts);
        // Huffman-coded dictionaries carry each refinement as arithmetic-coded bytes of its own;
        // the refinement contexts carry on from one symbol to the next.
        const auto size = static_cast<std::size_t>(std::max<std::int64_t>(need(TJBIG2HuffmanTable::Standard(1).Decode(*coding.bits)), 0));
        const std::uint8_t *coded = coding.bits->Bytes(size);
        TJBIG2ArithDecoder decoder(coded, size);
        return DecodeJBIG2Refinement(resources, width, height, r, decoder, contexts);
    }
    TJBIG2TextParams p;
    p.width = width;
    p.height = height;
    p.instances = static_cast<std::uint32_t>(instances);
    p.refine = true;
    p.refinementTemplate = refinement.templ;
    std::copy(std::begin(refinement.at), std::end(refinement.at), p.refinementAt);
    TJBIG2TextSource source;
    source.refinement = &contexts;
    if (coding.huffman) {
        source.bits = coding.bits;
        // Standard table numbers for the eight values a text region decodes, in the order
        // source.tables holds them.
        static constexpr int kTables[8] = {6, 8, 11, 15, 15, 15, 15, 1};
        for (int i = 0; i < 8; ++i)
            source.tables[i] = &TJBIG2HuffmanTable::Standard(kTables[i]);
        source.idBits = idBits;
    } else {
        source.arith = coding.arith;
        source.decoders = &text;
    }
    return DecodeJBIG2Text(resources, p, known, source);
}

}  // namespace

TJBIG2SymbolDictionary DecodeJBIG2SymbolDictionary(TJBIG2Resources &resources, const std::uint8_t *data, std::size_t size,
                                                   const TJBIG2Symbols &inputs,
                                                   const std::vector<const TJBIG2HuffmanTable *> &tables,
                                                   const TJBIG2BitmapContexts *reused) {
    TJBIG2FieldReader r(data, size);
    // Bit 0 selects Huffman coding, bit 1 aggregates, bits 8 and 9 context reuse and retention,
    // bits 10 and 11 the generic template, bit 12 the refinement template.
    const unsigned flags = r.U16();
    Coding coding;
    coding.huffman = flags & 1;
    const bool refagg = flags & 2, reuse = flags & 0x100, retain = flags & 0x200;
    TJBIG2GenericParams generic;
    generic.templ = static_cast<int>((flags >> 10) & 3);
    // Adaptive pixels are only stored for arithmetic coding: four pairs for template 0, one pair
    // for the others.
    if (!coding.huffman)
        for (int i = 0; i < (generic.templ == 0 ? 8 : 2); ++i)
            generic.at[i] = r.S8();
    TJBIG2RefinementParams refinement;
    refinement.templ = static_cast<int>((flags >> 12) & 1);
    if (refagg && refinement.templ == 0)
        for (int &v : refinement.at)
            v = r.S8();
    r.U32();  // the exported count, which the export flags tell again
    const std::uint32_t newCount = r.U32();

    std::size_t nextTable = 0;
    // A selector equal to custom takes the next of the custom tables, so they are consumed in the
    // order dh, dw, size, aggregate; others index the standard list, so a height selector of 1
    // picks standard table 5 and 2 is damage.
    const auto pick = [&](unsigned selector, std::initializer_list<int> standard, unsigned custom) -> const TJBIG2HuffmanTable * {
        if (selector == custom) {
            if (nextTable >= tables.size())
                JBIG2Damaged("JBIG2 symbol dictionary lacks a code table it names");
            return tables[nextTable++];
        }
        if (selector >= standard.size())
            JBIG2Damaged("JBIG2 symbol dictionary names an unknown code table");
        return &TJBIG2HuffmanTable::Standard(standard.begin()[selector]);
    };
    if (coding.huffman) {
        coding.dhTable = pick((flags >> 2) & 3, {4, 5}, 3);
        coding.dwTable = pick((flags >> 4) & 3, {2, 3}, 3);
        coding.sizeTable = pick((flags >> 6) & 1, {1}, 1);
        coding.aggTable = pick((flags >> 7) & 1, {1}, 1);
    }

    TJBIG2Contexts genericContexts(kJBIG2GenericContexts), refinementContexts(kJBIG2RefinementContexts);
    // Reused contexts are copied in, leaving the earlier dictionary's retained ones as they were.
    if (reuse && reused) {
        genericContexts = reused->generic;
        refinementContexts = reused->refinement;
    }
    const std::uint64_t total = inputs.size() + std::uint64_t{newCount};
    int idBits = 0;
    // The fewest bits that number every symbol, inputs first: 5 symbols take 3 bits, a single
    // symbol 0.
    while ((std::uint64_t{1} << idBits) < total && idBits < 32)
        ++idBits;

    // Both readers start on the same remaining bytes; only the one matching the coding mode
    // advances, and Huffman refinements bring their own arithmetic decoder.
    TJBIG2ArithDecoder arith(r.Here(), r.Left());
    TJBIG2BitReader bits(r.Here(), r.Left());
    coding.arith = &arith;
    coding.bits = &bits;
    // The symbol ID decoder's contexts follow the symbols' count: taken only when arithmetic-coded
    // aggregates need it.
    std::optional<TJBIG2TextDecoders> text;
    if (refagg) {
        // The cap keeps the ID decoder's contexts, which grow with idBits, at 24 bits at most.
        if (!coding.huffman && total > (std::uint64_t{1} << 24))
            JBIG2Damaged("JBIG2 symbol dictionary of " + std::to_string(total) + " symbols");
        text.emplace(coding.huffman ? 0 : idBits);
    }

    // Symbols live in a deque so that the list of those known so far can point at them.
    std::deque<std::shared_ptr<const TJBIG2Bitmap>> made;
    std::vector<const TJBIG2Bitmap *> known;
    for (const auto &s : inputs)
        known.push_back(s.get());
    const auto add = [&](TJBIG2Bitmap bitmap) {
        // Each symbol is charged for its bitmap and its bookkeeping before it is stored.
        resources.Take(sizeof(TJBIG2Bitmap) + 2 * sizeof(void *));
        made.push_back(std::make_shared<const TJBIG2Bitmap>(std::move(bitmap)));
        known.push_back(made.back().get());
    };

    std::int64_t height = 0;
    // Classes continue until the claimed number of new symbols exists; the height accumulates from
    // class to class, so deltas 7 then 2 give classes of heights 7 and 9.
    for (std::uint64_t classes = 0; made.size() < newCount; ++classes) {
        // A class holds at least one symbol in any dictionary an encoder writes; damaged data
        // read past its end must not make empty ones for ever, and each costs its decoding even
        // when no bitmap follows.
        if (classes > std::uint64_t{newCount} + 16)
            JBIG2Damaged("JBIG2 symbol dictionary of empty height classes");
        resources.Spend(kJBIG2InstanceWork);
        height += need(coding.Get(coding.dh, coding.dhTable));
        const int classHeight = dimension(height);
        std::int64_t width = 0, totalWidth = 0;
        std::vector<int> widths;
        for (;;) {
            // An out-of-band width delta ends the class; widths accumulate within it from 0, so
            // deltas 3 and 2 give widths 3 and 5.
            const auto step = coding.Get(coding.dw, coding.dwTable);
            if (!step)
                break;
            // Symbols waiting in widths count too, so no class can make more than the claimed
            // number.
            if (made.size() + widths.size() >= newCount)
                JBIG2Damaged("JBIG2 symbol dictionary holds more symbols than it claims");
            width += *step;
            const int symbolWidth = dimension(width);
            resources.Spend(kJBIG2InstanceWork);
            if (coding.huffman && !refagg) {
                // Plain Huffman-coded symbols come as one bitmap for their height class.
                widths.push_back(symbolWidth);
                totalWidth += symbolWidth;
                // The collective bitmap's width must still fit an int.
                dimension(totalWidth);
            } else if (!refagg) {
                add(DecodeJBIG2Generic(resources, symbolWidth, classHeight, generic, arith, genericContexts));
            } else {
                add(aggregate(resources, symbolWidth, classHeight, coding, *text, idBits, refinement, refinementContexts, known));
            }
        }
        if (widths.empty())
            continue;
        // A size of 0 means the collective bitmap is stored uncompressed; any other size is that
        // many MMR-coded bytes.
        const std::int64_t bitmapSize = need(coding.sizeTable->Decode(bits));
        TJBIG2Bitmap collective;
        if (bitmapSize == 0) {
            // Stored as it is, each row whole bytes.
            resources.SpendRows(totalWidth, classHeight);
            collective = TJBIG2Bitmap(resources, static_cast<int>(totalWidth), classHeight);
            const std::uint8_t *stored = bits.Bytes(collective.Stride() * static_cast<std::size_t>(classHeight));
            // A class of symbols of no width has no bytes, and no row to copy them into.
            for (int y = 0; y < classHeight && collective.Stride() > 0; ++y)
                std::memcpy(collective.Row(y), stored + static_cast<std::size_t>(y) * collective.Stride(), collective.Stride());
        } else {
            const auto bytes = static_cast<std::size_t>(std::max<std::int64_t>(bitmapSize, 0));
            const std::uint8_t *coded = bits.Bytes(bytes);
            collective = DecodeJBIG2GenericMMR(resources, static_cast<int>(totalWidth), classHeight, coded, bytes);
        }
        int x = 0;
        for (const int w : widths) {
            // The collective bitmap is cut left to right in the order the widths came: widths 3
            // and 5 give columns 0 to 2 and 3 to 7.
            add(collective.Crop(x, 0, w, classHeight));
            x += w;
        }
    }

    // Export flags come as runs of equal flags, the first run of symbols not exported.
    TJBIG2SymbolDictionary out;
    std::vector<std::shared_ptr<const TJBIG2Bitmap>> all(inputs.begin(), inputs.end());
    all.insert(all.end(), made.begin(), made.end());
    bool exporting = false;
    std::size_t at = 0, runs = 0;
    while (at < all.size()) {
        // Run lengths come from the export decoder, or standard table 1 when Huffman-coded.
        const std::int64_t run = need(coding.Get(coding.ex, &TJBIG2HuffmanTable::Standard(1)));
        // Runs of zero are allowed, so their number is capped to keep damaged data from looping
        // for ever. With 5 symbols, runs 2 and 3 export symbols 2 to 4.
        if (run < 0 || static_cast<std::uint64_t>(run) > all.size() - at || ++runs > 2 * all.size() + 2)
            JBIG2Damaged("JBIG2 symbol dictionary's export flags do not fit its symbols");
        if (exporting)
            out.exported.insert(out.exported.end(), all.begin() + static_cast<std::ptrdiff_t>(at),
                                all.begin() + static_cast<std::ptrdiff_t>(at + static_cast<std::size_t>(run)));
        at += static_cast<std::size_t>(run);
        exporting = !exporting;
    }
    // Retained contexts are those left after the last symbol, for a later dictionary that reuses
    // them.
    if (retain)
        out.retained = TJBIG2BitmapContexts{std::move(genericContexts), std::move(refinementContexts)};
    return out;
}

}  // namespace pdf
