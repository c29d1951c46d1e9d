/*
 * Checks that BuildImageBitmap turns packed image samples into one-row 32-bit bitmaps for each
 * colour space, bit depth, decode array, colour key and stencil case, read back pixel by pixel
 * through at(). It also checks that formats it does not handle, or that are too large, give an
 * empty bitmap. A last test checks that ApplyAlphaMask stretches an image and a mask of different
 * sizes to a common size.
 */
#include <gtest/gtest.h>

#include "pdf/images/image_samples.h"

namespace pdf {
namespace {

// Components are ints, so the defaulted comparison and the printer below show numbers rather than
// characters.
struct Px {
    int r, g, b, a;
    friend bool operator==(const Px &, const Px &) = default;
};

// GoogleTest uses this to print a failing pixel as (r,g,b,a).
std::ostream &operator<<(std::ostream &os, const Px &p) {
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// Each pixel takes four bytes in blue, green, red, alpha order, so p[2] is red. y defaults to 0
// because every sample case is a single row.
Px at(const TPDFBitmap &b, int x, int y = 0) {
    const std::uint8_t *p = b.Row(y) + x * 4;
    return {p[2], p[1], p[0], p[3]};
}

struct SampleCase {
    const char *name;
    TPDFImageFormat format;
    std::string data;
    // (no comment: line not numbered)
    std::vector<Px> expected;  // first row, left to right
};

// Height is fixed at 1 so that expected lists the whole image. An empty decode leaves Decode
// empty.
TPDFImageFormat fmt(int w, int bpc, const char *cs, std::vector<double> decode = {}) {
    TPDFImageFormat f;
    f.Width = w;
    f.Height = 1;
    f.BitsPerComponent = bpc;
    f.ColorSpace = cs;
    f.Decode = std::move(decode);
    return f;
}

// HighIndex is the largest index the palette allows, and Lookup holds its packed base-space
// entries.
TPDFImageFormat indexed(int w, int bpc, const char *base, int high, std::string lookup) {
    TPDFImageFormat f = fmt(w, bpc, "Indexed");
    f.Base = base;
    f.HighIndex = high;
    f.Lookup = std::move(lookup);
    return f;
}

// Takes the format by value and returns it with ColorKey set; the cases give one min,max pair per
// component.
TPDFImageFormat keyed(TPDFImageFormat f, std::vector<double> key) {
    f.ColorKey = std::move(key);
    return f;
}

// Two 1-bit pixels painted in MaskColor, so the expected colour is always (10,20,30) and only
// alpha tells painted from unpainted.
TPDFImageFormat stencil(std::vector<double> decode) {
    TPDFImageFormat f = fmt(2, 1, "", std::move(decode));
    f.ImageMask = true;
    f.MaskColor = platform::RGB(10, 20, 30);
    return f;
}

constexpr int O = 255;  // opaque

class SampleTest : public testing::TestWithParam<SampleCase> {};

// Width is asserted before the loop so that at() never reads past the row.
TEST_P(SampleTest, Pixels) {
    const SampleCase &c = GetParam();
    TPDFSimpleColorManager cm;
    const TPDFBitmap b = BuildImageBitmap(c.data, c.format, cm);
    ASSERT_EQ(b.Width(), static_cast<int>(c.expected.size()));
    for (std::size_t x = 0; x < c.expected.size(); ++x)
        EXPECT_EQ(at(b, static_cast<int>(x)), c.expected[x]) << "pixel " << x;
}

// The explicit length of 12 keeps the embedded zero bytes. That makes four 3-byte entries, indices
// 0 to 3.
const std::string kRGBLookup("\xff\0\0\0\xff\0\0\0\xff\x80\x80\x80", 12);

// Worked values: gray4 "\xf8" holds nibbles 15 and 8, scaled by 17 to give 255 and 136. gray2
// "\x1b" holds 0,1,2,3, times 85. gray16 keeps the high byte 0x12, which is 18. rgbDecodeInverts
// maps red 16 through [1 0] to 255-16=239. indexedClampsToHighIndex clamps index 7 to 3.
// indexedBeyondLookupIsBlack gets index 2 from a six-byte lookup, past its end, and returns black.
// shortDataIsZero reads missing bytes as 0. Key ranges are inclusive, and every component must
// fall inside for a pixel to become transparent.
INSTANTIATE_TEST_SUITE_P(
    Cases, SampleTest,
    testing::Values(
        SampleCase{"gray1", fmt(2, 1, "DeviceGray"), "\x40", {{0, 0, 0, O}, {255, 255, 255, O}}},
        SampleCase{"gray1Inverted", fmt(2, 1, "DeviceGray", {1, 0}), "\x40", {{255, 255, 255, O}, {0, 0, 0, O}}},
        SampleCase{"gray4", fmt(2, 4, "DeviceGray"), "\xf8", {{255, 255, 255, O}, {136, 136, 136, O}}},
        SampleCase{"gray2", fmt(4, 2, "DeviceGray"), "\x1b", {{0, 0, 0, O}, {85, 85, 85, O}, {170, 170, 170, O}, {255, 255, 255, O}}},
        SampleCase{"gray8KeepsEveryLevel", fmt(3, 8, "DeviceGray"), "\x01\x7f\xfe", {{1, 1, 1, O}, {127, 127, 127, O}, {254, 254, 254, O}}},
        SampleCase{"gray16UsesHighByte", fmt(1, 16, "DeviceGray"), "\x12\x34", {{18, 18, 18, O}}},
        SampleCase{"rgb8", fmt(1, 8, "DeviceRGB"), "\x10\x20\x30", {{16, 32, 48, O}}},
        SampleCase{"rgbDecodeInverts", fmt(1, 8, "DeviceRGB", {1, 0, 0, 1, 0, 1}), "\x10\x20\x30", {{239, 32, 48, O}}},
        SampleCase{"cmyk", fmt(2, 8, "DeviceCMYK"), std::string("\xff\0\0\0\0\0\0\xff", 8), {{0, 255, 255, O}, {0, 0, 0, O}}},
        SampleCase{"indexedClampsToHighIndex", indexed(1, 8, "DeviceRGB", 3, kRGBLookup), "\x07", {{128, 128, 128, O}}},
        SampleCase{"indexedBeyondLookupIsBlack", indexed(2, 8, "DeviceRGB", 5, kRGBLookup.substr(0, 6)), std::string("\x01\x02", 2), {{0, 255, 0, O}, {0, 0, 0, O}}},
        SampleCase{"indexedGray4", indexed(2, 4, "DeviceGray", 15, std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16)), "\x2f", {{0x22, 0x22, 0x22, O}, {255, 255, 255, O}}},
        SampleCase{"indexedCMYK", indexed(1, 8, "DeviceCMYK", 0, std::string("\0\0\0\0", 4)), std::string("\0", 1), {{255, 255, 255, O}}},
        SampleCase{"shortDataIsZero", fmt(3, 8, "DeviceGray"), "\x50", {{80, 80, 80, O}, {0, 0, 0, O}, {0, 0, 0, O}}},
        SampleCase{"grayKeyLeavesBlackAlone", keyed(fmt(3, 8, "DeviceGray"), {200, 255}), std::string("\0\xdc\x64", 3), {{0, 0, 0, O}, {220, 220, 220, 0}, {100, 100, 100, O}}},
        SampleCase{"grayKeyOnBlack", keyed(fmt(2, 8, "DeviceGray"), {0, 0}), std::string("\0\x01", 2), {{0, 0, 0, 0}, {1, 1, 1, O}}},
        SampleCase{"rgbKeyNeedsEveryComponent", keyed(fmt(2, 8, "DeviceRGB"), {0, 10, 0, 10, 0, 10}), std::string("\x05\x05\x05\x05\x05\x0b", 6), {{5, 5, 5, 0}, {5, 5, 11, O}}},
        SampleCase{"indexedKeyOnIndex", keyed(indexed(2, 8, "DeviceRGB", 3, kRGBLookup), {1, 1}), std::string("\x00\x01", 2), {{255, 0, 0, O}, {0, 255, 0, 0}}},
        SampleCase{"separationAsInk", fmt(2, 8, "Separation"), std::string("\0\xff", 2), {{255, 255, 255, O}, {0, 0, 0, O}}},
        SampleCase{"stencilPaintsZeros", stencil({}), "\x40", {{10, 20, 30, O}, {10, 20, 30, 0}}},
        SampleCase{"stencilDecodeInverts", stencil({1, 0}), "\x40", {{10, 20, 30, 0}, {10, 20, 30, O}}}),
    [](const testing::TestParamInfo<SampleCase> &info) { return std::string(info.param.name); });

// Lab colour space, 3 bits per component, and 2^20 × 2^20 pixels each give an empty bitmap.
TEST(SampleBuildTest, UnsupportedAndOversizedGiveNothing) {
    TPDFSimpleColorManager cm;
    EXPECT_TRUE(BuildImageBitmap("abc", fmt(1, 8, "Lab"), cm).Empty());
    EXPECT_TRUE(BuildImageBitmap("abc", fmt(1, 3, "DeviceGray"), cm).Empty());
    TPDFImageFormat huge = fmt(1 << 20, 8, "DeviceGray");
    huge.Height = 1 << 20;
    EXPECT_TRUE(BuildImageBitmap("", huge, cm).Empty());
    TPDFImageFormat noMask = fmt(1, 8, "DeviceGray");
    noMask.ImageMask = true;  // without 1 bit per component it is no stencil
    // With 8 bits per component, ImageMask is ignored and the sample is read as ordinary gray,
    // with no alpha.
    EXPECT_FALSE(BuildImageBitmap("\x80", noMask, cm).HasAlpha());
}

// A 2×1 image and a 1×2 mask give a 2×2 result. Output row y takes its alpha from mask row y, and
// the image colour fills both rows.
TEST(SampleBuildTest, AlphaMaskOfAnotherSize) {
    TPDFBitmap image(2, 1);
    image.Fill(0, 0, 255);
    TPDFBitmap mask(1, 2);
    mask.Row(0)[0] = 0;
    mask.Row(1)[0] = 255;
    const TPDFBitmap out = ApplyAlphaMask(image, mask);
    ASSERT_EQ(out.Width(), 2);
    ASSERT_EQ(out.Height(), 2);
    EXPECT_TRUE(out.HasAlpha());
    EXPECT_EQ(at(out, 1, 0), (Px{255, 0, 0, 0}));
    EXPECT_EQ(at(out, 1, 1), (Px{255, 0, 0, 255}));
}

}  // namespace
}  // namespace pdf
