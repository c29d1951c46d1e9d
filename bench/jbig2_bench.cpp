// JBIG2 decode time of the engine's own decoder on an A4 page at 300 dpi (2480 × 3508): a generic
// region (template 0, arithmetic) alone, the same page refined from a blemished copy of itself
// (generic region, then refinement of it), and both with typical prediction. The generic region is
// timed through the JBIG2 library as well, the anchor the own decoder stands beside. Then a page
// of text as scanners code it (a plain arithmetic-coded symbol dictionary in the globals, placed
// by an arithmetic or a Huffman text region), through the library and through DecodeJBIG2Page,
// which gives it to the own decoder. Prints ms per page and megapixels per second.
#include "command_line.h"
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "pdf/images/jbig2_codec.h"
#include "pdf/images/jbig2_page_decoder.h"
#include "support/jbig2_cases.h"

namespace {

using namespace testsupport;

constexpr int kWidth = 2480, kHeight = 3508;

double SecondsPerRun(const std::function<void()> &run) {
    using Clock = std::chrono::steady_clock;
    run();  // warm up caches and the allocator
    int runs = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    do {
        run();
        ++runs;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < 2.0);
    return elapsed / runs;
}

// Lines of text-like marks with gaps between lines and columns, as a scanned page.
BilevelRows TextPage() {
    BilevelRows page = jbig2Blank(kWidth, kHeight);
    for (int y = 150; y < kHeight - 150; ++y)
        for (int x = 150; x < kWidth - 150; ++x)
            page[y][x] = (y / 30) % 2 == 0 && (x / 7 + y / 5) % 4 == 0 && x % 300 < 250;
    return page;
}

// The page with a sprinkling of pixels turned, as the rough first pass a refinement mends.
BilevelRows Blemished(BilevelRows page) {
    for (int y = 0; y < kHeight; y += 17)
        for (int x = y % 13; x < kWidth; x += 61)
            page[y][x] ^= 1;
    return page;
}

// A page of text: 96 glyphs of 10 to 33 by 20 to 35 pixels, in lines of words across the page.
struct SymbolPage {
    std::string globals, data;
};
SymbolPage TextOfSymbols(bool huffman) {
    std::vector<BilevelRows> glyphs;
    for (int i = 0; i < 96; ++i)
        glyphs.push_back(Jbig2Marks(10 + i % 24, 20 + (i / 8) % 16, i % 11));
    std::vector<Jbig2Instance> instances;
    int k = 0;
    for (int t = 150; t < kHeight - 190; t += 40)
        for (int s = 150; s < kWidth - 190; s += 36 + (k % 7 == 0 ? 30 : 0), ++k)
            instances.push_back({(k * 37) % 96, s, t});
    Jbig2Text text;
    text.width = kWidth;
    text.height = kHeight;
    text.huffman = huffman;
    SymbolPage page;
    page.globals = jbig2Segment(0, 0, 0, Jbig2SymbolDictionary(jbig2PlainDictionary(glyphs)));
    page.data = jbig2Segment(1, 48, 1, Jbig2PageInformation(kWidth, kHeight, 0));
    std::vector<int> refs = {0};
    if (huffman) {
        const auto tables = Jbig2TextTables();
        page.data += jbig2Segment(2, 53, 1, tables[0]) + jbig2Segment(3, 53, 1, tables[1]) + jbig2Segment(4, 53, 1, tables[2]);
        refs.insert(refs.end(), {2, 3, 4});
    }
    page.data += jbig2SegmentReferring(5, 6, 1, refs, Jbig2TextRegion(text, glyphs, instances));
    return page;
}

enum class Road { Library, Own, Routed };

// Times one decode and returns the page's rows, empty when it failed.
std::string Report(const std::string &what, const std::string &data, Road road, const std::string &globals = "") {
    pdf::TJBIG2Page page;
    std::string error;
    bool ok = true;
    const double seconds = SecondsPerRun([&] {
        switch (road) {
        case Road::Library:
            ok = pdf::DecodeJBIG2PageWithLibrary(data, globals, page, error);
            break;
        case Road::Own:
            ok = pdf::DecodeJBIG2OwnPage(globals, data, page, error, pdf::kJBIG2MemoryLimit, nullptr) == pdf::TJBIG2OwnOutcome::Page;
            break;
        case Road::Routed:
            ok = pdf::DecodeJBIG2Page(data, globals, page, error);
            break;
        }
    });
    if (!ok || page.width != kWidth) {
        std::printf("%-58s failed: %s\n", what.c_str(), error.c_str());
        return {};
    }
    std::printf("%-58s %8.1f ms %8.1f Mpixel/s\n", what.c_str(), seconds * 1e3, double{kWidth} * kHeight / seconds / 1e6);
    return page.rows;
}

}  // namespace

constexpr const char *kUsage =
    "usage: jbig2_bench\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {}, 0);
    const BilevelRows page = TextPage(), rough = Blemished(page);
    const std::string info = jbig2Segment(0, 48, 1, Jbig2PageInformation(kWidth, kHeight, 0));
    for (const bool typical : {false, true}) {
        Jbig2GenericCoding g;
        g.tpgdon = typical;
        Jbig2Refine r;
        r.tpgron = typical;
        const std::string generic = info + jbig2Segment(1, 38, 1, Jbig2GenericRegionData(page, g));
        const std::string refined = info + jbig2Segment(1, 36, 1, Jbig2GenericRegionData(rough, g)) +
                                    jbig2SegmentReferring(2, 42, 1, {1}, Jbig2RefinementRegion(page, rough, r));
        const std::string suffix = typical ? ", typical prediction" : "";
        const std::string library = Report("generic region, JBIG2 library" + suffix, generic, Road::Library);
        // A faster decoder that draws another page is no faster: each must draw the library's.
        if (Report("generic region, own decoder" + suffix, generic, Road::Own) != library ||
            Report("generic region refined, own decoder" + suffix, refined, Road::Own) != library) {
            std::printf("the own decoder's page differs from the library's\n");
            return 1;
        }
    }
    for (const bool huffman : {false, true}) {
        const SymbolPage text = TextOfSymbols(huffman);
        const std::string coding = huffman ? "Huffman" : "arithmetic";
        const std::string library = Report("symbols, " + coding + " text, JBIG2 library", text.data, Road::Library, text.globals);
        if (library.empty() ||
            Report("symbols, " + coding + " text, DecodeJBIG2Page", text.data, Road::Routed, text.globals) != library) {
            std::printf("the own decoder's page differs from the library's\n");
            return 1;
        }
    }
}
