#include <gtest/gtest.h>

#include <string>

#include "pdf/images/image_decoder.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"
#include "pdf/objects/resolver.h"

namespace pdf {
namespace {

// An image whose soft mask carries a Matte: its samples were premultiplied with that colour, and
// the decoded picture shows the colours before it.
TEST(ImageMatte, PremultipliedSamplesComeBackToTheirColours) {
    struct Case {
        const char *what;
        const char *space;
        std::string samples;  // one pixel, premultiplied: m + alpha (c - m)
        const char *matte;
        int maskValue;
        int rgb[3];  // the colour wanted
    };
    const Case cases[] = {
        // Black at half alpha premultiplied with white: 0.5.
        {"gray on white", "/DeviceGray", std::string(1, '\x80'), "/Matte [1]", 128, {0, 0, 0}},
        // Red at a quarter premultiplied with black: (64, 0, 0).
        {"red on black", "/DeviceRGB", std::string("\x40\x00\x00", 3), "/Matte [0 0 0]", 64, {255, 0, 0}},
        // Without a Matte the samples are taken as they are.
        {"no matte", "/DeviceGray", std::string(1, '\x80'), "", 128, {128, 128, 128}},
        // A Matte of the wrong size is ignored.
        {"matte of another space", "/DeviceGray", std::string(1, '\x80'), "/Matte [1 1 1]", 128, {128, 128, 128}},
    };
    for (const Case &c : cases) {
        TPDFStructure s;
        TPDFStream *mask = s.NewStream(std::string(1, static_cast<char>(c.maskValue)));
        mask->SetDictionary(*pdf_cast<TPDFDictionary>(s.ParseObject(
            std::string("<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 ") + c.matte + " >>")));
        TPDFStream *image = s.NewStream(c.samples);
        image->SetDictionary(*pdf_cast<TPDFDictionary>(s.ParseObject(
            std::string("<< /Width 1 /Height 1 /ColorSpace ") + c.space + " /BitsPerComponent 8 /SMask 5 0 R >>")));
        TPDFImageDecoder decoder;
        TPDFLookupResolver toMask([mask](std::int32_t, std::int32_t) -> TPDFObject * { return mask; });
        decoder.OnResolve = &toMask;
        decoder.SetImage(image);
        const TPDFBitmap &picture = decoder.Picture();
        ASSERT_EQ(picture.Width(), 1) << c.what;
        ASSERT_TRUE(picture.HasAlpha()) << c.what;
        const std::uint8_t *p = picture.Row(0);
        EXPECT_NEAR(p[2], c.rgb[0], 2) << c.what << " red";
        EXPECT_NEAR(p[1], c.rgb[1], 2) << c.what << " green";
        EXPECT_NEAR(p[0], c.rgb[2], 2) << c.what << " blue";
        EXPECT_EQ(p[3], c.maskValue) << c.what << " alpha";
    }
}

}  // namespace
}  // namespace pdf
