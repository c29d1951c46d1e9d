// JPEG 2000 codestreams read before the library decodes them: every reduced decode of files made by
// opj_compress; codestreams whose tiles or components have fewer resolution levels than the main
// header says, which decode reduced as far as they allow, or whole, and never crash; more tiles
// than the bytes could hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "pdf/images/jpx_codec.h"
#include "pdf/images/jpx_codestream.h"
#include "support/test_support.h"

namespace pdf {
namespace {

// A smooth picture (ramps of a different slope per channel), so that a reduced decode stays close
// to the picture's samples at the places its pixels stand for.
std::string pixels(int w, int h, int channels) {
    std::string out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(static_cast<char>(x * (60 + 40 * c) / w + y * 100 / h));
    return out;
}
std::string netpbm(int w, int h, int channels) {
    return (channels == 1 ? "P5\n" : "P6\n") + std::to_string(w) + " " + std::to_string(h) + "\n255\n" +
           pixels(w, h, channels);
}

// opj_compress of a w x h picture with the given options; empty when the tool failed.
std::string compress(const testsupport::TempDir &dir, int w, int h, int channels, const std::string &name,
                     const std::string &options) {
    const auto in = dir / (channels == 1 ? "in.pgm" : "in.ppm");
    testsupport::writeFile(in, netpbm(w, h, channels));
    if (testsupport::runCommand("opj_compress -i '" + in.string() + "' -o '" + (dir / name).string() + "' " + options +
                                " >/dev/null 2>&1") != 0)
        return {};
    return testsupport::readFile(dir / name);
}

std::uint32_t u16(const std::string &s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]));
}
std::uint32_t u32(const std::string &s, std::size_t at) { return u16(s, at) << 16 | u16(s, at + 2); }
void put32(std::string &s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
std::string segment(std::uint32_t marker, const std::string &body) {
    const std::size_t length = body.size() + 2;
    return std::string{static_cast<char>(marker >> 8), static_cast<char>(marker), static_cast<char>(length >> 8),
                       static_cast<char>(length)} +
           body;
}

// Offset of a main-header segment of a bare codestream (opj_compress writes no unknown ones), or
// of the first tile-part for 0xff90.
std::size_t mainSegmentAt(const std::string &cs, std::uint32_t marker) {
    std::size_t at = 2;
    while (at + 4 <= cs.size() && u16(cs, at) != marker && u16(cs, at) != 0xff90)
        at += 2 + u16(cs, at + 2);
    return u16(cs, at) == marker ? at : std::string::npos;
}
std::string mainSegment(const std::string &cs, std::uint32_t marker) {
    const std::size_t at = mainSegmentAt(cs, marker);
    return at == std::string::npos ? std::string() : cs.substr(at, 2 + u16(cs, at + 2));
}
// The main-header segment of the same marker replaced by this one.
std::string withMainSegment(std::string cs, const std::string &seg) {
    const std::size_t at = mainSegmentAt(cs, u16(seg, 0));
    return at == std::string::npos ? std::string() : cs.replace(at, 2 + u16(cs, at + 2), seg);
}
// Bytes put at the end of every tile-part header (right after its SOT segment).
std::string intoEveryTilePart(const std::string &cs, const std::string &bytes) {
    std::size_t at = mainSegmentAt(cs, 0xff90);
    std::string out = cs.substr(0, at);
    while (at + 12 <= cs.size() && u16(cs, at) == 0xff90) {
        const std::uint32_t length = u32(cs, at + 6);
        std::string part = cs.substr(at, length);
        put32(part, 6, length + static_cast<std::uint32_t>(bytes.size()));
        out += part.substr(0, 12) + bytes + part.substr(12);
        at += length;
    }
    return out + cs.substr(at);
}
// The codestream of a JP2 file (its last box, as opj_compress writes it) replaced by another.
std::string withCodestream(const std::string &jp2, const std::string &cs) {
    const std::size_t box = jp2.find("jp2c");
    if (box == std::string::npos || box < 4)
        return {};
    std::string out = jp2.substr(0, box + 4) + cs;
    put32(out, box - 4, static_cast<std::uint32_t>(cs.size() + 8));
    return out;
}

TJPXCodestream scanned(const std::string &data) {
    TJPXCodestream cs;
    ScanJPXCodestream(data, cs);
    return cs;
}

int reduced(int size, int factor) { return (size + (1 << factor) - 1) >> factor; }

TEST(JPXReduction, CompressorFilesDecodeAtEveryReduction) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    struct Case {
        const char *name, *options;
        int channels, levels;
    };
    // One level only (nothing can be dropped), several, tiles, precincts, layers, both containers.
    const Case cases[] = {
        {"one.j2k", "-n 1", 1, 1},
        {"one.jp2", "-n 1", 3, 1},
        {"three.j2k", "-n 3", 1, 3},
        {"tiles.jp2", "-n 4 -t 32,32", 3, 4},
        {"precincts.j2k", "-n 5 -c [32,32],[16,16]", 1, 5},
        {"all.jp2", "-n 6 -t 64,64 -c [64,64],[32,32] -r 20,10,1", 3, 6},
        {"small tiles.j2k", "-n 2 -t 8,8", 3, 2},
    };
    constexpr int w = 150, h = 101;
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        const std::string data = compress(dir, w, h, c.channels, c.name, c.options);
        ASSERT_FALSE(data.empty()) << c.name;
        EXPECT_EQ(scanned(data).fewestResolutions, c.levels) << c.name;
        const std::string source = pixels(w, h, c.channels);
        // Asking for a size one more level down each time, and past the levels the file has.
        for (int asked = 0; asked <= c.levels + 1; ++asked) {
            TJPXOptions options;
            options.minWidth = reduced(w, asked);
            options.minHeight = reduced(h, asked);
            TJPXPixels px;
            std::string error;
            ASSERT_TRUE(DecodeJPXSamples(data, options, px, error)) << c.name << " " << asked << ": " << error;
            const int factor = std::min(asked, c.levels - 1);
            ASSERT_EQ(px.width, reduced(w, factor)) << c.name << " " << asked;
            ASSERT_EQ(px.height, reduced(h, factor)) << c.name << " " << asked;
            ASSERT_EQ(px.components, c.channels);
            // Each pixel is near the source pixel at the start of the block it stands for.
            long long off = 0;
            for (int y = 0; y < px.height; ++y)
                for (int x = 0; x < px.width; ++x)
                    for (int k = 0; k < c.channels; ++k) {
                        const int sx = std::min(w - 1, x << factor);
                        const int sy = std::min(h - 1, y << factor);
                        off += std::abs(static_cast<unsigned char>(px.samples[(y * px.width + x) * c.channels + k]) -
                                        static_cast<unsigned char>(source[(sy * w + sx) * c.channels + k]));
                    }
            const double mean = static_cast<double>(off) / (px.width * px.height * c.channels);
            if (factor == 0)
                EXPECT_EQ(mean, 0.0) << c.name;
            else
                EXPECT_LT(mean, 8.0) << c.name << " " << asked;
        }
    }
}

// Tiles whose own headers give fewer levels than the main header: the reduction stops at theirs.
TEST(JPXReduction, TilePartsWithFewerLevelsLimitTheReduction) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    constexpr int w = 96, h = 70;
    testsupport::TempDir dir;
    const std::string four = compress(dir, w, h, 3, "four.j2k", "-n 4 -t 32,32");
    const std::string two = compress(dir, w, h, 3, "two.j2k", "-n 2 -t 32,32");
    const std::string twoJP2 = compress(dir, w, h, 3, "two.jp2", "-n 2 -t 32,32");
    ASSERT_FALSE(four.empty() || two.empty() || twoJP2.empty());
    const std::string codTwo = mainSegment(two, 0xff52), qcdTwo = mainSegment(two, 0xff5c);
    ASSERT_FALSE(codTwo.empty() || qcdTwo.empty());
    // The main header says four levels; the data of every tile is coded with two, as its tile-part
    // header says: by its default coding style, or per component.
    const std::string main =
        withMainSegment(withMainSegment(two, mainSegment(four, 0xff52)), mainSegment(four, 0xff5c));
    std::string perComponent;
    for (char c = 0; c < 3; ++c)
        perComponent += segment(0xff53, std::string(1, c) + static_cast<char>(codTwo[4] & 1) + codTwo.substr(9));
    const std::string byStyle = intoEveryTilePart(main, codTwo + qcdTwo);
    const std::string byComponent = intoEveryTilePart(main, perComponent + qcdTwo);
    TJPXOptions options;
    options.minWidth = reduced(w, 3);
    options.minHeight = reduced(h, 3);
    TJPXPixels expected;
    std::string error;
    ASSERT_TRUE(DecodeJPXSamples(two, options, expected, error)) << error;
    ASSERT_EQ(expected.width, reduced(w, 1));
    for (const auto &[name, data] : {std::pair{"style", byStyle}, std::pair{"component", byComponent},
                                     std::pair{"style in JP2", withCodestream(twoJP2, byStyle)}}) {
        EXPECT_EQ(scanned(data).fewestResolutions, 2) << name;
        TJPXPixels px;
        ASSERT_TRUE(DecodeJPXSamples(data, options, px, error)) << name << ": " << error;
        EXPECT_EQ(px.width, expected.width) << name;
        EXPECT_EQ(px.height, expected.height) << name;
        EXPECT_TRUE(px.samples == expected.samples) << name;
    }
}

// A reduction the library refuses must not stay in force: the image is decoded whole instead.
TEST(JPXReduction, ReductionRefusedByTheLibraryDecodesTheWholeSize) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    constexpr int w = 64, h = 48;
    testsupport::TempDir dir;
    const std::string one = compress(dir, w, h, 1, "one.j2k", "-n 1 -t 32,32");
    const std::string four = compress(dir, w, h, 1, "four.j2k", "-n 4 -t 32,32");
    ASSERT_FALSE(one.empty() || four.empty());
    // The default coding style says four levels; the one component's own says one, as its data is
    // coded. Its segment follows an unknown marker whose length runs past the end: the library
    // searches on for a marker it knows and finds it, our scan stops there.
    const std::string cod = mainSegment(one, 0xff52);
    const std::string hidden = std::string("\xff\x16\x64\x00", 4) +
                               segment(0xff53, std::string(1, '\0') + static_cast<char>(cod[4] & 1) + cod.substr(9));
    std::string data = withMainSegment(one, mainSegment(four, 0xff52));
    data.insert(mainSegmentAt(data, 0xff90), hidden);
    EXPECT_EQ(scanned(data).fewestResolutions, 4);
    TJPXOptions options;
    options.minWidth = 8;
    options.minHeight = 6;
    TJPXPixels px;
    std::string error;
    ASSERT_TRUE(DecodeJPXSamples(data, options, px, error)) << error;
    EXPECT_EQ(px.width, w);
    EXPECT_EQ(px.height, h);
    EXPECT_TRUE(px.samples == pixels(w, h, 1));
}

// A codestream naming far more tiles than its bytes hold is refused before the library sets them up.
TEST(JPXCodestream, MoreTilesThanTheBytesHoldAreRefused) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    for (const char *name : {"t.j2k", "t.jp2"}) {
        std::string data = compress(dir, 24, 16, 1, name, "-n 1 -t 8,8");
        const std::size_t cs = data.find("\xff\x4f\xff\x51");
        ASSERT_NE(cs, std::string::npos) << name;
        TJPXPixels px;
        std::string error;
        ASSERT_TRUE(DecodeJPXSamples(data, {}, px, error)) << name << ": " << error;
        EXPECT_EQ(scanned(data).tiles, 6u) << name;
        // 24 x 65535 pixels (allowed for their size alone) in 8 x 8 tiles: 24576 tiles.
        put32(data, cs + 12, 65535);
        EXPECT_EQ(scanned(data).tiles, 24576u) << name;
        EXPECT_FALSE(DecodeJPXSamples(data, {}, px, error)) << name;
        EXPECT_NE(error.find("24576 tiles"), std::string::npos) << error;
    }
}

TEST(JPXCodestream, ScanOfDamagedHeadersKeepsWhatItFound) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    const std::string cs = compress(dir, 40, 30, 1, "s.j2k", "-n 3 -t 16,16");
    ASSERT_FALSE(cs.empty());
    const std::size_t firstTile = mainSegmentAt(cs, 0xff90), cod = mainSegmentAt(cs, 0xff52);
    std::string wrongPartLength = cs;
    put32(wrongPartLength, firstTile + 6, 0xfffffff0u);
    std::string zeroLength = cs;
    zeroLength[cod + 2] = zeroLength[cod + 3] = 0;
    std::string tilesOutside = cs;
    put32(tilesOutside, 2 + 30, 1000);
    const std::string signature("\0\0\0\x0cjP  \r\n\x87\n", 12);
    const struct {
        const char *name;
        std::string data;
        bool found;
        std::size_t size;
        std::uint64_t tiles;
        int fewest;
    } cases[] = {
        {"whole", cs, true, cs.size(), 6, 3},
        {"cut in the main header", cs.substr(0, cod + 8), true, cod + 8, 6, 0},
        {"cut after the main header", cs.substr(0, firstTile), true, firstTile, 6, 3},
        {"tile-part longer than the file", wrongPartLength, true, cs.size(), 6, 3},
        {"segment of length 0", zeroLength, true, cs.size(), 6, 0},
        {"tile grid beyond the image", tilesOutside, true, cs.size(), 0, 3},
        {"empty", "", false, 0, 0, 0},
        {"JP2 signature only", signature, false, 0, 0, 0},
        {"JP2 codestream box cut short", signature + std::string("\xff\xff\xff\xffjp2c", 8) + cs, true, cs.size(), 6, 3},
        {"JP2 box longer than the file", signature + std::string("\xff\xff\xff\xffjp2h", 8) + cs, false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        TJPXCodestream scan;
        EXPECT_EQ(ScanJPXCodestream(c.data, scan), c.found) << c.name;
        EXPECT_EQ(scan.tiles, c.tiles) << c.name;
        EXPECT_EQ(scan.fewestResolutions, c.fewest) << c.name;
        EXPECT_EQ(scan.size, c.size) << c.name;
    }
}

}  // namespace
}  // namespace pdf
