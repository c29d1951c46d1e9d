#pragma once
// Plain symbol dictionaries (no refinement, no aggregation, arithmetic or Huffman) and the text
// regions that place their symbols, made by the test-side writer in many shapes, each with its
// page and the independent decoder that decodes it right.

#include <random>
#include <string>
#include <vector>

#include "pdf/images/jbig2_page.h"
#include "support/jbig2_cases.h"

namespace testsupport {

// A decoded page's pixels, 1 = black.
inline BilevelRows Jbig2PageRows(const pdf::TJBIG2Page &page) {
    BilevelRows rows = jbig2Blank(page.width, page.height);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                (static_cast<std::uint8_t>(page.rows[static_cast<std::size_t>(y) * page.stride + static_cast<std::size_t>(x / 8)]) >>
                 (7 - x % 8)) &
                1;
    return rows;
}

// How one stream is made: its glyphs, in one or two dictionaries (the second taking the first's
// symbols in and exporting some of both), in the globals or in the page's data, placed by an
// arithmetic or Huffman text region.
struct Jbig2SymbolsShape {
    std::string name;
    std::vector<BilevelRows> glyphs;
    std::size_t firstDictionary = 0;  // the glyphs of the first of two dictionaries; 0: one dictionary
    bool inGlobals = true;
    Jbig2Text text;
    std::vector<Jbig2Instance> instances;  // ids into the symbols the text region sees
};

inline Jbig2Case jbig2SymbolsCase(const Jbig2SymbolsShape &shape) {
    std::string dictionaries;
    std::vector<BilevelRows> seen;  // the symbols the text region sees, in order
    std::vector<int> refs;
    if (shape.firstDictionary == 0) {
        dictionaries = jbig2Segment(0, 0, shape.inGlobals ? 0 : 1, Jbig2SymbolDictionary(jbig2PlainDictionary(shape.glyphs)));
        seen = shape.glyphs;
        refs = {0};
    } else {
        const auto split = shape.glyphs.begin() + static_cast<std::ptrdiff_t>(shape.firstDictionary);
        Jbig2Dictionary first = jbig2PlainDictionary({shape.glyphs.begin(), split});
        Jbig2Dictionary second = jbig2PlainDictionary({split, shape.glyphs.end()});
        second.inputs = first.Exports();
        // The second exports every other input and all its own symbols.
        for (std::size_t i = 0; i < second.inputs.size(); ++i)
            second.exported.push_back(i % 2 == 0);
        second.exported.resize(second.inputs.size() + second.symbols.size(), true);
        const int page = shape.inGlobals ? 0 : 1;
        dictionaries = jbig2Segment(0, 0, page, Jbig2SymbolDictionary(first)) +
                       jbig2SegmentReferring(1, 0, page, {0}, Jbig2SymbolDictionary(second));
        seen = second.Exports();
        refs = {1};
    }
    const Jbig2Text &t = shape.text;
    // jbig2dec 0.19 misreads a second dictionary that exports some of its inputs: Poppler checks those.
    Jbig2Case out{shape.name, "", "", {}, shape.firstDictionary == 0 ? Jbig2Case::Oracle::Jbig2dec : Jbig2Case::Oracle::Poppler};
    out.data = jbig2Page(t.x + t.width, t.y + t.height, 4);
    if (t.huffman && (!t.fs || !t.ds || !t.dt)) {
        const auto tables = Jbig2TextTables();
        out.data += jbig2Segment(5, 53, 1, tables[0]) + jbig2Segment(6, 53, 1, tables[1]) + jbig2Segment(7, 53, 1, tables[2]);
        refs.insert(refs.end(), {5, 6, 7});
    }
    out.data += jbig2SegmentReferring(8, 6, 1, refs, Jbig2TextRegion(t, seen, shape.instances));
    (shape.inGlobals ? out.globals : out.data).insert(0, dictionaries);
    const BilevelRows region = Jbig2TextPicture(t.width, t.height, seen, shape.instances);
    out.page = jbig2Blank(t.x + t.width, t.y + t.height);
    jbig2Place(out.page, region, t.x, t.y);
    return out;
}

// The symbols the text region sees when the glyphs come in two dictionaries.
inline std::size_t jbig2SeenCount(const Jbig2SymbolsShape &shape) {
    if (shape.firstDictionary == 0)
        return shape.glyphs.size();
    return (shape.firstDictionary + 1) / 2 + shape.glyphs.size() - shape.firstDictionary;
}

// Glyphs of random sizes and marks, in height classes of a few symbols each (a class ends where
// the height changes), some of a single row or column.
inline std::vector<BilevelRows> jbig2RandomGlyphs(std::mt19937 &random, int count) {
    std::vector<BilevelRows> glyphs;
    int height = 0;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || random() % 3 == 0)
            height = 1 + static_cast<int>(random() % 24);
        const int width = 1 + static_cast<int>(random() % 30);
        glyphs.push_back(Jbig2Marks(width, height, static_cast<int>(random() % 11)));
    }
    return glyphs;
}

// Instances in strips of one row, each strip left to right, some overlapping and some running
// over the region's right or bottom edge.
inline std::vector<Jbig2Instance> jbig2RandomInstances(std::mt19937 &random, std::size_t symbols, int width, int height) {
    std::vector<Jbig2Instance> instances;
    for (int t = static_cast<int>(random() % 4); t < height; t += 6 + static_cast<int>(random() % 14)) {
        for (int s = static_cast<int>(random() % 8); s < width; s += 2 + static_cast<int>(random() % 24))
            instances.push_back({static_cast<int>(random() % symbols), s, t});
    }
    return instances;
}

// Streams of plain symbol dictionaries in many shapes: random glyphs and placements, every text
// coding the writer knows, one dictionary or two, in the globals or in the page's data.
inline std::vector<Jbig2Case> Jbig2PlainSymbolCases() {
    std::vector<Jbig2Case> out;
    // Each text coding the writer knows: arithmetic, Huffman with each choice of standard tables,
    // Huffman with the region's own tables.
    const std::vector<Jbig2Text> codings = [] {
        std::vector<Jbig2Text> c(1);
        for (const int fs : {6, 7})
            for (const int ds : {8, 9, 10})
                for (const int dt : {11, 12, 13}) {
                    Jbig2Text t;
                    t.huffman = true;
                    t.fs = fs;
                    t.ds = ds;
                    t.dt = dt;
                    c.push_back(t);
                }
        Jbig2Text own;
        own.huffman = true;
        c.push_back(own);
        return c;
    }();
    std::mt19937 random(20261216);
    for (std::size_t i = 0; i < 48; ++i) {
        Jbig2SymbolsShape s;
        s.text = codings[i % codings.size()];
        // Standard Huffman tables code small steps only: their shapes keep S steps within them.
        const bool narrowSteps = s.text.huffman && s.text.ds != 0;
        s.text.width = 40 + static_cast<int>(random() % 160);
        s.text.height = 20 + static_cast<int>(random() % 90);
        s.text.x = i % 3 == 0 ? static_cast<int>(random() % 30) : 0;
        s.text.y = i % 4 == 0 ? static_cast<int>(random() % 30) : 0;
        s.text.dsOffset = narrowSteps ? 0 : static_cast<int>(random() % 7) - 3;
        s.glyphs = jbig2RandomGlyphs(random, 1 + static_cast<int>(random() % (i % 5 == 0 ? 150 : 40)));
        s.firstDictionary = i % 3 == 1 && s.glyphs.size() > 2 ? s.glyphs.size() / 2 : 0;
        s.inGlobals = i % 2 == 0;
        s.instances = jbig2RandomInstances(random, jbig2SeenCount(s), s.text.width, s.text.height);
        if (narrowSteps)
            for (std::size_t k = 1; k < s.instances.size(); ++k) {
                Jbig2Instance &in = s.instances[k];
                const Jbig2Instance &before = s.instances[k - 1];
                // S steps of B.8 to B.10 stay within -15 … 15 from the last symbol's right edge.
                if (in.t == before.t)
                    in.s = std::min(in.s, before.s + jbig2Width(s.glyphs.front()) + 14);
            }
        s.name = "shape" + std::to_string(i) + (s.text.huffman ? "Huffman" : "Arithmetic");
        out.push_back(jbig2SymbolsCase(s));
    }
    return out;
}

// A symbol dictionary's data (flags as given, generic template 0) promising one symbol, whose coded
// bytes hold 200 000 height classes with no symbol in any: a hostile stream's.
inline std::string Jbig2EmptyHeightClasses(unsigned flags) {
    std::string dictionary;
    dictionary.push_back(static_cast<char>(flags >> 8));
    dictionary.push_back(static_cast<char>(flags & 0xff));
    for (const int v : Jbig2GenericCoding{}.at)
        dictionary.push_back(static_cast<char>(v));
    putBE32(dictionary, 1);  // exported
    putBE32(dictionary, 1);  // new
    Jbig2ArithmeticWriter w;
    for (int i = 0; i < 200'000; ++i) {
        w.Integer(Jbig2ArithmeticWriter::IADH, 0);
        w.OutOfBand(Jbig2ArithmeticWriter::IADW);
    }
    return dictionary + w.Finish();
}

}  // namespace testsupport
