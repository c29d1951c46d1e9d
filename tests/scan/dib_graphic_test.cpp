#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/global_memory.h"
#include "platform/stream.h"
#include "scan/dib_graphic.h"
#include "support/test_support.h"

namespace {

using scan::ECorvanelError;
using scan::TDibGraphic;

// A block owned by the test, handed over as a handle.
struct Block {
    platform::HGLOBAL handle;
    explicit Block(const std::string &bytes) : handle(platform::GlobalAlloc(bytes.size())) {
        if (!bytes.empty())
            std::memcpy(platform::GlobalLock(handle), bytes.data(), bytes.size());
    }
    ~Block() { platform::GlobalFree(handle); }
};

void Put32(std::string &s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// A packed DIB: 40-byte header, table of 0xRRGGBB entries, rows as given (bottom-up unless
// height is negative).
std::string PackedDib(int width, int height, int bits, const std::vector<std::uint32_t> &table, const std::string &rows,
                      std::uint32_t compression = 0, std::uint32_t clrUsed = 0) {
    std::string s(40, '\0');
    Put32(s, 0, 40);
    Put32(s, 4, static_cast<std::uint32_t>(width));
    Put32(s, 8, static_cast<std::uint32_t>(height));
    s[12] = 1;
    s[14] = static_cast<char>(bits);
    Put32(s, 16, compression);
    Put32(s, 20, compression ? static_cast<std::uint32_t>(rows.size()) : 0);
    Put32(s, 24, 7874);
    Put32(s, 28, 3937);
    Put32(s, 32, clrUsed ? clrUsed : static_cast<std::uint32_t>(table.size()));
    for (std::uint32_t c : table) {
        const char q[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), 0};
        s.append(q, 4);
    }
    return s + rows;
}

TEST(TDibGraphic, GrayTableMakesGrayFormatsAndOneColourKeepsThePalette) {
    std::vector<std::uint32_t> gray;
    for (std::uint32_t i = 0; i < 256; ++i)
        gray.push_back(i * 0x010101);
    TDibGraphic g;
    Block grayDib(PackedDib(2, 1, 8, gray, std::string("\x10\x20\0\0", 4)));
    g.LoadFromDibHandle(grayDib.handle);
    EXPECT_EQ(g.ImageFormat(), 2);
    EXPECT_EQ(g.GetPixel(1, 0), 0x202020u);
    gray[7] = 0x112233;
    Block colourDib(PackedDib(2, 1, 8, gray, std::string("\x07\x20\0\0", 4)));
    g.LoadFromDibHandle(colourDib.handle);
    EXPECT_EQ(g.ImageFormat(), 4);
    EXPECT_EQ(g.GetPixel(0, 0), 0x112233u);
    // A 1-bit table white, black stays as it is.
    Block bw(PackedDib(2, 1, 1, {0xFFFFFF, 0x000000}, std::string("\x40\0\0\0", 4)));
    g.LoadFromDibHandle(bw.handle);
    EXPECT_EQ(g.ImageFormat(), 0);
    EXPECT_EQ(g.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(g.GetPixel(1, 0), 0x000000u);
    EXPECT_EQ(g.GetXDpi(), 200);
    EXPECT_EQ(g.GetYDpi(), 100);
}

TEST(TDibGraphic, DpiIsStoredAsPixelsPerMetre) {
    TDibGraphic g;
    g.NewImage(1, 1, 5, nullptr, 0, 0);
    g.SetXDpi(200);
    EXPECT_EQ(g.Image().XPelsPerMeter(), 7874);
    EXPECT_EQ(g.GetXDpi(), 200);
    EXPECT_THROW(g.SetWidth(3), ECorvanelError);
    try {
        g.SetHeight(3);
    } catch (const ECorvanelError &e) {
        EXPECT_STREQ(e.what(), "Dimensions must be change with the NewImage method");
    }
}

TEST(TDibGraphic, NearestIndexComesFromTheCacheTheSecondTime) {
    const std::vector<std::uint32_t> palette = {0x000000, 0x808080, 0xFF0000, 0x808080};
    scan::TRgbToPaletteConverter c(&palette);
    EXPECT_EQ(c.NearestIndex(0x808080), 1);  // the first of two equal entries
    EXPECT_EQ(c.NearestIndex(0x808080), 1);
    EXPECT_EQ(c.Hits(), 1);
    EXPECT_EQ(c.Misses(), 1);
    EXPECT_EQ(c.NearestIndex(0xF01010), 2);
    // A colour in the same slot replaces the one before.
    EXPECT_EQ(c.NearestIndex(0x808080 + 1020), 1);
    EXPECT_EQ(c.Misses(), 3);
}

TEST(TDibGraphic, TransparentBottomLeftColourIsNotDrawn) {
    TDibGraphic g;
    g.NewImage(2, 2, 5, nullptr, 0, 0);
    g.Fill(0x00FF00);
    g.SetPixel(1, 0, 0x0000FF);
    g.Transparent = true;
    QImage target(2, 2, QImage::Format_RGB32);
    target.fill(0xFFFF0000);
    {
        QPainter p(&target);
        g.Draw(p, QRect(0, 0, 2, 2));
    }
    EXPECT_EQ(target.pixel(0, 0), 0xFFFF0000u);  // green like the bottom-left pixel: not drawn
    EXPECT_EQ(target.pixel(1, 0), 0xFF0000FFu);
    g.TransparentPixel = static_cast<scan::TTransparentPixel>(7);
    QPainter p(&target);
    EXPECT_THROW(g.Draw(p, QRect(0, 0, 2, 2)), platform::Exception);
}

TEST(TDibGraphic, PaletteAccessOnTrueColourFails) {
    TDibGraphic g;
    g.NewImage(1, 1, 5, nullptr, 0, 0);
    try {
        g.GetPixelIndex(0, 0);
        FAIL();
    } catch (const ECorvanelError &e) {
        EXPECT_STREQ(e.what(), "The image does not have a palette");
    }
    EXPECT_THROW(g.NewImage(1, 1, 6, nullptr, 0, 0), ECorvanelError);
    EXPECT_TRUE(g.GetEmpty());
    EXPECT_THROW(g.SetActiveFrame(1), ECorvanelError);
}

// Mended: the header was trusted (colour count, header size, top-down rows, rows past the block).
TEST(TDibGraphic, LoadFromDibHandleChecksTheHeaderAgainstTheBlock) {
    const std::string row4("\x01\x02\x03\x00", 4);
    struct Case {
        const char *name;
        std::string block;
    };
    std::string shortHeader = PackedDib(3, 1, 8, {0, 0, 0}, row4);
    Put32(shortHeader, 0, 12);
    std::string tooManyColours = PackedDib(3, 1, 8, std::vector<std::uint32_t>(257, 0), row4);
    std::string fourBitsMany = PackedDib(3, 1, 4, std::vector<std::uint32_t>(17, 0), row4);
    std::string rowsPastBlock = PackedDib(3, 5, 8, {0, 0, 0}, row4);
    std::string hugeWidth = PackedDib(0x7FFFFFFF, 1, 24, {}, row4);
    std::string rleOverrun = PackedDib(4, 1, 8, {0, 0}, std::string("\x00\x05\x01\x02", 4), 1);
    std::string rleWrongBits = PackedDib(4, 1, 4, {0, 0}, std::string("\x04\x01\x00\x01", 4), 1);
    const Case cases[] = {
        {"empty", ""},
        {"header size 12", shortHeader},
        {"257 colours at 8 bits", tooManyColours},
        {"17 colours at 4 bits", fourBitsMany},
        {"rows past the block", rowsPastBlock},
        {"huge width", hugeWidth},
        {"RLE run past its data", rleOverrun},
        {"RLE8 with 4 bits", rleWrongBits},
    };
    for (const Case &c : cases) {
        Block b(c.block);
        TDibGraphic g;
        try {
            g.LoadFromDibHandle(b.handle);
            ADD_FAILURE() << c.name;
        } catch (const ECorvanelError &e) {
            EXPECT_STREQ(e.what(), "Invalid HDIB") << c.name;
        }
        EXPECT_TRUE(g.GetEmpty()) << c.name;
    }
    // Top-down rows load the right way up.
    Block topDown(PackedDib(1, -2, 8, {0x111111, 0x222222}, std::string("\x00\0\0\0\x01\0\0\0", 8)));
    TDibGraphic g;
    g.LoadFromDibHandle(topDown.handle);
    EXPECT_EQ(g.GetPixel(0, 0), 0x111111u);
    EXPECT_EQ(g.GetPixel(0, 1), 0x222222u);
}

// ImageMagick writes no 4-bit runs: this one is made by hand. Rows bottom-up, 5 pixels wide:
// bottom row = an encoded run of 5 alternating nibbles; then a delta of (2, 1) leaving the second
// row's start and the third row's first two pixels at 0; then an absolute run of 3 nibbles.
TEST(TDibGraphic, FourBitRunsExpand) {
    const std::string runs("\x05\x12"            // 1 2 1 2 1
                           "\x00\x00"            // end of line
                           "\x00\x02\x02\x01"  // delta: right 2, up 1
                           "\x00\x03\x34\x50"  // absolute: 3 4 5, padded to 16 bits
                           "\x00\x01",           // end of bitmap
                           14);
    std::vector<std::uint32_t> table;
    for (std::uint32_t i = 0; i < 16; ++i)
        table.push_back(i * 0x100000 + 1);
    Block b(PackedDib(5, 3, 4, table, runs, 2));
    TDibGraphic g;
    g.LoadFromDibHandle(b.handle);
    EXPECT_EQ(g.ImageFormat(), 3);
    const int expected[3][5] = {{0, 0, 3, 4, 5}, {0, 0, 0, 0, 0}, {1, 2, 1, 2, 1}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(g.GetPixelIndex(x, y), expected[y][x]) << x << "," << y;
    }
}

TEST(TDibGraphic, WriteDibAsBitmapFileLeavesTheBlockAlone) {
    const std::string dib = PackedDib(2, 2, 24, {}, std::string("\x00\x00\xFF\x00\xFF\x00\0\0\xFF\x00\x00\xFF\xFF\xFF\0\0", 16));
    Block b(dib);
    platform::TMemoryStream stream;
    scan::WriteDibAsBitmapFile(b.handle, stream);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(platform::GlobalLock(b.handle)), dib.size()), dib);
    const std::string bytes(reinterpret_cast<const char *>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()), "BMP"));
    EXPECT_EQ(image.pixel(0, 1), 0xFFFF0000u);  // bottom row first in the file
    EXPECT_EQ(image.pixel(1, 0), 0xFFFFFFFFu);
}

TEST(TDibGraphic, ProgressAndClamp) {
    const int clamp[][4] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}};
    for (const auto &c : clamp)
        EXPECT_EQ(scan::ClampInt(c[0], c[1], c[2]), c[3]);
    std::vector<int> reported;
    auto on = [&](void *, int p) { reported.push_back(p); };
    EXPECT_EQ(scan::ProgressPercent(nullptr, 50, 0, on, 200, -1), 25);
    EXPECT_EQ(scan::ProgressPercent(nullptr, 50, 0, on, 200, 25), 25);
    EXPECT_EQ(scan::ProgressPercent(nullptr, 300, 0, on, 200, 25), 100);
    EXPECT_EQ(scan::ProgressPercent(nullptr, 3, 5, on, 5, 7), 0);
    EXPECT_EQ(scan::ProgressPercent(nullptr, 3, 0, nullptr, 5, 7), 0);
    EXPECT_EQ(reported, (std::vector<int>{25, 100, 0}));
}

// BMP files ImageMagick writes, without their 14-byte file header, as packed DIBs: pixels equal
// ImageMagick's own reading of the file.
struct BmpCase {
    const char *name;
    const char *options;
    int format;
    int tolerance;  // 16-bit samples widen to 8 bits in more than one way
};

class ImageMagickBmp : public testing::TestWithParam<BmpCase> {};

TEST_P(ImageMagickBmp, LoadsAsImageMagickReadsIt) {
    if (!testsupport::requireTools({"/usr/bin/convert"}))
        return;
    const BmpCase &c = GetParam();
    testsupport::TempDir dir;
    const std::string bmp = (dir / "x.bmp").string();
    const std::string rgb = (dir / "x.rgb").string();
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert rose: " + std::string(c.options) + bmp), 0);
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert " + bmp + " -depth 8 rgb:" + rgb), 0);
    const std::string file = testsupport::readFile(bmp);
    const std::string pixels = testsupport::readFile(rgb);
    ASSERT_GT(file.size(), 14u);
    Block b(file.substr(14));
    TDibGraphic g;
    g.LoadFromDibHandle(b.handle);
    EXPECT_EQ(g.ImageFormat(), c.format);
    ASSERT_EQ(g.GetWidth(), 70);
    ASSERT_EQ(g.GetHeight(), 46);
    ASSERT_EQ(pixels.size(), 70u * 46 * 3);
    int worst = 0;
    for (int y = 0; y < 46; ++y) {
        for (int x = 0; x < 70; ++x) {
            const std::uint32_t got = g.GetPixel(x, y);
            for (int ch = 0; ch < 3; ++ch) {
                const int expected = static_cast<std::uint8_t>(pixels[(y * 70 + x) * 3 + ch]);
                worst = std::max(worst, std::abs(static_cast<int>(got >> (16 - 8 * ch) & 0xFF) - expected));
            }
        }
    }
    EXPECT_LE(worst, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, ImageMagickBmp,
    testing::Values(BmpCase{"Bw1", "-monochrome BMP3:", 0, 0},
                    BmpCase{"Palette4", "-colors 16 -type Palette -compress None BMP3:", 3, 0},
                    BmpCase{"Gray4", "-colorspace Gray -colors 16 -type Palette -compress None BMP3:", 1, 0},
                    BmpCase{"Palette8", "-colors 200 -type Palette -compress None BMP3:", 4, 0},
                    BmpCase{"Gray8", "-colorspace Gray -type Palette -compress None BMP3:", 2, 0},
                    BmpCase{"Rle8", "-colors 200 -type Palette -compress RLE BMP3:", 4, 0},
                    BmpCase{"Rle8Gray", "-colorspace Gray -type Palette -compress RLE BMP3:", 2, 0},
                    BmpCase{"Rgb565", "-define bmp:subtype=RGB565 BMP:", 5, 8},
                    BmpCase{"Rgb24", "-type TrueColor BMP3:", 5, 0},
                    BmpCase{"Argb32", "-type TrueColorAlpha -define bmp:subtype=ARGB8888 BMP:", 5, 0}),
    [](const testing::TestParamInfo<BmpCase> &info) { return std::string(info.param.name); });

}  // namespace
