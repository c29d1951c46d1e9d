#pragma once
// JBIG2 streams with refinement and reused coding contexts, made by the test-side writer, each with
// the page it codes and the independent decoder that decodes it right: jbig2dec where the library
// can, else Poppler (pdfimages), else none (neither decodes it; the writer's page is the check).

#include <string>
#include <vector>

#include "support/jbig2_symbol_encoder.h"

namespace testsupport {

// Text-like marks: slanted strokes, a rule now and then and the right edge.
inline BilevelRows Jbig2Marks(int w, int h, int seed) {
    BilevelRows r = jbig2Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                ((x * 7 + y * 3 + seed) % 11 < 4) || ((y + seed) % 9 == 0) || x == w - 1;
    return r;
}

// Large areas of one colour, where typical prediction skips pixels.
inline BilevelRows Jbig2Blocks(int w, int h) {
    BilevelRows r = jbig2Blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            r[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = (x / 8 + y / 6) % 3 == 0 || (y > 30 && x % 5 == 0) || y / 7 == 2;
    return r;
}

// The bitmap with a scatter of pixels flipped: what a refinement corrects.
inline BilevelRows Jbig2Blemished(BilevelRows r) {
    for (std::size_t y = 0; y < r.size(); y += 5)
        for (std::size_t x = y % 7; x < r[0].size(); x += 13)
            r[y][x] ^= 1;
    return r;
}

struct Jbig2Case {
    enum class Oracle { Jbig2dec, Poppler, None };
    std::string name;
    std::string globals, data;
    BilevelRows page;
    Oracle oracle = Oracle::Jbig2dec;
};

inline std::string jbig2Page(int w, int h, std::uint32_t number = 0, int flags = 0) {
    std::string info = Jbig2PageInformation(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 0);
    info[16] = static_cast<char>(flags);
    return jbig2Segment(number, 48, 1, info);
}

// Page flag: regions may combine with another operator than the default.
constexpr int kJbig2OperatorsOverridden = 0x40;
constexpr int kJbig2Replace = 4;

// A page of a generic region refined: against the intermediate region it refers to, or against
// the page where the refinement lies (replacing it there).
inline Jbig2Case jbig2RefinedGeneric(const std::string &name, const Jbig2Refine &r, bool ofPage, BilevelRows target,
                                     Jbig2Case::Oracle oracle) {
    const int w = jbig2Width(target), h = jbig2Height(target);
    const BilevelRows reference = Jbig2Blemished(target);
    Jbig2Case c{name, "", "", target, oracle};
    if (ofPage)
        c.data = jbig2Page(w, h, 0, kJbig2OperatorsOverridden) + jbig2Segment(1, 38, 1, Jbig2GenericRegionData(reference, {})) +
                 jbig2Segment(2, 42, 1, Jbig2RefinementRegion(target, reference, r, 0, 0, kJbig2Replace));
    else
        c.data = jbig2Page(w, h) + jbig2Segment(1, 36, 1, Jbig2GenericRegionData(reference, {})) +
                 jbig2SegmentReferring(2, 42, 1, {1}, Jbig2RefinementRegion(target, reference, r));
    return c;
}

// A refinement of part of the page: a region replaced where it lies, its reference the page there.
inline Jbig2Case jbig2RefinedPagePart(const std::string &name, Jbig2Case::Oracle oracle) {
    const BilevelRows target = Jbig2Marks(64, 48, 0), reference = Jbig2Blemished(target);
    const int x = 20, y = 10, w = 30, h = 20;
    BilevelRows part = jbig2Blank(w, h), referencePart = jbig2Blank(w, h), page = reference;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            part[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = target[static_cast<std::size_t>(y + r)][static_cast<std::size_t>(x + c)];
            referencePart[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = reference[static_cast<std::size_t>(y + r)][static_cast<std::size_t>(x + c)];
            page[static_cast<std::size_t>(y + r)][static_cast<std::size_t>(x + c)] = target[static_cast<std::size_t>(y + r)][static_cast<std::size_t>(x + c)];
        }
    Jbig2Case c{name, "", "", page, oracle};
    c.data = jbig2Page(64, 48, 0, kJbig2OperatorsOverridden) + jbig2Segment(1, 38, 1, Jbig2GenericRegionData(reference, {})) +
             jbig2Segment(2, 42, 1, Jbig2RefinementRegion(part, referencePart, {}, x, y, kJbig2Replace));
    return c;
}

// Intermediate generic regions in every template (with typical prediction and moved adaptive
// pixels in turn), each refined twice: first into another intermediate region, then onto the
// page in its own quarter.
inline Jbig2Case jbig2RefinedEveryTemplate(const std::string &name, Jbig2Case::Oracle oracle) {
    const int w = 48, h = 30;
    Jbig2Case c{name, "", "", jbig2Blank(2 * w, 2 * h), oracle};
    c.data = jbig2Page(2 * w, 2 * h);
    std::uint32_t number = 1;
    for (int templ = 0; templ < 4; ++templ) {
        const int x = (templ % 2) * w, y = (templ / 2) * h;
        const BilevelRows target = templ % 2 ? Jbig2Blocks(w, h) : Jbig2Marks(w, h, templ);
        const BilevelRows middle = Jbig2Blemished(target), first = Jbig2Blemished(Jbig2Blemished(middle));
        Jbig2GenericCoding g;
        g.templ = templ;
        g.tpgdon = templ % 2 == 1;
        if (templ != 0) {
            g.at[0] = templ == 2 ? -3 : 2;
            g.at[1] = -1;
        }
        const std::uint32_t generic = number++, refined = number++;
        c.data += jbig2Segment(generic, 36, 1, Jbig2GenericRegionData(first, g, x, y)) +
                  jbig2SegmentReferring(refined, 40, 1, {static_cast<int>(generic)}, Jbig2RefinementRegion(middle, first, {templ % 2}, x, y)) +
                  jbig2SegmentReferring(number++, 42, 1, {static_cast<int>(refined)}, Jbig2RefinementRegion(target, middle, {}, x, y));
        jbig2Place(c.page, target, x, y);
    }
    return c;
}

// A halftone region kept as an intermediate region and refined onto the page.
inline Jbig2Case jbig2RefinedHalftone(const std::string &name, Jbig2Case::Oracle oracle) {
    std::vector<BilevelRows> patterns;
    for (int v = 0; v < 5; ++v) {
        BilevelRows p = jbig2Blank(4, 4);
        for (int k = 0; k < v * 3 && k < 16; ++k)
            p[static_cast<std::size_t>(k / 4)][static_cast<std::size_t>((k * 3) % 4)] = 1;
        patterns.push_back(p);
    }
    Jbig2Halftone h;
    h.width = 60;
    h.height = 44;
    h.pitch = 4;
    h.x0 = 2;
    h.y0 = 1;
    for (int m = 0; m < 10; ++m) {
        h.gray.emplace_back();
        for (int n = 0; n < 14; ++n)
            h.gray.back().push_back((m + n * 2) % 5);
    }
    const BilevelRows halftone = Jbig2HalftonePicture(h, patterns), target = Jbig2Blemished(halftone);
    Jbig2Case c{name, "", "", target, oracle};
    c.data = jbig2Segment(0, 16, 1, Jbig2PatternDictionary(patterns)) + jbig2Page(60, 44, 1) +
             jbig2SegmentReferring(2, 20, 1, {0}, Jbig2HalftoneRegionData(h, patterns.size())) +
             jbig2SegmentReferring(3, 42, 1, {2}, Jbig2RefinementRegion(target, halftone, {}));
    return c;
}

// A refined instance of a symbol: its refined bitmap and deltas.
inline Jbig2Instance jbig2RefinedInstance(const std::vector<BilevelRows> &symbols, int id, int s, int t, BilevelRows bitmap,
                                          int rdx = 0, int rdy = 0) {
    Jbig2Instance in{id, s, t, true};
    in.rdw = jbig2Width(bitmap) - jbig2Width(symbols[static_cast<std::size_t>(id)]);
    in.rdh = jbig2Height(bitmap) - jbig2Height(symbols[static_cast<std::size_t>(id)]);
    in.rdx = rdx;
    in.rdy = rdy;
    in.bitmap = std::move(bitmap);
    return in;
}

inline std::vector<BilevelRows> jbig2Glyphs() { return {Jbig2Marks(9, 11, 1), Jbig2Marks(12, 11, 2), Jbig2Marks(7, 14, 3)}; }

inline Jbig2Dictionary jbig2PlainDictionary(const std::vector<BilevelRows> &symbols) {
    Jbig2Dictionary d;
    for (const auto &b : symbols)
        d.symbols.push_back({b, {}});
    return d;
}

// A page of text refining some of its instances (wider, taller, narrower, offset), its symbols in
// the globals.
inline Jbig2Case jbig2RefinedText(const std::string &name, Jbig2Text t, Jbig2Case::Oracle oracle) {
    const auto glyphs = jbig2Glyphs();
    t.width = 90;
    t.height = 48;
    t.refine = true;
    std::vector<Jbig2Instance> instances = {{0, 3, 2}, {1, 15, 2}, {2, 30, 5}, {0, 50, 20}, {1, 62, 22}};
    instances.push_back(jbig2RefinedInstance(glyphs, 0, 40, 28, Jbig2Blemished(glyphs[0])));
    instances.push_back(jbig2RefinedInstance(glyphs, 1, 70, 3, Jbig2Marks(11, 12, 1), 1, -1));
    instances.push_back(jbig2RefinedInstance(glyphs, 2, 4, 30, Jbig2Marks(9, 13, 4), -1, 1));
    instances.push_back(jbig2RefinedInstance(glyphs, 1, 20, 30, Jbig2Blemished(Jbig2Marks(10, 10, 2)), 0, 0));
    Jbig2Case c{name, jbig2Segment(0, 0, 0, Jbig2SymbolDictionary(jbig2PlainDictionary(glyphs))), "",
                Jbig2TextPicture(t.width, t.height, glyphs, instances), oracle};
    c.data = jbig2Page(t.width, t.height, 1);
    if (t.huffman && (!t.fs || !t.ds || !t.dt)) {
        const auto tables = Jbig2TextTables();
        c.data += jbig2Segment(2, 53, 1, tables[0]) + jbig2Segment(3, 53, 1, tables[1]) + jbig2Segment(4, 53, 1, tables[2]) +
                  jbig2SegmentReferring(5, 6, 1, {0, 2, 3, 4}, Jbig2TextRegion(t, glyphs, instances));
    } else {
        c.data += jbig2SegmentReferring(2, 6, 1, {0}, Jbig2TextRegion(t, glyphs, instances));
    }
    return c;
}

// A page showing every symbol a dictionary exports in a row or two.
inline BilevelRows jbig2ShowSymbols(const std::vector<BilevelRows> &symbols, std::vector<Jbig2Instance> &instances) {
    for (std::size_t i = 0; i < symbols.size(); ++i)
        instances.push_back({static_cast<int>(i), static_cast<int>(i % 5) * 20 + 1, static_cast<int>(i / 5) * 20 + 1});
    return Jbig2TextPicture(100, 40, symbols, instances);
}

// Symbols refined from and aggregated of the glyphs of a first dictionary, shown by a text region.
inline Jbig2Case jbig2RefinedSymbols(const std::string &name, bool huffman, bool aggregate, Jbig2Case::Oracle oracle,
                                     int dh = 4, int dw = 2) {
    const auto glyphs = jbig2Glyphs();
    Jbig2Dictionary d;
    d.inputs = glyphs;
    d.refagg = true;
    d.huffman = huffman;
    d.dh = dh;
    d.dw = dw;
    d.symbols.push_back({Jbig2Blemished(glyphs[1]), {Jbig2Instance{1, 0, 0, true}}});
    d.symbols.push_back({Jbig2Marks(12, 11, 5), {Jbig2Instance{1, 0, 0, true}}});
    d.symbols.back().parts[0].rdx = 1;
    d.symbols.back().parts[0].rdy = -1;
    d.symbols.push_back({Jbig2Blemished(Jbig2Marks(13, 11, 2)), {Jbig2Instance{3, 0, 0, true}}});
    if (aggregate) {
        BilevelRows both = jbig2Blank(17, 14);
        const std::vector<Jbig2Instance> parts = {{0, 0, 0}, {2, 9, 0}};
        for (const auto &p : parts)
            jbig2Place(both, glyphs[static_cast<std::size_t>(p.id)], p.s, p.t);
        d.symbols.push_back({both, parts});
    }
    d.exported.assign(glyphs.size(), false);
    d.exported.resize(glyphs.size() + d.symbols.size(), true);
    const auto shown = d.Exports();
    std::vector<Jbig2Instance> instances;
    Jbig2Case c{name, "", "", jbig2ShowSymbols(shown, instances), oracle};
    c.globals = jbig2Segment(0, 0, 0, Jbig2SymbolDictionary(jbig2PlainDictionary(glyphs))) +
                jbig2SegmentReferring(1, 0, 0, {0}, Jbig2SymbolDictionary(d));
    Jbig2Text t;
    t.width = 100;
    t.height = 40;
    c.data = jbig2Page(100, 40, 2) + jbig2SegmentReferring(3, 6, 1, {1}, Jbig2TextRegion(t, shown, instances));
    return c;
}

// Dictionaries handing on their bitmap coding contexts, as the suites' context-reuse pages do: the
// first retains its contexts, the second and third start from them and the third retains its own,
// the fourth refers to all three and starts from the third's (the last it refers to). With
// refinement and aggregation the later ones refine their inputs, so the refinement contexts are
// handed on too (the only ones a Huffman-coded dictionary has).
inline Jbig2Case jbig2ReusedContexts(const std::string &name, bool huffman, bool refagg) {
    struct Plan {
        std::vector<int> refers;
        bool uses, retains, exportsInputs;
        std::vector<BilevelRows> made;
    };
    const std::vector<Plan> plans = {
        {{}, false, true, false, jbig2Glyphs()},
        {{1}, true, false, false, {Jbig2Marks(10, 9, 7), Jbig2Marks(13, 9, 8)}},
        {{1}, true, true, false, {Jbig2Marks(11, 12, 9)}},
        {{1, 2, 3}, true, false, true, {Jbig2Marks(14, 10, 10), Jbig2Marks(9, 15, 12)}},
    };
    std::vector<Jbig2Dictionary> dictionaries(plans.size());
    std::vector<Jbig2ArithmeticWriter> writers(plans.size());
    std::string data = jbig2Page(100, 40);
    for (std::size_t i = 0; i < plans.size(); ++i) {
        const Plan &plan = plans[i];
        Jbig2Dictionary &d = dictionaries[i];
        d.huffman = huffman;
        d.refagg = refagg && !plan.refers.empty();
        d.contextUsed = plan.uses;
        d.contextRetained = plan.retains;
        d.reuse = plan.uses ? &writers[static_cast<std::size_t>(plan.refers.back() - 1)] : nullptr;
        for (const int r : plan.refers)
            for (const auto &s : dictionaries[static_cast<std::size_t>(r - 1)].Exports())
                d.inputs.push_back(s);
        for (std::size_t m = 0; m < plan.made.size(); ++m)
            d.symbols.push_back({plan.made[m], d.refagg ? std::vector<Jbig2Instance>{{static_cast<int>(m), 0, 0, true}}
                                                        : std::vector<Jbig2Instance>{}});
        d.exported.assign(d.inputs.size(), plan.exportsInputs);
        d.exported.resize(d.inputs.size() + d.symbols.size(), true);
        data += jbig2SegmentReferring(static_cast<std::uint32_t>(i + 1), 0, 1, plan.refers, Jbig2SymbolDictionary(d, &writers[i]));
    }
    const auto shown = dictionaries.back().Exports();
    std::vector<Jbig2Instance> instances;
    Jbig2Case c{name, "", "", jbig2ShowSymbols(shown, instances), Jbig2Case::Oracle::None};
    Jbig2Text t;
    t.width = 100;
    t.height = 40;
    c.data = data + jbig2SegmentReferring(5, 6, 1, {4}, Jbig2TextRegion(t, shown, instances));
    return c;
}

// The streams the refinement tests decode and draw.
inline std::vector<Jbig2Case> Jbig2RefinementCases() {
    using Oracle = Jbig2Case::Oracle;
    const Jbig2Refine plain, templ1{1}, movedAt{0, {-2, -1, 2, 2}}, typical{0, {-1, -1, -1, -1}, true},
        typical1{1, {-1, -1, -1, -1}, true};
    Jbig2Text huffman;
    huffman.huffman = true;
    huffman.fs = 6;
    huffman.ds = 8;
    huffman.dt = 11;
    Jbig2Text huffmanOwnTables;
    huffmanOwnTables.huffman = true;
    huffmanOwnTables.b15 = true;
    Jbig2Text arithmetic1;
    arithmetic1.refinement = templ1;
    // jbig2dec 0.19 leaves intermediate regions and retained contexts out, refines a part of the
    // page against the wrong place, codes template 1's typical prediction in another context and
    // misreads Huffman-coded refinement: those cases are Poppler's to check, or nobody's.
    return {
        jbig2RefinedGeneric("intermediateRegion", plain, false, Jbig2Marks(64, 48, 0), Oracle::Poppler),
        jbig2RefinedGeneric("intermediateRegionMovedAdaptivePixels", movedAt, false, Jbig2Marks(64, 48, 0), Oracle::Poppler),
        jbig2RefinedGeneric("intermediateRegionTemplate1", templ1, false, Jbig2Marks(64, 48, 0), Oracle::Poppler),
        jbig2RefinedGeneric("intermediateRegionTypicalPrediction", typical, false, Jbig2Blocks(64, 48), Oracle::None),
        jbig2RefinedGeneric("page", plain, true, Jbig2Marks(64, 48, 0), Oracle::Jbig2dec),
        jbig2RefinedGeneric("pageTypicalPrediction", typical, true, Jbig2Blocks(64, 48), Oracle::Jbig2dec),
        jbig2RefinedGeneric("pageTemplate1TypicalPrediction", typical1, true, Jbig2Blocks(64, 48), Oracle::None),
        jbig2RefinedPagePart("pagePart", Oracle::Poppler),
        jbig2RefinedEveryTemplate("everyGenericTemplateRefinedTwice", Oracle::Poppler),
        jbig2RefinedHalftone("halftone", Oracle::Poppler),
        jbig2RefinedText("textArithmetic", Jbig2Text{}, Oracle::Jbig2dec),
        jbig2RefinedText("textArithmeticTemplate1", arithmetic1, Oracle::Jbig2dec),
        jbig2RefinedText("textHuffmanStandardTables", huffman, Oracle::Poppler),
        jbig2RefinedText("textHuffmanOwnTablesB15", huffmanOwnTables, Oracle::Poppler),
        jbig2RefinedSymbols("symbolsRefinedArithmetic", false, false, Oracle::Jbig2dec),
        jbig2RefinedSymbols("symbolsAggregatedArithmetic", false, true, Oracle::Jbig2dec),
        jbig2RefinedSymbols("symbolsRefinedHuffman", true, false, Oracle::Poppler),
        jbig2RefinedSymbols("symbolsRefinedHuffmanB5B3", true, false, Oracle::Poppler, 5, 3),
        jbig2ReusedContexts("contextsReused", false, false),
        jbig2ReusedContexts("contextsReusedWithRefinement", false, true),
        jbig2ReusedContexts("contextsReusedHuffmanRefinement", true, true),
    };
}

}  // namespace testsupport
