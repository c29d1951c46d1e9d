// A large image shown small is decoded to a whole fraction of its size while its rows arrive; the
// reduced picture is the full picture's block averages (or, for colour-keyed images, whose keys
// compare raw samples, its block middles).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pdf/filters/flate.h"
#include "pdf/images/image_decoder.h"
#include "pdf/objects/structure.h"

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
        for (int by = 0; by < 7; ++by)
            for (int bx = 0; bx < 7; ++bx) {
                const int x0 = bx * 4, y0 = by * 3, x1 = std::min(kW, x0 + 4), y1 = std::min(kH, y0 + 3);
                for (int k = 0; k < 4; ++k) {
                    double expected = 0;
                    if (c.picks) {
                        expected = pixel(full, x0 + std::min(2, x1 - x0 - 1), y0 + std::min(1, y1 - y0 - 1))[k];
                    } else {
                        for (int y = y0; y < y1; ++y)
                            for (int x = x0; x < x1; ++x)
                                expected += pixel(full, x, y)[k];
                        expected /= (x1 - x0) * (y1 - y0);
                    }
                    // Averages of raw samples, rounded once, against averages of converted pixels.
                    const double tolerance = c.picks ? 0 : 1.01;
                    if (k < 3 || full.HasAlpha()) {
                        ASSERT_NEAR(pixel(small, bx, by)[k], expected, tolerance)
                            << c.name << " block " << bx << "," << by << " byte " << k;
                    }
                }
            }
    }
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

}  // namespace
}  // namespace pdf
