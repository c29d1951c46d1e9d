/*
 * Checks that ReadInlineImage parses a BI…ID…EI inline image from content text, and that
 * TPDFImageDecoder then builds the expected picture from it. The tests cover expanding abbreviated
 * keys and filters, finding EI when the data itself holds "EI", palettes given as literal or hex
 * strings, and colour spaces named through a resource dictionary. They also cover failure when
 * markers are missing, and stencil masks painted in the colour set on the decoder.
 */
#include <gtest/gtest.h>

#include "support/recording_canvas.h"
#include "pdf/filters/flate.h"
#include "pdf/images/image_decoder.h"
#include "pdf/images/inline_image.h"
#include "pdf/objects/structure.h"

namespace pdf {
namespace {

// Formats a pixel of row 0 as six hex digits, red first, by reading the BGRA bytes in reverse. The
// 16-byte buffer fits the six digits and the terminator.
std::string rgbAt(const TPDFBitmap &b, int x) {
    const std::uint8_t *p = b.Row(0) + x * 4;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", p[2], p[1], p[0]);
    return buf;
}

// Parses from offset 0 and keeps the position ReadInlineImage leaves. The decoder is loaded only
// when parsing succeeds.
struct Read {
    TPDFInlineImage image;
    TPDFImageDecoder decoder;
    bool ok = false;
    std::size_t position = 0;
    // Without resources, no named colour space can be looked up.
    Read(std::string_view content, TPDFDictionary *resources = nullptr) {
        ok = ReadInlineImage(content, position, image, nullptr, resources);
        if (ok)
            decoder.LoadInlineImage(image);
    }
};

TEST(InlineImageTest, GrayBytesAfterTheBlankBehindID) {
    const std::string content = std::string("q BI /W 2 /H 1 /CS /G /BPC 8 ID ") + "\x10\x80" + " EI Q";
    Read r(content);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.ColorSpace, "DeviceGray");
    // The data keeps the blank that stands before EI, so it is 3 bytes for 2 pixels.
    EXPECT_EQ(r.image.Data, std::string("\x10\x80 ", 3));
    // The position ends just past EI, leaving " Q" unread.
    EXPECT_EQ(content.substr(r.position), " Q");
    ASSERT_EQ(r.decoder.Picture().Width(), 2);
    EXPECT_EQ(rgbAt(r.decoder.Picture(), 0), "101010");
    EXPECT_EQ(rgbAt(r.decoder.Picture(), 1), "808080");
    TPDFRecordingCanvas canvas;
    r.decoder.Draw(canvas, {});
    EXPECT_EQ(canvas.Calls().size(), 1u);
}

TEST(InlineImageTest, AbbreviatedAndFullFilterNamesDecodeAlike) {
    // "EI" inside the data but not standing alone must not end it.
    const std::string raw = "ab" "EIx" "\xff\x01";
    // Both spellings must expand to the same normalised Filter text. In the hex data, "EI>" is not
    // a standalone EI.
    for (const char *filter : {"/LZW", "/LZWDecode"}) {
        const std::string content = "BI /W 7 /H 1 /CS /G /BPC 8 /F [/AHx " + std::string(filter) +
                                    "] ID 80 0B 10 EI>\nEI";
        Read r(content);
        ASSERT_TRUE(r.ok) << filter;
        EXPECT_EQ(r.image.Filter, "[ /ASCIIHexDecode /LZWDecode ]") << filter;
    }
    // Decodes to 45 bytes matching /W 45. Byte 40 is 'I' and byte 41 is a blank (0x20), hence
    // "202020" at x=41.
    const std::string flate = FlateEncode(std::string(40, 'E') + "I " + "EI\n");
    Read f("BI /W 45 /H 1 /CS /G /BPC 8 /F /Fl ID " + flate + "\nEI");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.image.Data.substr(0, flate.size()), flate);
    EXPECT_EQ(rgbAt(f.decoder.Picture(), 41), "202020");
    // The first six raw bytes contain "EI" followed by 'x', which must not end the data.
    Read raw3("BI /W 6 /H 1 /CS /G /BPC 8 ID " + raw.substr(0, 6) + "\nEI");
    ASSERT_TRUE(raw3.ok);
    EXPECT_EQ(raw3.image.Data.substr(0, 6), raw.substr(0, 6));
}

TEST(InlineImageTest, InlinePaletteKeepsEveryByte) {
    // A lookup holding "/", "\", "(" and ")" bytes: the palette must arrive unchanged.
    Read lit("BI /W 4 /H 1 /CS [/I /G 3 (/\\\\\\(\\))] /BPC 8 ID " + std::string("\0\1\2\3", 4) + " EI");
    ASSERT_TRUE(lit.ok);
    const TPDFBitmap &b = lit.decoder.Picture();
    ASSERT_EQ(b.Width(), 4);
    // The PDF string escapes decode to the bytes '/', '\', '(' and ')', which are 2f, 5c, 28 and
    // 29. These are gray palette entries 0 to 3.
    EXPECT_EQ(rgbAt(b, 0), "2f2f2f");
    EXPECT_EQ(rgbAt(b, 1), "5c5c5c");
    EXPECT_EQ(rgbAt(b, 2), "282828");
    EXPECT_EQ(rgbAt(b, 3), "292929");
    // With 1 bit per component, "\x40" gives index 0 and then index 1.
    Read hex("BI /W 2 /H 1 /CS [/Indexed /DeviceRGB 1 <2f5c28 ff00ff>] /BPC 1 ID \x40 EI");
    ASSERT_TRUE(hex.ok);
    EXPECT_EQ(rgbAt(hex.decoder.Picture(), 0), "2f5c28");
    EXPECT_EQ(rgbAt(hex.decoder.Picture(), 1), "ff00ff");
}

TEST(InlineImageTest, NamedSpacesComeFromTheResources) {
    TPDFStructure s;
    // The lookup is a Flate-compressed stream with its Filter set, so pixels 445566 and 112233
    // show that it was decoded before use.
    TPDFStream *lookup = s.NewStream(FlateEncode(std::string("\x11\x22\x33\x44\x55\x66", 6)));
    lookup->Dictionary().SetValue("Filter", s.NewName("FlateDecode"));
    TPDFStream *profile = s.NewStream("icc");
    profile->Dictionary().SetValue("N", s.NewNumeric(3));
    auto *resources = pdf_cast<TPDFDictionary>(
        s.ParseObject("<< /ColorSpace << /P [/Indexed /DeviceRGB 1 7 0 R] /C [/ICCBased 8 0 R] /A /DeviceGray >> >>"));
    // Resolves object 7 to the lookup stream and object 8 to the profile; any other number gives
    // null.
    s.OnResolve = [&](const TPDFIndRef &, std::int32_t num, std::int32_t, TPDFObject *&result) {
        result = num == 7 ? static_cast<TPDFObject *>(lookup) : num == 8 ? profile : nullptr;
    };
    Read pal(std::string("BI /W 2 /H 1 /CS /P /BPC 8 ID ") + std::string("\1\0", 2) + " EI", resources);
    ASSERT_TRUE(pal.ok);
    EXPECT_EQ(rgbAt(pal.decoder.Picture(), 0), "445566");
    EXPECT_EQ(rgbAt(pal.decoder.Picture(), 1), "112233");
    // An ICC profile with N 3 reads three components, and the bytes pass through unchanged.
    Read icc("BI /W 1 /H 1 /CS /C /BPC 8 ID \x01\x02\x03 EI", resources);
    ASSERT_TRUE(icc.ok);
    EXPECT_EQ(icc.image.ColorSpace, "ICCBased");
    EXPECT_EQ(rgbAt(icc.decoder.Picture(), 0), "010203");
    // A name missing from the resources still parses, and the test expects DeviceRGB.
    Read missing("BI /W 1 /H 1 /CS /Nope /BPC 8 ID \x01\x02\x03 EI", resources);
    ASSERT_TRUE(missing.ok);
    EXPECT_EQ(missing.image.ColorSpace, "DeviceRGB");
}

TEST(InlineImageTest, MissingMarkersFail) {
    TPDFInlineImage image;
    std::size_t pos = 0;
    EXPECT_FALSE(ReadInlineImage("BI /W 1 /H 1", pos, image, nullptr, nullptr));
    // Keys read before the failure stay in image.
    EXPECT_EQ(image.Width, 1);
    pos = 0;
    // Without EI, parsing fails and the position is left at its start.
    EXPECT_FALSE(ReadInlineImage("BI /W 1 /H 1 /CS /G /BPC 8 ID \x01", pos, image, nullptr, nullptr));
    EXPECT_EQ(pos, 0u);
}

TEST(InlineImageTest, StencilMaskPaintsTheFillColour) {
    TPDFInlineImage image;
    std::size_t pos = 0;
    // "\x40" gives bits 0 then 1. A 0 is painted with the fill colour (alpha 255 at byte 3), and a
    // 1 stays transparent (alpha 0 at byte 7).
    ASSERT_TRUE(ReadInlineImage("BI /W 2 /H 1 /IM true ID \x40 EI", pos, image, nullptr, nullptr));
    EXPECT_TRUE(image.ImageMask);
    TPDFImageDecoder decoder;
    // The colour is set before LoadInlineImage, the call that builds Picture().
    decoder.SetMaskColor(platform::RGB(1, 2, 3));
    decoder.LoadInlineImage(image);
    const TPDFBitmap &b = decoder.Picture();
    ASSERT_TRUE(b.HasAlpha());
    EXPECT_EQ(rgbAt(b, 0), "010203");
    EXPECT_EQ(b.Row(0)[3], 255);
    EXPECT_EQ(b.Row(0)[7], 0);
}

}  // namespace
}  // namespace pdf
