// JBIG2 refinement (of regions, of the page, in text regions and in symbol dictionaries, arithmetic
// and Huffman) and coding contexts handed from one symbol dictionary to the next: streams made by
// the test-side writer decode to the pages it meant, and the independent decoder that decodes each
// right (jbig2dec, else Poppler's pdfimages) agrees. Damaged and hostile streams end in an error
// text, within the work budget.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "pdf/images/jbig2_codec.h"
#include "support/jbig2_symbol_cases.h"
#include "support/test_support.h"

namespace pdf {
namespace {

using testsupport::BilevelRows;
using testsupport::Jbig2PageRows;
using testsupport::Jbig2Case;
using Oracle = Jbig2Case::Oracle;

// A binary PBM (P4) as rows, 1 = black; empty when it is none.
BilevelRows readPbm(const std::string &pbm) {
    std::istringstream in(pbm);
    std::string magic;
    int w = 0, h = 0;
    if (!(in >> magic >> w >> h) || magic != "P4" || w <= 0 || h <= 0)
        return {};
    in.get();
    const std::size_t stride = (static_cast<std::size_t>(w) + 7) / 8;
    const std::string bits = pbm.substr(static_cast<std::size_t>(in.tellg()));
    if (bits.size() < stride * static_cast<std::size_t>(h))
        return {};
    TJBIG2Page page{w, h, stride, bits};
    return Jbig2PageRows(page);
}

// The pixels that differ; -1 when the sizes do.
int differing(const BilevelRows &a, const BilevelRows &b) {
    if (a.size() != b.size() || (!a.empty() && a[0].size() != b[0].size()))
        return -1;
    int n = 0;
    for (std::size_t y = 0; y < a.size(); ++y)
        for (std::size_t x = 0; x < a[y].size(); ++x)
            n += a[y][x] != b[y][x];
    return n;
}

class JBIG2Refinement : public testing::TestWithParam<Jbig2Case> {};

TEST_P(JBIG2Refinement, DecodesToTheWrittenPage) {
    const Jbig2Case &c = GetParam();
    TJBIG2Page page;
    std::string error;
    ASSERT_TRUE(DecodeJBIG2Page(c.data, c.globals, page, error)) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(differing(Jbig2PageRows(page), c.page), 0);
}

// The writer is checked by a decoder that shares nothing with the engine's: the library the
// engine leaves these streams to otherwise, or Poppler's own JBIG2 decoder where the library is
// wrong. Two pages nobody else decodes are checked only against the writer.
TEST_P(JBIG2Refinement, IndependentDecoderReadsTheSamePage) {
    const Jbig2Case &c = GetParam();
    testsupport::TempDir dir;
    const auto data = dir / "page.jb2", globals = dir / "globals.jb2", out = dir / "out.pbm";
    testsupport::writeFile(data, c.data);
    testsupport::writeFile(globals, c.globals);
    switch (c.oracle) {
    case Oracle::Jbig2dec:
        ASSERT_TRUE(testsupport::requireTools({"jbig2dec"}));
        ASSERT_EQ(testsupport::runCommand("jbig2dec -q -e -o '" + out.string() + "' " +
                                          (c.globals.empty() ? std::string() : "'" + globals.string() + "' ") + "'" +
                                          data.string() + "' >/dev/null 2>&1"),
                  0);
        break;
    case Oracle::Poppler: {
        ASSERT_TRUE(testsupport::requireTools({"pdfimages"}));
        const std::string w = std::to_string(testsupport::jbig2Width(c.page)), h = std::to_string(testsupport::jbig2Height(c.page));
        const std::string parms = c.globals.empty() ? "" : " /DecodeParms << /JBIG2Globals 5 0 R >>";
        const auto pdf = dir / "page.pdf";
        const std::string draw = "q " + w + " 0 0 " + h + " 0 0 cm /Im Do Q";
        testsupport::writeFile(
            pdf, testsupport::pdfOfObjects(
                     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                          "] /Resources << /XObject << /Im 4 0 R >> >> /Contents 6 0 R >>",
                      "<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
                          " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode" + parms + " /Length " +
                          std::to_string(c.data.size()) + " >>\nstream\n" + c.data + "\nendstream",
                      "<< /Length " + std::to_string(c.globals.size()) + " >>\nstream\n" + c.globals + "\nendstream",
                      "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream"}));
        ASSERT_EQ(testsupport::runCommand("pdfimages '" + pdf.string() + "' '" + (dir / "image").string() + "' >/dev/null 2>&1"), 0);
        std::filesystem::rename(dir / "image-000.pbm", out);
        break;
    }
    case Oracle::None:
        return;
    }
    EXPECT_EQ(differing(readPbm(testsupport::readFile(out)), c.page), 0);
}

// A budget that counts what is decoded.
struct Budget : TPDFDecodeProgress {
    explicit Budget(std::int64_t n) : left(n) {}
    std::int64_t left;
    bool Advance(std::int64_t work) override {
        left -= work;
        return left >= 0;
    }
};

// Each case cut short at many places and with bytes changed (sizes among them, so within a
// render's budget): an error text or a page, never a crash.
TEST_P(JBIG2Refinement, DamagedStreamsEndInAnErrorOrAPage) {
    const Jbig2Case &c = GetParam();
    const auto decode = [&](const std::string &data, const std::string &what) {
        TJBIG2Page page;
        std::string error;
        Budget budget(5'000'000);
        if (!DecodeJBIG2Page(data, c.globals, page, error, kJBIG2MemoryLimit, &budget))
            EXPECT_NE(error, "") << what;
    };
    for (std::size_t cut = 1; cut < c.data.size(); cut += 1 + c.data.size() / 40)
        decode(c.data.substr(0, cut), "cut at " + std::to_string(cut));
    for (std::size_t at = 0; at < c.data.size(); at += 1 + c.data.size() / 25) {
        std::string changed = c.data;
        changed[at] = static_cast<char>(changed[at] ^ 0x5a);
        decode(changed, "byte " + std::to_string(at) + " changed");
    }
}

// Plain symbol dictionaries too: their writer checked by the independent decoders, their
// damaged streams ending in an error or a page.
INSTANTIATE_TEST_SUITE_P(PlainSymbols, JBIG2Refinement, testing::ValuesIn(testsupport::Jbig2PlainSymbolCases()),
                         [](const testing::TestParamInfo<Jbig2Case> &info) { return info.param.name; });
INSTANTIATE_TEST_SUITE_P(Streams, JBIG2Refinement, testing::ValuesIn(testsupport::Jbig2RefinementCases()),
                         [](const auto &info) { return info.param.name; });

// Refinements claimed far larger than their few coded bytes: each is counted before it is decoded,
// so a render's budget stops them, as it stops a large region; and the memory limit holds.
TEST(JBIG2RefinementLimits, ClaimedRefinementsStopAtTheBudget) {
    using namespace testsupport;
    const auto glyphs = jbig2Glyphs();
    const std::string dictionary = jbig2Segment(0, 0, 0, Jbig2SymbolDictionary(jbig2PlainDictionary(glyphs)));
    // A text region refining an 8 x 11 glyph to 4000 x 4000.
    Jbig2Text t;
    t.width = 90;
    t.height = 48;
    t.refine = true;
    Jbig2Instance huge{0, 3, 2, true};
    huge.rdw = 4000 - jbig2Width(glyphs[0]);
    huge.rdh = 4000 - jbig2Height(glyphs[0]);
    const std::string text = jbig2Page(90, 48, 1) + jbig2SegmentReferring(2, 6, 1, {0}, Jbig2TextRegion(t, glyphs, {huge}));
    // A dictionary symbol of 4000 x 4000 refined from a glyph.
    Jbig2Dictionary aggregates;
    aggregates.inputs = glyphs;
    aggregates.refagg = true;
    aggregates.symbols.push_back({jbig2Blank(4000, 4000), {}, true});
    const std::string symbols = dictionary + jbig2SegmentReferring(1, 0, 0, {0}, Jbig2SymbolDictionary(aggregates));
    // A refinement region of 30000 x 30000 refining the page.
    std::string region = jbig2RegionInfo(30000, 30000) + std::string(1, '\0') + std::string("\xff\xff\xff\xff", 4);
    const std::string refinement = jbig2Page(64, 48) + jbig2Segment(1, 42, 1, region);
    const struct {
        const char *what;
        std::string globals, data;
    } claims[] = {
        {"refined text instance", dictionary, text},
        {"refined dictionary symbol", symbols, jbig2Page(64, 48, 2)},
        {"refinement region", "", refinement},
    };
    for (const auto &c : claims) {
        TJBIG2Page page;
        std::string error;
        Budget budget(2'000'000);
        EXPECT_FALSE(DecodeJBIG2Page(c.data, c.globals, page, error, kJBIG2MemoryLimit, &budget)) << c.what;
        EXPECT_EQ(error, "JBIG2 decode stopped at the work limit") << c.what;
        // Without a budget the memory limit holds them; the page decoded before them stands.
        error.clear();
        if (DecodeJBIG2Page(c.data, c.globals, page, error, std::size_t{1} << 20))
            EXPECT_EQ(error, "JBIG2 image cut short at the memory limit") << c.what;
        else
            EXPECT_EQ(error, "JBIG2 image needs more than 1 MB") << c.what;
    }
}

// A refinement of the page placed as far off it as the region's fields reach, on each side: the
// part on the page is empty and what lies off it is white, so the page decodes as it was.
TEST(JBIG2RefinementLimits, RefinementsOfThePageFarOffItLeaveThePage) {
    using namespace testsupport;
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    const struct {
        int x, y;
    } places[] = {{kMin, 0}, {0, kMin}, {kMin, kMin}, {kMax, 0}, {0, kMax}, {kMax, kMin}};
    for (const auto &place : places) {
        const std::string region = jbig2RegionInfo(16, 8, place.x, place.y) + std::string(1, '\0') +
                                   std::string("\xff\xff\xff\xff", 4) + std::string(8, '\0');
        TJBIG2Page page;
        std::string error;
        Budget budget(1'000'000);
        ASSERT_TRUE(DecodeJBIG2Page(jbig2Page(64, 48) + jbig2Segment(1, 42, 1, region), "", page, error, kJBIG2MemoryLimit, &budget))
            << place.x << ", " << place.y << ": " << error;
        EXPECT_EQ(page.width, 64);
        EXPECT_EQ(page.height, 48);
        EXPECT_EQ(page.rows, std::string(page.stride * 48, '\0')) << place.x << ", " << place.y;
    }
}

// Work that is no region a segment claims up front: a region of no width with millions of rows,
// a halftone grid of no columns and a billion rows, and a halftone placing its largest pattern
// (255 × 255) in each of 57 600 cells. The budget counts each (rows, the grid's rows, each
// pattern's rows) and stops them at once, where they took seconds. And a plain dictionary of some
// fifty bytes promising 65 270 symbols, which the library grew for seconds as its coder read on
// past the bytes: the own decoder finds a symbol of negative width there.
TEST(JBIG2RefinementLimits, WorkWithinOneSegmentStopsAtTheBudget) {
    using namespace testsupport;
    std::string noColumns = jbig2RegionInfo(0, 0) + std::string(1, '\0');
    for (const std::uint32_t v : {0u, 1'000'000'000u, 0u, 0u})
        putBE32(noColumns, v);
    noColumns += std::string(4, '\0');
    const BilevelRows large = Jbig2Marks(255, 255, 0);
    Jbig2Halftone h;
    h.width = h.height = 255;
    h.gray.assign(240, std::vector<int>(240, 0));
    const auto halftone = [](const BilevelRows &pattern, const std::string &region) {
        return jbig2Segment(0, 16, 1, Jbig2PatternDictionary({pattern})) + jbig2Page(255, 255, 1) +
               jbig2SegmentReferring(2, 20, 1, {0}, region);
    };
    const std::string rows = jbig2RegionInfo(0, 4'000'000) + std::string(1, '\0') + std::string("\x03\xff\xfd\xff\x02\xfe\xfe\xfe", 8) +
                             std::string(4, '\0');
    const std::string dictionary(
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x38\x00\x00\x03\xff\xfd\xff\x02\xfe\xfe\xfe\x00\x00\x00"
        "\x03\x00\x00\xfe\xf6\x81\x1b\x56\x09\xb2\x96\xa0\x54\xc8\x6b\xf0\xf9\x0d\xe3\x2c\xe0\x5b\xd4\x91"
        "\x6d\x74\x09\x33\x96\xfd\x5c\xcd\x1c\xfd\xd4\x12\xf4\x5e\xe2\x2b\x6d\xee\x3f",
        67);
    const std::string stopped = "JBIG2 decode stopped at the work limit";
    const struct {
        const char *what;
        std::string globals, data, error;
    } claims[] = {
        {"intermediate region of no width", "", jbig2Page(64, 48, 1) + jbig2Segment(2, 36, 1, rows), stopped},
        {"plain dictionary of many symbols", dictionary, jbig2Page(64, 48, 1), "JBIG2 data damaged: JBIG2 symbol of size -3004748191"},
        {"halftone grid of no columns", "", halftone(Jbig2Marks(4, 4, 0), noColumns), stopped},
        {"halftone of large patterns", "", halftone(large, Jbig2HalftoneRegionData(h, 1)), stopped},
    };
    for (const auto &c : claims) {
        TJBIG2Page page;
        std::string error;
        Budget budget(1'000'000);
        EXPECT_FALSE(DecodeJBIG2Page(c.data, c.globals, page, error, kJBIG2MemoryLimit, &budget)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

// A refining symbol dictionary promising one symbol whose few coded bytes hold height class after
// height class with no symbol in it: no bitmap is decoded, so no budget counts them, and past the
// bytes the coder may go on finding empty classes for ever. The dictionary ends in an error text.
TEST(JBIG2RefinementLimits, EmptyHeightClassesEndInAnError) {
    using namespace testsupport;
    const std::string dictionary = Jbig2EmptyHeightClasses(0x2 | 0x1000);  // refinement and aggregation, refinement template 1
    TJBIG2Page page;
    std::string error;
    Budget budget(1'000'000);
    EXPECT_FALSE(DecodeJBIG2Page(jbig2Page(64, 48, 1), jbig2Segment(0, 0, 0, dictionary), page, error, kJBIG2MemoryLimit, &budget));
    EXPECT_EQ(error, "JBIG2 data damaged: JBIG2 symbol dictionary of empty height classes");
}

}  // namespace
}  // namespace pdf
