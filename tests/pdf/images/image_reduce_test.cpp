// A large image shown small is decoded to a whole fraction of its size while its rows arrive; the
// reduced picture is the full picture's block averages (or, for colour-keyed images, whose keys
// compare raw samples, its block middles).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pdf/filters/flate.h"
#include "pdf/images/image_decoder.h"
#include "pdf/objects/structure.h"
#include "support/jbig2_encoder.h"
#include "support/test_support.h"

namespace pdf {
namespace {

constexpr int kW = 25, kH = 19, kShownW = 6, kShownH = 6;  // blocks of 4 x 3, the last ones partial

struct ReduceCase {
    const char *name;
    std::string dictionary;  // without the size
    int components, bits;
    bool png;    // rows carry PNG filter tags (type 2, Up)
    bool picks;  // colour-keyed images keep the block's middle sample
};

// Packed sample rows of a pattern with detail in every block.
std::string samples(const ReduceCase &c, bool tagged) {
    std::string out;
    const std::size_t rowBytes = (static_cast<std::size_t>(kW) * c.components * c.bits + 7) / 8;
    for (int y = 0; y < kH; ++y) {
        std::string row(rowBytes, '\0');
        for (int i = 0; i < kW * c.components; ++i) {
            const unsigned v = static_cast<unsigned>((i * 53 + y * 29 + (i * y) % 7 * 31) % 256) >> (8 - c.bits);
            const int bit = i * c.bits;
            row[bit / 8] = static_cast<char>(row[bit / 8] | (v << (8 - c.bits - bit % 8)));
        }
        out += tagged ? std::string(1, '\0') + row : row;
    }
    return out;
}

TPDFStream *imageStream(TPDFStructure &s, const ReduceCase &c, const std::string &data) {
    auto *dict = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Width " + std::to_string(kW) + " /Height " +
                                                         std::to_string(kH) + " " + c.dictionary + " >>"));
    TPDFStream *stream = s.NewStream(data);
    stream->SetDictionary(*dict);
    return stream;
}

// Sixteen distinct colours in hexadecimal.
std::string palette() {
    std::string hex;
    for (int i = 0; i < 16; ++i)
        for (const int v : {i * 16, 255 - i * 16, i * 8 + 40}) {
            hex += "0123456789abcdef"[v >> 4];
            hex += "0123456789abcdef"[v & 15];
        }
    return hex;
}

const std::uint8_t *pixel(const TPDFBitmap &b, int x, int y) { return b.Row(y) + x * 4; }

// The reduced picture against the full one: each pixel of small the average of its block of 4 x 3
// in full (or the block's middle when picks).
void expectBlocks(const TPDFBitmap &full, const TPDFBitmap &small, const std::string &name, bool picks) {
    for (int by = 0; by < 7; ++by)
        for (int bx = 0; bx < 7; ++bx) {
            const int x0 = bx * 4, y0 = by * 3, x1 = std::min(kW, x0 + 4), y1 = std::min(kH, y0 + 3);
            for (int k = 0; k < 4; ++k) {
                double expected = 0;
                if (picks) {
                    expected = pixel(full, x0 + std::min(2, x1 - x0 - 1), y0 + std::min(1, y1 - y0 - 1))[k];
                } else {
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x)
                            expected += pixel(full, x, y)[k];
                    expected /= (x1 - x0) * (y1 - y0);
                }
                // Averages of raw samples, rounded once, against averages of converted pixels.
                const double tolerance = picks ? 0 : 1.01;
                if (k < 3 || full.HasAlpha())
                    EXPECT_NEAR(pixel(small, bx, by)[k], expected, tolerance)
                        << name << " block " << bx << "," << by << " byte " << k;
            }
        }
}

// The image of data decoded whole and shown at kShownW x kShownH: 7 x 7 blocks of the whole.
void expectReduced(const ReduceCase &c, const std::string &data) {
    TPDFStructure s;
    TPDFImageDecoder whole, reduced;
    whole.SetImage(imageStream(s, c, data));
    reduced.ShownWidth = kShownW;
    reduced.ShownHeight = kShownH;
    reduced.SetImage(imageStream(s, c, data));
    const TPDFBitmap &full = whole.Picture(), &small = reduced.Picture();
    ASSERT_EQ(full.Width(), kW) << c.name;
    ASSERT_EQ(small.Width(), 7) << c.name;
    ASSERT_EQ(small.Height(), 7) << c.name;
    EXPECT_EQ(small.HasAlpha(), full.HasAlpha()) << c.name;
    expectBlocks(full, small, c.name, c.picks);
}

TEST(ImageReduceTest, ShownSmallGivesBlockAveragesOrMiddles) {
    const ReduceCase cases[] = {
        {"rgb png", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
                    "/DecodeParms << /Predictor 12 /Colors 3 /Columns 25 >>", 3, 8, true, false},
        {"gray 1 bit", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /FlateDecode", 1, 1, false, false},
        {"gray decode", "/ColorSpace /DeviceGray /BitsPerComponent 4 /Decode [1 0] /Filter /FlateDecode", 1, 4, false,
         false},
        {"rgb hex", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode", 3, 8, false, false},
        {"stencil", "/ImageMask true /Filter /FlateDecode", 1, 1, false, false},
        {"palette", "/ColorSpace [/Indexed /DeviceRGB 15 <" + palette() + ">] /BitsPerComponent 4 /Filter /FlateDecode",
         1, 4, false, false},
        {"keyed", "/ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [3 9] /Filter /FlateDecode", 1, 4, false, true},
    };
    for (const ReduceCase &c : cases) {
        const std::string raw = samples(c, c.png);
        std::string data = FlateEncode(raw);
        if (c.dictionary.find("ASCIIHex") != std::string::npos) {
            data.clear();
            for (const unsigned char b : raw)
                data += "0123456789abcdef"[b >> 4], data += "0123456789abcdef"[b & 15];
            data += '>';
        }
        expectReduced(c, data);
    }
}

// A JPEG 2000 picture without levels to drop, shown small, is reduced as its strips arrive.
TEST(ImageReduceTest, AJPEG2000PictureWithoutLevelsIsReducedToo) {
    ASSERT_TRUE(testsupport::requireTools({"opj_compress"}));
    testsupport::TempDir dir;
    const ReduceCase rgb{"jpx", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode", 3, 8, false, false};
    testsupport::writeFile(dir / "in.ppm", "P6\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n" +
                                               samples(rgb, false));
    ASSERT_EQ(testsupport::runCommand("opj_compress -i '" + (dir / "in.ppm").string() + "' -o '" +
                                      (dir / "in.j2k").string() + "' -n 1 >/dev/null 2>&1"),
              0);
    expectReduced(rgb, testsupport::readFile(dir / "in.j2k"));
}

// Rows the data do not reach stay blank, also when they are reduced; the soft mask is reduced
// with its image.
TEST(ImageReduceTest, ShortDataAndSoftMaskAreReducedToo) {
    const ReduceCase rgb{"rgb", "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode", 3, 8, false, false};
    const std::string raw = samples(rgb, false);
    TPDFStructure s;
    TPDFImageDecoder cut;
    cut.ShownWidth = kShownW;
    cut.ShownHeight = kShownH;
    const std::string zipped = FlateEncode(raw.substr(0, raw.size() / 3));
    cut.SetImage(imageStream(s, rgb, zipped.substr(0, zipped.size() - 4)));
    ASSERT_EQ(cut.Picture().Height(), 7);
    EXPECT_NE(pixel(cut.Picture(), 3, 0)[1], 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(pixel(cut.Picture(), 3, 6)[k], 0);

    TPDFStream *mask = imageStream(s, {"mask", "/ColorSpace /DeviceGray /BitsPerComponent 8", 1, 8, false, false},
                                   std::string(kW * kH, '\x80'));
    TPDFStream *image = imageStream(s, rgb, FlateEncode(raw));
    image->Dictionary().SetValue("SMask", s.NewIndRef(7, 0));
    TPDFImageDecoder masked;
    TPDFLookupResolver toMask([&](std::int32_t, std::int32_t) -> TPDFObject * { return mask; });
    masked.OnResolve = &toMask;
    masked.ShownWidth = kShownW;
    masked.ShownHeight = kShownH;
    masked.SetImage(image);
    ASSERT_EQ(masked.Picture().Width(), 7);
    EXPECT_TRUE(masked.Picture().HasAlpha());
    EXPECT_EQ(pixel(masked.Picture(), 2, 2)[3], 0x80);
}

// The fax data of the rows (1 = black) as ppm2tiff codes them in Group 4, one strip; empty when the
// tool failed. A G4 TIFF of one strip holds the coded data right after its 8-byte header.
std::string group4Of(const testsupport::BilevelRows &rows) {
    const int w = static_cast<int>(rows.front().size()), h = static_cast<int>(rows.size());
    std::string pbm = "P4\n" + std::to_string(w) + " " + std::to_string(h) + "\n";
    for (const auto &row : rows) {
        std::string packed((static_cast<std::size_t>(w) + 7) / 8, '\0');
        for (int x = 0; x < w; ++x)
            packed[x / 8] = static_cast<char>(packed[x / 8] | (row[x] << (7 - x % 8)));
        pbm += packed;
    }
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "in.pbm", pbm);
    if (testsupport::runCommand("ppm2tiff -r " + std::to_string(h) + " -c g4 " + (dir / "in.pbm").string() + " " +
                                (dir / "out.tif").string()) != 0)
        return {};
    std::ifstream in(dir / "out.tif", std::ios::binary);
    const std::string tif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The strip's offset and byte count are the tags 273 and 279 of the first directory.
    const auto u16 = [&](std::size_t at) { return static_cast<std::uint8_t>(tif[at]) | static_cast<std::uint8_t>(tif[at + 1]) << 8; };
    const auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | u16(at + 2) << 16); };
    if (tif.size() < 8 || tif.compare(0, 2, "II") != 0)
        return {};
    const std::size_t ifd = u32(4);
    std::uint32_t offset = 0, count = 0;
    for (int i = 0; i < u16(ifd); ++i) {
        const std::size_t e = ifd + 2 + 12 * static_cast<std::size_t>(i);
        if (u16(e) == 273)
            offset = u32(e + 8);
        if (u16(e) == 279)
            count = u32(e + 8);
    }
    return offset + count <= tif.size() ? tif.substr(offset, count) : std::string();
}

// Fax and JBIG2 images shown small are reduced row by row as their codec makes them, to exactly
// the size they are shown at: the whole picture's block averages (whole factors, the last blocks
// partial), whose picture each shown pixel then averages over the area it covers. So whatever the
// fax's columns against the image's width, BlackIs1, a stencil's Decode, data that stop short, or
// a JBIG2 page shorter than the image.
TEST(ImageReduceTest, BilevelCodecsShownSmallGiveAreaAveragesOfBlocks) {
    if (!testsupport::requireTools({"ppm2tiff"}))
        return;
    constexpr int w = 203, h = 77, shownW = 50, shownH = 25;  // blocks of 4 x 3, or 3 x 3
    testsupport::BilevelRows rows(h, std::vector<std::uint8_t>(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[y][x] = (x * 7 + y * 5) % 13 < 3 || (y / 6 + x / 9) % 5 == 0 || y == 40;
    const std::string fax = group4Of(rows), jbig2 = testsupport::Jbig2GenericPage(rows);
    ASSERT_FALSE(fax.empty());
    const std::string g4 = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 203";
    const struct {
        const char *name;
        int width, height;
        std::string dictionary, data;
    } cases[] = {
        {"fax", w, h, "/ColorSpace /DeviceGray /BitsPerComponent 1 " + g4 + " >>", fax},
        {"fax narrower than the image", w + 9, h, "/ColorSpace /DeviceGray " + g4 + " >>", fax},
        {"fax wider than the image", w - 13, h, "/ColorSpace /DeviceGray " + g4 + " >>", fax},
        {"fax black is 1", w, h, "/ColorSpace /DeviceGray " + g4 + " /BlackIs1 true >>", fax},
        {"fax stencil", w, h, "/ImageMask true /Decode [1 0] " + g4 + " >>", fax},
        {"fax cut short", w, h, "/ColorSpace /DeviceGray " + g4 + " >>", fax.substr(0, fax.size() / 2)},
        {"jbig2", w, h, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", jbig2},
        {"jbig2 shorter than the image", w, h + 8, "/ImageMask true /Filter /JBIG2Decode", jbig2},
    };
    for (const auto &c : cases) {
        TPDFStructure s;
        const auto stream = [&] {
            auto *dict = pdf_cast<TPDFDictionary>(s.ParseObject("<< /Width " + std::to_string(c.width) + " /Height " +
                                                                 std::to_string(c.height) + " " + c.dictionary + " >>"));
            TPDFStream *image = s.NewStream(c.data);
            image->SetDictionary(*dict);
            return image;
        };
        TPDFImageDecoder whole, reduced;
        whole.SetImage(stream());
        reduced.ShownWidth = shownW;
        reduced.ShownHeight = shownH;
        reduced.SetImage(stream());
        const TPDFBitmap &full = whole.Picture(), &small = reduced.Picture();
        ASSERT_EQ(full.Width(), c.width) << c.name;
        ASSERT_EQ(small.Width(), shownW) << c.name;
        ASSERT_EQ(small.Height(), shownH) << c.name;
        const int fx = c.width / shownW, fy = c.height / shownH;
        const int blocksW = (c.width + fx - 1) / fx, blocksH = (c.height + fy - 1) / fy;
        int wrong = 0, inked = 0;
        for (int k = 0; k < 4; ++k) {
            if (k == 3 && !full.HasAlpha())
                continue;
            std::vector<double> blocks(static_cast<std::size_t>(blocksW) * blocksH);
            for (int by = 0; by < blocksH; ++by)
                for (int bx = 0; bx < blocksW; ++bx) {
                    const int x0 = bx * fx, y0 = by * fy, x1 = std::min(c.width, x0 + fx), y1 = std::min(c.height, y0 + fy);
                    double sum = 0;
                    for (int y = y0; y < y1; ++y)
                        for (int x = x0; x < x1; ++x)
                            sum += pixel(full, x, y)[k];
                    blocks[static_cast<std::size_t>(by) * blocksW + bx] = std::round(sum / ((x1 - x0) * (y1 - y0)));
                }
            // The block picture stretched over the shown size: a shown pixel covers blocksW / shownW
            // blocks across, partly at its ends.
            const auto overlap = [](double lo, double hi, int i) { return std::max(0.0, std::min(hi, i + 1.0) - std::max(lo, double(i))); };
            for (int sy = 0; sy < shownH; ++sy)
                for (int sx = 0; sx < shownW; ++sx) {
                    const double x0 = double(sx) * blocksW / shownW, x1 = double(sx + 1) * blocksW / shownW;
                    const double y0 = double(sy) * blocksH / shownH, y1 = double(sy + 1) * blocksH / shownH;
                    double expected = 0;
                    for (int by = int(y0); by < blocksH && by < y1; ++by)
                        for (int bx = int(x0); bx < blocksW && bx < x1; ++bx)
                            expected += blocks[static_cast<std::size_t>(by) * blocksW + bx] * overlap(x0, x1, bx) * overlap(y0, y1, by);
                    expected /= (x1 - x0) * (y1 - y0);
                    // Rounded twice (blocks, then areas), and a stencil's coverage rounded down
                    // once more on its way to alpha.
                    wrong += std::abs(pixel(small, sx, sy)[k] - expected) > 1.51;
                    inked += expected > 5 && expected < 250;
                }
        }
        EXPECT_EQ(wrong, 0) << c.name;
        EXPECT_GT(inked, 0) << c.name;
    }
}

}  // namespace
}  // namespace pdf
