#include <gtest/gtest.h>

#include <random>
#include <set>

#include "pdf/images/dither.h"
#include "pdf/images/gif_writer.h"
#include "platform/exceptions.h"
#include "support/test_support.h"

namespace pdf {
namespace {

TPDFBitmap solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    TPDFBitmap bitmap(w, h);
    bitmap.Fill(b, g, r);
    return bitmap;
}

void setPixel(TPDFBitmap &bitmap, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    std::uint8_t *p = bitmap.Row(y) + x * 4;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

std::string gifOf(const TPDFBitmap &bitmap)
{
    TPDFGIFWriter writer;
    writer.SetBitmap(bitmap);
    std::string out;
    writer.SaveToStream(out);
    return out;
}

TEST(GIFWriter, OnePixelFileByteForByte)
{
    testsupport::ScopedLocale german("de_DE.UTF-8");
    const std::string gif = gifOf(solid(1, 1, 255, 255, 255));
    std::string expected("GIF87a\x01\x00\x01\x00\x70\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x87", 23);
    expected += std::string("\xFF\xFF\xFF", 3) + std::string(255 * 3, '\0');
    // Code size 8; clear (256), pixel 0 and end (257) at 9 bits, packed from the low bit.
    expected += std::string("\x08\x04\x00\x01\x04\x04\x00;", 8);
    EXPECT_EQ(gif, expected);
    EXPECT_EQ(gif.find('\x08', 791), 791u);
}

TEST(GIFWriter, NearestColourSearchTakesTheBlackPaddingEntries)
{
    // Two computed colours; entries 2 to 255 are the black padding written to the file.
    TGIFPalette palette{};
    palette[0] = {255, 255, 255, 0};
    palette[1] = {200, 0, 0, 0};
    struct Case {
        const char *name;
        std::uint8_t r, g, b;
        int index;
    };
    const Case cases[] = {
        {"a dark pixel is nearest to the padding's black", 20, 10, 30, 2},
        {"the black cube is given to the first padding entry", 2, 3, 4, 2},
        {"a light pixel stays with white", 240, 250, 230, 0},
        {"a red pixel stays with red", 180, 20, 10, 1},
        {"a tie goes to the lower index", 100, 0, 0, 1},
    };
    TFastColorLookup lookup(palette);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookup.Lookup(c.r, c.g, c.b), c.index);
    }
}

TEST(GIFWriter, EmptyBitmapWritesOnlyCodeSizeEndAndTerminator)
{
    const std::string gif = gifOf(TPDFBitmap());
    ASSERT_EQ(gif.size(), 791u + 6);
    // End code 257 at 9 bits: 0x01 0x01.
    EXPECT_EQ(gif.substr(791), std::string("\x08\x02\x01\x01\x00;", 6));
}

TEST(GIFWriter, ReducesToAtMost256ColoursAndKeepsAOneColourPalette)
{
    TPDFBitmap many(300, 1);
    for (int x = 0; x < 300; ++x)
        setPixel(many, x, 0, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(x / 2));
    TPDFGIFWriter writer;
    writer.SetBitmap(many);
    EXPECT_LE(writer.Image().ColorCount, 256);
    EXPECT_GT(writer.Image().ColorCount, 16);
    // Entries past the computed ones are zero.
    for (int i = writer.Image().ColorCount; i < 256; ++i)
        EXPECT_EQ(writer.Image().Palette[i].Red + writer.Image().Palette[i].Green + writer.Image().Palette[i].Blue, 0);

    // A white A4 page at 300 DPI: 8.7 million pixels of 255 must not overflow the sums.
    writer.SetBitmap(solid(2480, 3508, 255, 255, 255));
    ASSERT_EQ(writer.Image().ColorCount, 1);
    EXPECT_EQ(writer.Image().Palette[0].Red, 255);
    EXPECT_EQ(writer.Image().Palette[0].Green, 255);
    EXPECT_EQ(writer.Image().Palette[0].Blue, 255);
}

// The image data as sub-blocks: each a length byte of 1 to 255 and its bytes, then the 0 terminator
// and the trailer; the LZW bytes joined.
std::string subBlockData(const std::string &gif, std::vector<int> &lengths)
{
    std::size_t at = 792;
    std::string data;
    while (at < gif.size() && gif[at] != '\0') {
        const int length = static_cast<unsigned char>(gif[at]);
        lengths.push_back(length);
        data += gif.substr(at + 1, length);
        at += 1 + length;
    }
    EXPECT_EQ(gif.substr(at), std::string("\0;", 2));
    return data;
}

TEST(GIFWriter, SubBlocksOfAtMost255BytesAndAFullLastBlockEndsDirectly)
{
    // Rows of noise grow the LZW data a few bytes per pixel: one width gives exactly 255 bytes.
    std::mt19937 random(11);
    bool exact = false;
    for (int width = 100; width < 400 && !exact; ++width) {
        TPDFBitmap row(width, 1);
        for (int x = 0; x < width; ++x) {
            // Drawn one at a time: the order of a call's arguments is the compiler's choice.
            const auto green = static_cast<std::uint8_t>(random() & 0xC0);
            const auto red = static_cast<std::uint8_t>(random() & 0xE0);
            setPixel(row, x, 0, red, green, 0);
        }
        const std::string gif = gifOf(row);
        std::vector<int> lengths;
        const std::string data = subBlockData(gif, lengths);
        for (std::size_t i = 0; i + 1 < lengths.size(); ++i)
            EXPECT_EQ(lengths[i], 255);
        if (data.size() == 255) {
            exact = true;
            EXPECT_EQ(lengths, std::vector<int>{255});
            EXPECT_EQ(gif.size(), 792u + 256 + 2);
        }
    }
    EXPECT_TRUE(exact);
}

TEST(GIFWriter, RefusesSidesAboveTheFormatsSixteenBits)
{
    TPDFGIFWriter writer;
    writer.SetBitmap(solid(65536, 1, 0, 0, 0));
    std::string out;
    EXPECT_THROW(writer.SaveToStream(out), platform::EArgumentError);
    EXPECT_TRUE(out.empty());
}

// Pillow decodes our files to exactly our quantized pixels: codes growing to 12 bits, clear codes
// after code 4094, sub-blocks and the colour table all have to be right for that.
TEST(GIFWriter, PillowDecodesExactlyOurPixels)
{
    if (!testsupport::requireTools({"/usr/bin/python3"}))
        return;
    struct Case {
        const char *name;
        TPDFBitmap bitmap;
    };
    std::mt19937 random(7);
    TPDFBitmap noise(613, 411);
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width(); ++x)
            setPixel(noise, x, y, static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                     static_cast<std::uint8_t>(random()));
    TPDFBitmap gradient(400, 300);
    for (int y = 0; y < gradient.Height(); ++y)
        for (int x = 0; x < gradient.Width(); ++x)
            setPixel(gradient, x, y, static_cast<std::uint8_t>(x * 255 / 399), static_cast<std::uint8_t>(y * 255 / 299),
                     static_cast<std::uint8_t>((x + y) & 0xFF));
    Case cases[] = {{"noise", noise}, {"gradient", gradient}, {"white page", solid(1654, 2339, 255, 255, 255)},
                    {"one row", solid(1, 1, 10, 20, 30)}};
    testsupport::TempDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPDFGIFWriter writer;
        writer.SetBitmap(c.bitmap);
        std::string gif;
        writer.SaveToStream(gif);
        std::string expected;
        for (std::uint8_t index : writer.Image().Indexes) {
            const auto &e = writer.Image().Palette[index];
            expected += {static_cast<char>(e.Red), static_cast<char>(e.Green), static_cast<char>(e.Blue)};
        }
        testsupport::writeFile(dir / "page.gif", gif);
        testsupport::writeFile(dir / "expected.rgb", expected);
        const std::string script =
            "from PIL import Image; import sys; im = Image.open(sys.argv[1]); im.load(); "
            "sys.exit(0 if im.convert('RGB').tobytes() == open(sys.argv[2], 'rb').read() else 3)";
        EXPECT_EQ(testsupport::runCommand("/usr/bin/python3 -c \"" + script + "\" '" + (dir / "page.gif").string() +
                                          "' '" + (dir / "expected.rgb").string() + "'"),
                  0);
    }
}

struct DitherCase {
    const char *name;
    int width, height;
    std::uint8_t grey;
    int minWhitePercent, maxWhitePercent;
};

// Stated properties of the monochrome error diffusion.
TEST(Dither, Thresholds)
{
    const DitherCase cases[] = {
        {"lone mid-grey pixel is white (256 x 128 is above 0x7F00)", 1, 1, 128, 100, 100},
        {"lone 127 pixel is black (0x7F00 is not above)", 1, 1, 127, 0, 0},
        {"black stays black", 40, 30, 0, 0, 0},
        {"white stays white", 40, 30, 255, 100, 100},
        {"uniform mid-grey is about half white", 64, 64, 128, 45, 55},
        {"a column one pixel wide spreads into the margin only", 1, 50, 128, 30, 70},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto out = DitherToMonochrome(solid(c.width, c.height, c.grey, c.grey, c.grey));
        ASSERT_EQ(out.size(), static_cast<std::size_t>(c.width) * c.height);
        int white = 0;
        for (auto v : out) {
            ASSERT_LE(v, 1);
            white += v;
        }
        int percent = white * 100 / static_cast<int>(out.size());
        EXPECT_GE(percent, c.minWhitePercent);
        EXPECT_LE(percent, c.maxWhitePercent);
    }
}

TEST(Dither, MonochromeLookupWeighsTheChannelsAgainstTheThreshold)
{
    struct Case {
        std::uint8_t r, g, b, index;
    };
    const Case cases[] = {{128, 128, 128, 1}, {127, 127, 127, 0}, {255, 0, 0, 0},
                          {0, 255, 0, 1},     {0, 0, 255, 0},     {255, 255, 255, 1}};
    TMonochromeLookup lookup;
    EXPECT_EQ(lookup.ColorCount, 2);
    for (const Case &c : cases) {
        std::uint8_t r2, g2, b2;
        EXPECT_EQ(lookup.Lookup(c.r, c.g, c.b, r2, g2, b2), c.index) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_EQ(r2, c.index ? 255 : 0);
        EXPECT_EQ(g2, r2);
        EXPECT_EQ(b2, r2);
    }
    // Serpentine: the second row starts at the last column and runs backwards.
    TStuckiDitherer ditherer(5, lookup);
    std::uint8_t r2, g2, b2;
    for (int x = 0; x < 5; ++x)
        ditherer.DitherPixel(0, 0, 0, r2, g2, b2);
    EXPECT_EQ(ditherer.Column, 5);
    ditherer.AdvanceRow();
    EXPECT_EQ(ditherer.Direction, -1);
    EXPECT_EQ(ditherer.Column, 4);
    ditherer.AdvanceRow();
    EXPECT_EQ(ditherer.Column, 0);
}

// Row 1 runs right to left: the error of row 0's last pixel reaches row 1's last columns first.
TEST(Dither, ErrorOfALastPixelReachesTheLastColumnsBelow)
{
    TPDFBitmap bitmap = solid(8, 2, 255, 255, 255);
    setPixel(bitmap, 7, 0, 128, 128, 128);
    for (int x = 0; x < 8; ++x)
        setPixel(bitmap, x, 1, 140, 140, 140);
    auto out = DitherToMonochrome(bitmap);
    EXPECT_EQ(out[7], 1);       // 128 alone: white, error -127
    EXPECT_EQ(out[8 + 7], 0);   // 140 - 127 * 8 / 42: black
    auto alone = DitherToMonochrome(solid(8, 2, 140, 140, 140));
    EXPECT_EQ(alone[8 + 7], 1);  // the same row under white: first pixel of its row, white
}

}  // namespace
}  // namespace pdf
