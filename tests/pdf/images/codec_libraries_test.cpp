// The JPEG 2000 and JBIG2 codecs on their own: exact round trips, and damaged or oversized data
// that must end in an error text, never a crash, a huge allocation or console output.
#include <gtest/gtest.h>

#include "pdf/images/image_decoder.h"
#include "pdf/images/jbig2_codec.h"
#include "pdf/images/jpx_codec.h"
#include "pdf/objects/structure.h"
#include "support/jbig2_encoder.h"
#include "support/test_support.h"

namespace pdf {
namespace {

testsupport::BilevelRows marks(int w, int h) {
    testsupport::BilevelRows rows(static_cast<std::size_t>(h), std::vector<std::uint8_t>(static_cast<std::size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y][x] = ((x * 7 + y * 3) % 11 < 4) || (y % 9 == 0) || x == w - 1;
    return rows;
}

TEST(JBIG2Codec, GenericRegionDecodesToTheEncodedBits) {
    for (const auto &[w, h] : {std::pair{1, 1}, std::pair{13, 5}, std::pair{64, 40}, std::pair{301, 77}}) {
        const testsupport::BilevelRows rows = marks(w, h);
        TJBIG2Page page;
        std::string error;
        ASSERT_TRUE(DecodeJBIG2Page(testsupport::Jbig2GenericPage(rows), "", page, error)) << w << "x" << h << ": " << error;
        EXPECT_EQ(error, "");
        ASSERT_EQ(page.width, w);
        ASSERT_EQ(page.height, h);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                wrong += ((static_cast<std::uint8_t>(page.rows[y * page.stride + x / 8]) >> (7 - x % 8)) & 1) != rows[y][x];
        EXPECT_EQ(wrong, 0) << w << "x" << h;
    }
}

TEST(JBIG2Codec, DamagedOrOversizedDataEndsInAnError) {
    const std::string good = testsupport::Jbig2GenericPage(marks(200, 150));
    TJBIG2Page page;
    std::string error;
    // The decoder's memory counts against the limit: a page of 200 x 150 needs more than 1 kB.
    EXPECT_FALSE(DecodeJBIG2Page(good, "", page, error, 1024));
    EXPECT_NE(error.find("MB"), std::string::npos) << error;
    // Cut after the page information: a page without regions is still a (blank) page.
    EXPECT_TRUE(DecodeJBIG2Page(good.substr(0, 30), "", page, error));
    EXPECT_EQ(page.width, 200);
    // No segments at all, and bytes that are no segments.
    EXPECT_FALSE(DecodeJBIG2Page("", "", page, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(DecodeJBIG2Page(std::string(64, '\xff'), std::string(9, '\x01'), page, error));
    EXPECT_FALSE(error.empty());
    // Coded data cut short keeps what was decoded and says so.
    std::string cut = good.substr(0, good.size() - 40);
    DecodeJBIG2Page(cut, "", page, error);
}

// A page written in stripes with its height left open comes out as the unstriped page: the
// height is the end of the last stripe, taken before the first region is placed.
TEST(JBIG2Codec, StripedPageOfUnknownHeightDecodesWhole) {
    const testsupport::BilevelRows rows = marks(301, 77);
    TJBIG2Page whole, striped;
    std::string error;
    ASSERT_TRUE(DecodeJBIG2Page(testsupport::Jbig2GenericPage(rows), "", whole, error)) << error;
    for (const int stripe : {1, 8, 77}) {
        ASSERT_TRUE(DecodeJBIG2Page(testsupport::Jbig2StripedPage(rows, stripe), "", striped, error)) << error;
        EXPECT_EQ(error, "");
        EXPECT_EQ(striped.height, 77) << stripe;
        EXPECT_EQ(striped.rows, whole.rows) << stripe;
    }
}

// A stream holding a whole JBIG2 file, its header kept, decodes as the embedded form of the same
// segments: sequential or random-access (all segment headers first), with or without the page
// count; and a page whose end-of-page segment is missing is still taken.
TEST(JBIG2Codec, WholeFileWithItsHeaderDecodesAsTheEmbeddedStream) {
    const testsupport::BilevelRows rows = marks(61, 40);
    const std::vector<testsupport::Jbig2SegmentParts> segments = {
        {48, 1, testsupport::Jbig2PageInformation(61, 40, 0)},
        {38, 1, testsupport::Jbig2GenericRegion(rows, 0, 40)},
        {49, 1, ""},
    };
    TJBIG2Page embedded, page;
    std::string error;
    ASSERT_TRUE(DecodeJBIG2Page(testsupport::Jbig2GenericPage(rows), "", embedded, error)) << error;
    const struct {
        const char *what;
        std::string data;
    } kCases[] = {
        {"sequential file", testsupport::Jbig2File(segments, true, true)},
        {"sequential file, page count not given", testsupport::Jbig2File(segments, true, false)},
        {"random-access file", testsupport::Jbig2File(segments, false, true)},
        {"random-access file, page count not given", testsupport::Jbig2File(segments, false, false)},
        {"no end of page", testsupport::jbig2Segment(0, 48, 1, segments[0].data) +
                               testsupport::jbig2Segment(1, 38, 1, segments[1].data)},
    };
    for (const auto &c : kCases) {
        ASSERT_TRUE(DecodeJBIG2Page(c.data, "", page, error)) << c.what << ": " << error;
        EXPECT_EQ(page.width, 61) << c.what;
        EXPECT_EQ(page.height, 40) << c.what;
        EXPECT_EQ(page.rows, embedded.rows) << c.what;
    }
    // A file header with nothing behind it is no page.
    EXPECT_FALSE(DecodeJBIG2Page(std::string("\x97JB2\r\n\x1a\n\x01", 9), "", page, error));
    EXPECT_FALSE(error.empty());
}

// Huffman-coded text whose symbols come from JBIG2Globals is drawn, also on an image far smaller
// than the decoder's Huffman tables: the memory it may take once followed the page's pixels alone
// and the image was dropped.
TEST(JBIG2Codec, HuffmanTextWithGlobalsIsDrawnOnASmallImage) {
    constexpr int w = 64, h = 56, left = 10, top = 20;
    const testsupport::Jbig2TextPage text = testsupport::Jbig2HuffmanTextPage(w, h, left, top);
    const auto ringAt = [&](int x, int y) {
        return x >= left && x < left + 8 && y >= top && y < top + 8 && ((testsupport::kJbig2Ring[y - top] >> (7 - (x - left))) & 1);
    };
    TJBIG2Page page;
    std::string error;
    ASSERT_TRUE(DecodeJBIG2Page(text.data, text.globals, page, error)) << error;
    ASSERT_EQ(page.width, w);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += ((static_cast<std::uint8_t>(page.rows[y * page.stride + x / 8]) >> (7 - x % 8)) & 1) != ringAt(x, y);
    EXPECT_EQ(wrong, 0);

    TPDFStructure s;
    TPDFStream *globals = s.NewStream(text.globals);
    TPDFLookupResolver toGlobals([&](std::int32_t, std::int32_t) -> TPDFObject * { return globals; });
    TPDFStream *image = s.NewStream(text.data);
    image->SetDictionary(*pdf_cast<TPDFDictionary>(
        s.ParseObject("<< /Width 64 /Height 56 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode "
                      "/DecodeParms << /JBIG2Globals 9 0 R >> >>")));
    TPDFImageDecoder decoder;
    decoder.OnResolve = &toGlobals;
    decoder.SetImage(image);
    const TPDFBitmap &picture = decoder.Picture();
    ASSERT_EQ(picture.Width(), w);
    wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            wrong += (picture.Row(y)[4 * x] == 0) != ringAt(x, y);
    EXPECT_EQ(wrong, 0);
}

// Progress hears of every segment before it is decoded, and stopping it ends the decode without a
// page, in the globals as in the page's own data.
TEST(JBIG2Codec, ProgressStopsTheDecodeBetweenSegments) {
    struct Counting : TPDFDecodeProgress {
        std::int64_t pixels = 0, stopAt = 0;
        int calls = 0;
        bool Advance(std::int64_t n) override {
            ++calls;
            pixels += n;
            return stopAt == 0 || pixels < stopAt;
        }
    };
    const std::string data = testsupport::Jbig2StripedPage(marks(64, 40), 4);
    TJBIG2Page page;
    std::string error;
    Counting all;
    ASSERT_TRUE(DecodeJBIG2Page(data, "", page, error, kJBIG2MemoryLimit, &all)) << error;
    // Ten stripes of 64 x 4 pixels, ten ends of stripe, the page's information and end.
    EXPECT_EQ(all.calls, 22);
    EXPECT_GE(all.pixels, 64 * 40);
    Counting stopping;
    stopping.stopAt = 64 * 12;
    EXPECT_FALSE(DecodeJBIG2Page(data, "", page, error, kJBIG2MemoryLimit, &stopping));
    EXPECT_NE(error.find("work limit"), std::string::npos) << error;
    EXPECT_LT(stopping.calls, all.calls);
    Counting inGlobals;
    inGlobals.stopAt = 1;
    EXPECT_FALSE(DecodeJBIG2Page(data, data, page, error, kJBIG2MemoryLimit, &inGlobals));
    EXPECT_NE(error.find("work limit"), std::string::npos) << error;
    EXPECT_EQ(inGlobals.calls, 1);
    // A text region claiming billions of symbol instances on a few bytes (its dictionary takes it
    // to the own decoder, which counts each instance as it places it) ends where its bytes do.
    const testsupport::Jbig2TextPage text = testsupport::Jbig2HuffmanTextPage(64, 56, 10, 20, 0xffffffff);
    Counting manyInstances;
    manyInstances.stopAt = std::int64_t{1} << 30;
    EXPECT_TRUE(DecodeJBIG2Page(text.data, text.globals, page, error, kJBIG2MemoryLimit, &manyInstances));
    EXPECT_EQ(error, "JBIG2 data damaged: JBIG2 Huffman data ends early");
    EXPECT_LT(manyInstances.pixels, 100'000);
    // A region claiming the largest size counts as a huge but finite amount of work.
    std::string region = testsupport::Jbig2GenericRegion(marks(8, 8), 0, 8);
    region.replace(0, 8, std::string(8, '\xff'));
    const std::string claim = testsupport::jbig2Segment(0, 48, 1, testsupport::Jbig2PageInformation(8, 8, 0)) +
                              testsupport::jbig2Segment(1, 38, 1, region);
    Counting huge;
    DecodeJBIG2Page(claim, "", page, error, kJBIG2MemoryLimit, &huge);
    EXPECT_GE(huge.pixels, std::int64_t{1} << 60);
}

// A JPEG 2000 file made by opj_compress from a PGM; empty when the tool failed.
std::string jpxOfGray(const testsupport::TempDir &dir, int w, int h, const std::string &name) {
    std::string pgm = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < w * h; ++i)
        pgm.push_back(static_cast<char>((i * 13) % 256));
    testsupport::writeFile(dir / "in.pgm", pgm);
    if (testsupport::runCommand("opj_compress -i '" + (dir / "in.pgm").string() + "' -o '" + (dir / name).string() +
                                "' -n 3 >/dev/null 2>&1") != 0)
        return {};
    return testsupport::readFile(dir / name);
}

// The library holds 32-bit samples: a flat 4200 x 4200 gray picture of a few hundred bytes takes
// 70 MB in it. Shown small, it is decoded at a resolution within the cap when the file has one,
// and refused with the reason when it has only its full size.
TEST(JPXCodec, PicturesPastTheCapAreReducedOrRefused) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    std::string pgm = "P5\n4200 4200\n255\n";
    pgm.resize(pgm.size() + 4200 * 4200, '\x80');
    for (int i = 0; i < 4096 * 8; ++i)
        pgm[pgm.size() - 1 - static_cast<std::size_t>(i)] = static_cast<char>((i * 37) % 256);
    testsupport::writeFile(dir / "flat.pgm", pgm);
    TJPXOptions shownSmall;
    shownSmall.minWidth = shownSmall.minHeight = 300;
    for (const int levels : {1, 3}) {
        const auto file = dir / ("flat" + std::to_string(levels) + ".j2k");
        ASSERT_EQ(testsupport::runCommand("opj_compress -i '" + (dir / "flat.pgm").string() + "' -o '" + file.string() +
                                          "' -n " + std::to_string(levels) + " >/dev/null 2>&1"),
                  0);
        const std::string data = testsupport::readFile(file);
        TJPXPixels px;
        std::string error;
        if (levels == 1) {
            EXPECT_FALSE(DecodeJPXSamples(data, shownSmall, px, error));
            EXPECT_NE(error.find("MB decoded, more than the 64 MB"), std::string::npos) << error;
        } else {
            ASSERT_TRUE(DecodeJPXSamples(data, shownSmall, px, error)) << error;
            // Two levels dropped from the file's three: 1050 x 1050, within the cap and the size shown.
            EXPECT_EQ(px.width, 1050);
            EXPECT_EQ(px.height, 1050);
        }
    }
    // A small codestream whose size marker claims one tile of 60000 x 60000: the library would set
    // up the tile's code-blocks (hundreds of MB) whatever the levels decoded, so it is refused.
    std::string huge = jpxOfGray(dir, 64, 64, "small.j2k");
    const std::size_t siz = huge.find("\xff\x51");
    ASSERT_NE(siz, std::string::npos);
    for (const std::size_t field : {6u, 10u, 22u, 26u})  // image and tile width and height
        huge.replace(siz + field, 4, std::string("\x00\x00\xea\x60", 4));
    TJPXPixels px;
    std::string error;
    EXPECT_FALSE(DecodeJPXSamples(huge, shownSmall, px, error));
    EXPECT_NE(error.find("code-blocks"), std::string::npos) << error;
}

TEST(JPXCodec, GrayDecodesLosslesslyAndDamageEndsInAnError) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    for (const char *name : {"g.j2k", "g.jp2"}) {
        const std::string data = jpxOfGray(dir, 37, 23, name);
        ASSERT_FALSE(data.empty());
        TJPXPixels px;
        std::string error;
        ASSERT_TRUE(DecodeJPXSamples(data, {}, px, error)) << error;
        EXPECT_EQ(px.width, 37);
        EXPECT_EQ(px.height, 23);
        EXPECT_EQ(px.components, 1);
        int wrong = 0;
        for (int i = 0; i < 37 * 23; ++i)
            wrong += static_cast<std::uint8_t>(px.samples[i]) != (i * 13) % 256;
        EXPECT_EQ(wrong, 0) << name;
        // Cut in the middle of the data: an error or a partial picture, no crash.
        DecodeJPXSamples(data.substr(0, data.size() / 2), {}, px, error);
        EXPECT_FALSE(DecodeJPXSamples(data.substr(0, 20), {}, px, error)) << name << " " << px.width;
        EXPECT_FALSE(error.empty());
    }
    TJPXPixels px;
    std::string error;
    EXPECT_FALSE(DecodeJPXSamples("no JPEG 2000 here", {}, px, error));
    EXPECT_FALSE(error.empty());
}

// A large picture goes through the library in strips of rows, each decoded apart: the samples
// must be those of the whole decode, whatever the coding (reversible or not, tiles, an origin off
// the grid, a resolution dropped, alpha, subsampled colours decoded whole).
TEST(JPXCodec, StripsGiveTheSamplesOfTheWholeDecode) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    struct Case {
        const char *name;
        int channels;  // 1 gray, 3 RGB, 4 RGBA
        std::string arguments;
        int shown = 0;  // the size shown, when smaller
    };
    const Case cases[] = {
        {"g.j2k", 1, "-n 3"},
        {"c.jp2", 3, "-I -n 4"},
        {"t.j2k", 3, "-t 64,64 -n 2"},
        {"o.j2k", 1, "-d 3,5 -n 3"},
        {"r.jp2", 3, "-I -n 4", 90},
        {"a.jp2", 4, "-n 3"},
    };
    constexpr int kW = 301, kH = 211;
    for (const Case &c : cases) {
        // PGM, PPM or PAM with alpha, with detail in every row.
        const std::string header =
            c.channels == 1   ? "P5\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n"
            : c.channels == 3 ? "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n"
                              : "P7\nWIDTH " + std::to_string(kW) + "\nHEIGHT " + std::to_string(kH) +
                                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        std::string picture = header;
        for (int i = 0; i < kW * kH * c.channels; ++i)
            picture.push_back(static_cast<char>((i * 13 + i / 977 * 7) % 256));
        const std::string input = (dir / (c.channels == 1 ? "in.pgm" : c.channels == 3 ? "in.ppm" : "in.pam")).string();
        testsupport::writeFile(input, picture);
        ASSERT_EQ(testsupport::runCommand("opj_compress -i '" + input + "' -o '" + (dir / c.name).string() + "' " +
                                          c.arguments + " >/dev/null 2>&1"),
                  0)
            << c.name;
        const std::string data = testsupport::readFile(dir / c.name);
        TJPXOptions whole;
        whole.stripBytes = 0;
        whole.minWidth = whole.minHeight = c.shown;
        TJPXPixels expected;
        std::string error;
        ASSERT_TRUE(DecodeJPXSamples(data, whole, expected, error)) << c.name << ": " << error;
        EXPECT_EQ(expected.alpha.empty(), c.channels != 4) << c.name;
        for (const std::size_t stripBytes : {std::size_t{1}, std::size_t{kW} * 4 * 100}) {
            SCOPED_TRACE(std::string(c.name) + " in strips of " + std::to_string(stripBytes) + " bytes");
            TJPXOptions strips = whole;
            strips.stripBytes = stripBytes;
            TJPXPixels got;
            ASSERT_TRUE(DecodeJPXSamples(data, strips, got, error)) << error;
            EXPECT_EQ(got.width, expected.width);
            EXPECT_EQ(got.height, expected.height);
            EXPECT_EQ(got.colorSpace, expected.colorSpace);
            EXPECT_TRUE(got.samples == expected.samples);
            EXPECT_TRUE(got.alpha == expected.alpha);
            // Handed over row by row, the rows are the same bytes and nothing is kept.
            std::string rows, alphaRows;
            int counted = 0;
            strips.rows = [&](const std::uint8_t *samples, const std::uint8_t *alpha) {
                ++counted;
                rows.append(reinterpret_cast<const char *>(samples), static_cast<std::size_t>(expected.width) * expected.components);
                if (alpha)
                    alphaRows.append(reinterpret_cast<const char *>(alpha), static_cast<std::size_t>(expected.width));
            };
            TJPXPixels handed;
            ASSERT_TRUE(DecodeJPXSamples(data, strips, handed, error)) << error;
            EXPECT_EQ(counted, expected.height);
            EXPECT_TRUE(handed.samples.empty());
            EXPECT_TRUE(rows == expected.samples);
            EXPECT_TRUE(alphaRows == expected.alpha);
        }
    }
}

TEST(JPXCodec, ReducedDecodeKeepsTheSizeAskedFor) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    const std::string data = jpxOfGray(dir, 400, 300, "r.j2k");
    ASSERT_FALSE(data.empty());
    TJPXPixels px;
    std::string error;
    TJPXOptions options;
    options.minWidth = 90;
    options.minHeight = 70;
    ASSERT_TRUE(DecodeJPXSamples(data, options, px, error)) << error;
    // Two levels dropped (100 x 75) still cover 90 x 70; a third would not.
    EXPECT_EQ(px.width, 100);
    EXPECT_EQ(px.height, 75);
}

TEST(JPXCodec, SizeBeyondItsBytesIsRefusedBeforeDecoding) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    std::string data = jpxOfGray(dir, 64, 64, "s.j2k");
    ASSERT_GT(data.size(), 40u);
    // The size marker follows the start of codestream: width, height, offsets, tile size.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(8, 60000);
    put(12, 60000);
    put(24, 60000);
    put(28, 60000);
    TJPXPixels px;
    std::string error;
    EXPECT_FALSE(DecodeJPXSamples(data, {}, px, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

}  // namespace
}  // namespace pdf
