#include <gtest/gtest.h>

#include <tiffio.h>

#include "pdf/images/ccitt_decoder.h"
#include "support/test_support.h"

namespace pdf {
namespace {

using testsupport::TempDir;

// A page of shapes that exercises every coding mode: long runs, single pixels, edges that move
// by one to three pixels from row to row, full black rows and runs past 2560 pixels.
std::vector<std::uint8_t> pattern(int w, int h) {
    const int rowBytes = (w + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * h, 0);
    auto set = [&](int x, int y) { bits[y * rowBytes + x / 8] |= 0x80 >> (x % 8); };
    unsigned seed = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            const bool noise = y % 17 == 3 && (seed >> 16) % 3 == 0;
            const bool diagonal = x >= y * 3 / 2 && x < y * 3 / 2 + 20;
            const bool circle = (x - 200) * (x - 200) + (y - 60) * (y - 60) < 40 * 40;
            const bool bar = y == 90 || (y > 100 && x > w - 700);
            if (noise || diagonal || circle || bar)
                set(x, y);
        }
    }
    return bits;
}

struct RawStrip {
    std::string data;
    int compression = 0;
    std::uint32_t t4options = 0;
};

RawStrip readStrip(const std::string &file) {
    RawStrip out;
    TIFF *tif = TIFFOpen(file.c_str(), "r");
    if (!tif)
        return out;
    std::uint16_t comp = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &comp);
    out.compression = comp;
    TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &out.t4options);
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
        const tmsize_t size = TIFFRawStripSize(tif, s);
        std::string chunk(static_cast<std::size_t>(size), '\0');
        TIFFReadRawStrip(tif, s, chunk.data(), size);
        out.data += chunk;
    }
    TIFFClose(tif);
    return out;
}

struct FaxCase {
    const char *option;
    int k;
    bool byteAlign;
};

class CCITTOracleTest : public testing::TestWithParam<FaxCase> {};

TEST_P(CCITTOracleTest, DecodesWhatLibtiffEncoded) {
    if (!testsupport::requireTools({"ppm2tiff"}))
        return;
    constexpr int w = 3000, h = 140;
    const auto bits = pattern(w, h);
    TempDir dir;
    testsupport::writeFile(dir / "in.pbm",
                           "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                               std::string(bits.begin(), bits.end()));
    // One strip, so the fax data is one run as in a PDF stream.
    const std::string cmd = "ppm2tiff -r " + std::to_string(h) + " -c " + GetParam().option + " " +
                            (dir / "in.pbm").string() + " " + (dir / "out.tif").string();
    ASSERT_EQ(testsupport::runCommand(cmd), 0);
    const RawStrip strip = readStrip((dir / "out.tif").string());
    ASSERT_FALSE(strip.data.empty());
    TCCITTParams p;
    p.K = GetParam().k;
    p.Columns = w;
    p.Rows = h;
    p.EncodedByteAlign = GetParam().byteAlign;
    std::vector<std::uint8_t> rows;
    EXPECT_EQ(DecodeCCITTFax(strip.data, p, rows), h);
    ASSERT_EQ(rows.size(), bits.size());
    int wrongRows = 0;
    for (int y = 0; y < h; ++y)
        wrongRows += !std::equal(bits.begin() + y * (w / 8), bits.begin() + (y + 1) * (w / 8), rows.begin() + y * (w / 8));
    EXPECT_EQ(wrongRows, 0);
}

INSTANTIATE_TEST_SUITE_P(Codings, CCITTOracleTest,
                         testing::Values(FaxCase{"g4", -1, false}, FaxCase{"g3:1d", 0, false},
                                         FaxCase{"g3:2d", 1, false}, FaxCase{"g3:1d:fill", 0, true},
                                         FaxCase{"g3:2d:fill", 1, true}));

// Progress hears of each band of rows before it is decoded; stopping it drops the rows.
TEST(CCITTDecoderTest, ProgressStopsTheDecodeBetweenBands) {
    struct StopAfter : TPDFDecodeProgress {
        int calls = 0, allowed = 0;
        bool Advance(std::int64_t) override { return ++calls <= allowed; }
    };
    TCCITTParams p;
    p.K = -1;
    p.Columns = 16;
    p.Rows = 200;
    std::vector<std::uint8_t> rows;
    // V0 codes only: 200 white rows, in four bands of at most 64.
    StopAfter all;
    all.allowed = 100;
    EXPECT_EQ(DecodeCCITTFax(std::string(32, '\xff'), p, rows, &all), 200);
    EXPECT_EQ(all.calls, 4);
    StopAfter stopping;
    stopping.allowed = 2;
    EXPECT_EQ(DecodeCCITTFax(std::string(32, '\xff'), p, rows, &stopping), 0);
    EXPECT_TRUE(rows.empty());
}

TEST(CCITTDecoderTest, DamagedAndShortDataStayBoundedAndWhite) {
    TCCITTParams p;
    p.K = -1;
    p.Columns = 16;
    p.Rows = 4;
    std::vector<std::uint8_t> rows;
    // V0 for every row against an all-white reference line: four white rows, then nothing.
    EXPECT_EQ(DecodeCCITTFax(std::string(1, '\xff'), p, rows), 4);
    EXPECT_EQ(rows, std::vector<std::uint8_t>(8, 0));
    EXPECT_LE(DecodeCCITTFax(std::string(64, '\0'), p, rows), 1);
    EXPECT_EQ(rows, std::vector<std::uint8_t>(8, 0));
    p.Columns = 0;
    EXPECT_EQ(DecodeCCITTFax("abc", p, rows), 0);
    EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace pdf
