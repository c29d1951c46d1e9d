/*
 * Exercises TDibGraphic: loading packed DIBs from global-memory handles, pixel, palette and DPI
 * accessors, rejection of headers that do not fit their block, RLE expansion, writing BMP files,
 * assignment, palette handles and the clipboard. Block owns a handle for the length of a test, and
 * PackedDib builds the bytes it holds from a header, a colour table and rows. TBmpGraphic and
 * TBmpStackGraphic derive stream formats that store one BMP file or several in a row. These
 * derived formats let the stream tests check what the base class leaves to its overrides:
 * recognising bytes, counting images, picking a frame and appending.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/global_memory.h"
#include "platform/qt/clipboard_graphic.h"
#include "platform/stream.h"
#include "scan/dib_graphic.h"
#include "support/test_support.h"

namespace {

using scan::ECorvanelError;
using scan::TDibGraphic;

// A block owned by the test, handed over as a handle.
struct Block {
    platform::HGLOBAL handle;
    // Allocates exactly the byte count and copies the bytes in; an empty string gives a zero-size
    // block and nothing is copied. The handle is freed when the Block leaves scope.
    explicit Block(const std::string &bytes) : handle(platform::GlobalAlloc(bytes.size())) {
        if (!bytes.empty())
            std::memcpy(platform::GlobalLock(handle), bytes.data(), bytes.size());
    }
    ~Block() { platform::GlobalFree(handle); }
};

// Writes v little-endian into four existing bytes starting at at; s must already be at least at +
// 4 long.
void Put32(std::string &s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

// A packed DIB: 40-byte header, table of 0xRRGGBB entries, rows as given (bottom-up unless
// height is negative).
std::string PackedDib(int width, int height, int bits, const std::vector<std::uint32_t> &table, const std::string &rows,
                      std::uint32_t compression = 0, std::uint32_t clrUsed = 0) {
    // Header layout: size 40, width, height (a negative height stored as its two's complement),
    // one plane, bit count, compression, image size only when compressed, pixels per metre across
    // and down, colours used.
    std::string s(40, '\0');
    Put32(s, 0, 40);
    Put32(s, 4, static_cast<std::uint32_t>(width));
    Put32(s, 8, static_cast<std::uint32_t>(height));
    s[12] = 1;
    s[14] = static_cast<char>(bits);
    Put32(s, 16, compression);
    Put32(s, 20, compression ? static_cast<std::uint32_t>(rows.size()) : 0);
    // 7874 and 3937 pixels per metre are 200 and 100 dpi (200 / 0.0254 = 7874), the values GetXDpi
    // and GetYDpi read back below.
    Put32(s, 24, 7874);
    Put32(s, 28, 3937);
    // clrUsed overrides the count written, so a test can state more colours than the table holds;
    // otherwise the table's own size is used.
    Put32(s, 32, clrUsed ? clrUsed : static_cast<std::uint32_t>(table.size()));
    for (std::uint32_t c : table) {
        // Each 0xRRGGBB entry is written as blue, green, red, zero, the byte order of a DIB colour
        // table.
        const char q[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), 0};
        s.append(q, 4);
    }
    // Rows are appended unpadded, so callers pass rows already padded to four bytes.
    return s + rows;
}

TEST(TDibGraphic, GrayTableMakesGrayFormatsAndOneColourKeepsThePalette) {
    std::vector<std::uint32_t> gray;
    for (std::uint32_t i = 0; i < 256; ++i)
        gray.push_back(i * 0x010101);
    TDibGraphic g;
    // Width 2 at 8 bits is one row holding indices 0x10 and 0x20, padded to four bytes; with an
    // all-grey table the load gives format 2, and pixel 1 reads gray[0x20] = 0x202020.
    Block grayDib(PackedDib(2, 1, 8, gray, std::string("\x10\x20\0\0", 4)));
    g.LoadFromDibHandle(grayDib.handle);
    EXPECT_EQ(g.ImageFormat(), 2);
    EXPECT_EQ(g.GetPixel(1, 0), 0x202020u);
    // One entry that is not grey makes the image format 4, a palette kept as it is; pixel 0 uses
    // index 7.
    gray[7] = 0x112233;
    Block colourDib(PackedDib(2, 1, 8, gray, std::string("\x07\x20\0\0", 4)));
    g.LoadFromDibHandle(colourDib.handle);
    EXPECT_EQ(g.ImageFormat(), 4);
    EXPECT_EQ(g.GetPixel(0, 0), 0x112233u);
    // A 1-bit table white, black stays as it is.
    Block bw(PackedDib(2, 1, 1, {0xFFFFFF, 0x000000}, std::string("\x40\0\0\0", 4)));
    // Byte 0x40 sets only the second pixel's bit, so pixel 0 takes entry 0 (white) and pixel 1
    // takes entry 1 (black).
    g.LoadFromDibHandle(bw.handle);
    EXPECT_EQ(g.ImageFormat(), 0);
    EXPECT_EQ(g.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(g.GetPixel(1, 0), 0x000000u);
    // The header's 7874 and 3937 pixels per metre come back as 200 and 100 dpi.
    EXPECT_EQ(g.GetXDpi(), 200);
    EXPECT_EQ(g.GetYDpi(), 100);
}

TEST(TDibGraphic, DpiIsStoredAsPixelsPerMetre) {
    TDibGraphic g;
    // Format 5 needs no palette; SetXDpi stores 200 dpi as 7874 pixels per metre, and reading it
    // back converts it to 200 again.
    g.NewImage(1, 1, 5, nullptr, 0, 0);
    g.SetXDpi(200);
    EXPECT_EQ(g.Image().XPelsPerMeter(), 7874);
    EXPECT_EQ(g.GetXDpi(), 200);
    // Width and height change only through NewImage; the setters throw ECorvanelError with the
    // message checked below.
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
    // The first lookup of 0x808080 searched the palette (a miss); the second got the cached answer
    // (a hit).
    EXPECT_EQ(c.Hits(), 1);
    EXPECT_EQ(c.Misses(), 1);
    // Nearest to pure red is index 2; this is the second miss.
    EXPECT_EQ(c.NearestIndex(0xF01010), 2);
    // A colour in the same slot replaces the one before.
    EXPECT_EQ(c.NearestIndex(0x808080 + 1020), 1);
    EXPECT_EQ(c.Misses(), 3);
}

TEST(TDibGraphic, TransparentBottomLeftColourIsNotDrawn) {
    TDibGraphic g;
    g.NewImage(2, 2, 5, nullptr, 0, 0);
    g.Fill(0x00FF00);
    // All green except the top-right pixel (1, 0), which is blue; the bottom-left pixel (0, 1) is
    // green, so green is the colour left out.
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
    // Given 7, a value outside the ones Draw handles, Draw throws platform::Exception instead of
    // drawing.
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
    // NewImage rejects format 6, and the failed call leaves the graphic empty.
    EXPECT_THROW(g.NewImage(1, 1, 6, nullptr, 0, 0), ECorvanelError);
    EXPECT_TRUE(g.GetEmpty());
    // With no frames loaded, frame 1 cannot be chosen.
    EXPECT_THROW(g.SetActiveFrame(1), ECorvanelError);
}

// Mended: the header was trusted (colour count, header size, top-down rows, rows past the block).
TEST(TDibGraphic, LoadFromDibHandleChecksTheHeaderAgainstTheBlock) {
    // Three 8-bit indices and one pad byte: one valid row for width 3.
    const std::string row4("\x01\x02\x03\x00", 4);
    struct Case {
        const char *name;
        std::string block;
    };
    std::string shortHeader = PackedDib(3, 1, 8, {0, 0, 0}, row4);
    // A header size of 12 in a block laid out with a 40-byte header.
    Put32(shortHeader, 0, 12);
    // One more table entry than the bit count allows: 2^8 + 1 here and 2^4 + 1 on the next line.
    std::string tooManyColours = PackedDib(3, 1, 8, std::vector<std::uint32_t>(257, 0), row4);
    std::string fourBitsMany = PackedDib(3, 1, 4, std::vector<std::uint32_t>(17, 0), row4);
    // Height 5 at four bytes a row needs 20 bytes of rows, but the block holds only 4.
    std::string rowsPastBlock = PackedDib(3, 5, 8, {0, 0, 0}, row4);
    // 0x7FFFFFFF pixels at three bytes each make a row larger than any block and larger than 32
    // bits.
    std::string hugeWidth = PackedDib(0x7FFFFFFF, 1, 24, {}, row4);
    // Compression 1 marks RLE8 data, with the header's image size set to the 4 bytes given.
    std::string rleOverrun = PackedDib(4, 1, 8, {0, 0}, std::string("\x00\x05\x01\x02", 4), 1);
    // Compression 1 is RLE8, but the header states 4 bits per pixel.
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
    // Each malformed block must fail with the single message "Invalid HDIB" and leave the graphic
    // empty rather than half loaded.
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
    // Height -2 marks the rows as top-down: the first row, index 0, is y = 0.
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
    // Entry i is i * 0x100000 + 1, different for each index, so the test compares indices rather
    // than colours.
    std::vector<std::uint32_t> table;
    for (std::uint32_t i = 0; i < 16; ++i)
        table.push_back(i * 0x100000 + 1);
    // Compression 2 marks RLE4 data.
    Block b(PackedDib(5, 3, 4, table, runs, 2));
    TDibGraphic g;
    g.LoadFromDibHandle(b.handle);
    // Format 3 is the 4-bit palette format, as the Palette4 case below also expects.
    EXPECT_EQ(g.ImageFormat(), 3);
    // Row 0 is the top, so the last encoded row (absolute 3 4 5 after a two-pixel delta) comes
    // first and the first encoded row comes last.
    const int expected[3][5] = {{0, 0, 3, 4, 5}, {0, 0, 0, 0, 0}, {1, 2, 1, 2, 1}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(g.GetPixelIndex(x, y), expected[y][x]) << x << "," << y;
    }
}

TEST(TDibGraphic, WriteDibAsBitmapFileLeavesTheBlockAlone) {
    // A 2 x 2 bottom-up DIB at 24 bits: two rows of six BGR bytes plus two pad bytes each; the
    // first stored row, red then green, is the image's bottom row.
    const std::string dib = PackedDib(2, 2, 24, {}, std::string("\x00\x00\xFF\x00\xFF\x00\0\0\xFF\x00\x00\xFF\xFF\xFF\0\0", 16));
    Block b(dib);
    platform::TMemoryStream stream;
    scan::WriteDibAsBitmapFile(b.handle, stream);
    // After writing, the handle's bytes are compared with the original, so the writer must not
    // alter them.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(platform::GlobalLock(b.handle)), dib.size()), dib);
    const std::string bytes(reinterpret_cast<const char *>(stream.Memory()), static_cast<std::size_t>(stream.Size()));
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()), static_cast<int>(bytes.size()), "BMP"));
    EXPECT_EQ(image.pixel(0, 1), 0xFFFF0000u);  // bottom row first in the file
    // The second stored row, blue then white, is the top row.
    EXPECT_EQ(image.pixel(1, 0), 0xFFFFFFFFu);
}

TEST(TDibGraphic, ProgressAndClamp) {
    // Each row is value, low, high, expected: one inside the range, one below it and one above it.
    const int clamp[][4] = {{5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10}};
    for (const auto &c : clamp)
        EXPECT_EQ(scan::ClampInt(c[0], c[1], c[2]), c[3]);
    std::vector<int> reported;
    auto on = [&](void *, int p) { reported.push_back(p); };
    // 50 of 200 is 25 percent; it is reported because the last value passed was -1.
    EXPECT_EQ(scan::ProgressPercent(nullptr, 50, 0, on, 200, -1), 25);
    // The result equals the last value passed, 25, so it is returned but not reported.
    EXPECT_EQ(scan::ProgressPercent(nullptr, 50, 0, on, 200, 25), 25);
    // 300 of 200 clamps to 100 and is reported.
    EXPECT_EQ(scan::ProgressPercent(nullptr, 300, 0, on, 200, 25), 100);
    // With the second and fifth arguments both 5 the result is 0, reported because it differs from
    // 7.
    EXPECT_EQ(scan::ProgressPercent(nullptr, 3, 5, on, 5, 7), 0);
    // With no callback, 0 is returned and nothing is reported.
    EXPECT_EQ(scan::ProgressPercent(nullptr, 3, 0, nullptr, 5, 7), 0);
    // Only the three changes were reported.
    EXPECT_EQ(reported, (std::vector<int>{25, 100, 0}));
}

// BMP files ImageMagick writes, without their 14-byte file header, as packed DIBs: pixels equal
// ImageMagick's own reading of the file.
struct BmpCase {
    const char *name;
    const char *options;
    // The ImageFormat value the load must produce.
    int format;
    int tolerance;  // 16-bit samples widen to 8 bits in more than one way
};

class ImageMagickBmp : public testing::TestWithParam<BmpCase> {};

TEST_P(ImageMagickBmp, LoadsAsImageMagickReadsIt) {
    // Without ImageMagick's convert the test returns early and passes.
    if (!testsupport::requireTools({"/usr/bin/convert"}))
        return;
    const BmpCase &c = GetParam();
    testsupport::TempDir dir;
    const std::string bmp = (dir / "x.bmp").string();
    const std::string rgb = (dir / "x.rgb").string();
    // ImageMagick's built-in rose picture, 70 x 46, written as BMP with the case's options.
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert rose: " + std::string(c.options) + bmp), 0);
    // The same file read back by ImageMagick as raw 8-bit RGB: top row first, three bytes a pixel.
    ASSERT_EQ(testsupport::runCommand("/usr/bin/convert " + bmp + " -depth 8 rgb:" + rgb), 0);
    const std::string file = testsupport::readFile(bmp);
    const std::string pixels = testsupport::readFile(rgb);
    ASSERT_GT(file.size(), 14u);
    // Dropping the 14-byte file header leaves the packed DIB that the handle loader expects.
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
                // For ch 0, 1 and 2 the shifts of 16, 8 and 0 pick red, green and blue from
                // 0xRRGGBB, the order of the RGB dump; worst keeps the largest difference of any
                // sample.
                worst = std::max(worst, std::abs(static_cast<int>(got >> (16 - 8 * ch) & 0xFF) - expected));
            }
        }
    }
    EXPECT_LE(worst, c.tolerance);
}

// Each case's name becomes its test name.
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

// A stream format for the tests: one BMP file, or (TBmpStackGraphic) BMP files one after another.
class TBmpGraphic : public TDibGraphic {
public:
    std::string ClassName() const override { return "TBmpGraphic"; }
    std::unique_ptr<TDibGraphic> CreateSameClass() const override { return std::make_unique<TBmpGraphic>(); }
    // Reads two bytes to look for "BM" and seeks back in every case, so the check leaves the
    // stream where it was.
    bool CanLoadFromStream(platform::TStream &Stream) override {
        const std::int64_t start = Stream.Position();
        char magic[2] = {};
        const bool bmp = Stream.Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M';
        Stream.SetPosition(start);
        return bmp;
    }
    void SaveToStream(platform::TStream &Stream) override {
        // Writes a whole BMP file of the current image, file header included.
        const std::vector<std::uint8_t> file = platform::SaveBitmapFile(Image());
        Stream.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    }
    void SingleLoadFromStream(platform::TStream &Stream, int Index) override {
        // Index counts from 1: the files before it are skipped by the sizes their headers state,
        // then the next file is read whole and loaded without its 14-byte header.
        for (int i = 1; i < Index; ++i)
            Stream.Seek(NextFileSize(Stream), platform::soCurrent);
        std::string file(static_cast<std::size_t>(NextFileSize(Stream)), '\0');
        Stream.ReadBuffer(file.data(), static_cast<std::int64_t>(file.size()));
        LoadFromBitmapHandle(
            platform::LoadPackedDib({reinterpret_cast<const std::uint8_t *>(file.data()) + 14, file.size() - 14}));
    }

protected:
    // The size the file header at the stream's position states; 0 at the end.
    static std::int64_t NextFileSize(platform::TStream &Stream) {
        // Reads the first six header bytes and seeks back, so the position is unchanged; bytes 2
        // to 5 hold the file size, little-endian. The top byte is widened to 64 bits before the
        // shift by 24, so a byte of 128 or more cannot overflow int.
        std::uint8_t header[6] = {};
        if (Stream.Read(header, 6) != 6)
            return 0;
        Stream.Seek(-6, platform::soCurrent);
        return header[2] | header[3] << 8 | header[4] << 16 | std::int64_t{header[5]} << 24;
    }
};

class TBmpStackGraphic : public TBmpGraphic {
public:
    std::string ClassName() const override { return "TBmpStackGraphic"; }
    std::unique_ptr<TDibGraphic> CreateSameClass() const override { return std::make_unique<TBmpStackGraphic>(); }
    int ImageCount(platform::TStream &Stream) override {
        // Counts files from the current position by skipping each stated size. It leaves the
        // stream after the last file, so a caller must set the position again before loading.
        int count = 0;
        for (std::int64_t size; (size = NextFileSize(Stream)) > 0; ++count)
            Stream.Seek(size, platform::soCurrent);
        return count;
    }
    void AppendToStream(platform::TStream &Stream) override {
        // Seeks to the end first, so the new file follows every file already written.
        Stream.Seek(0, platform::soEnd);
        SaveToStream(Stream);
    }
};

// Three images of different kinds, each with its own pixels.
std::vector<std::unique_ptr<TDibGraphic>> ThreeImages() {
    std::vector<std::unique_ptr<TDibGraphic>> images;
    const std::vector<std::uint32_t> palette = {0x102030, 0xFF8000, 0x00FF00};
    // Formats 0, 5 and 4, with widths 3, 4 and 5; only format 4 gets the palette.
    const int formats[3] = {0, 5, 4};
    for (int i = 0; i < 3; ++i) {
        auto g = std::make_unique<TDibGraphic>();
        g->NewImage(3 + i, 2, formats[i], formats[i] == 4 ? &palette : nullptr, 150, 300);
        // Each image differs from the others: pixel (i, 1) is orange and (0, 0) is white.
        g->SetPixel(i, 1, 0xFF8000);
        g->SetPixel(0, 0, 0xFFFFFF);
        images.push_back(std::move(g));
    }
    return images;
}

std::string StreamBytes(platform::TMemoryStream &stream) {
    return {reinterpret_cast<const char *>(stream.Memory()), static_cast<std::size_t>(stream.Size())};
}

template <class F>
std::string ErrorText(F &&f) {
    // Returns the exception's text, or "(nothing raised)", so a missing throw shows up as an
    // unequal message.
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(nothing raised)";
}

TEST(TDibGraphicStream, OwnMembersReadAndWriteNothingAndRefuseASecondImage) {
    auto images = ThreeImages();
    TDibGraphic &g = *images[1];
    const platform::Dib before = g.Image();
    platform::TMemoryStream out;
    g.SaveToStream(out);
    // The base class writes nothing to a stream.
    EXPECT_EQ(out.Size(), 0);
    TBmpGraphic bmp;
    bmp.Assign(&g);
    bmp.SaveToStream(out);
    out.SetPosition(0);
    // Even on BMP bytes the base class recognises nothing, counts one image and keeps its image
    // unchanged on load.
    EXPECT_FALSE(g.CanLoadFromStream(out));
    EXPECT_EQ(g.ImageCount(out), 1);
    g.LoadFromStream(out);
    EXPECT_EQ(g.Image(), before);
    // The message takes its class name from ClassName.
    EXPECT_EQ(ErrorText([&] { g.AppendToStream(out); }), "The TDibGraphic format does not support multiple images");
    // A derived format names itself.
    EXPECT_EQ(ErrorText([&] { bmp.AppendToStream(out); }), "The TBmpGraphic format does not support multiple images");
    // One image saves; the second one needs AppendToStream.
    platform::TMemoryStream single;
    // Frame 1 is the only one requested; it is borrowed, so images keeps ownership.
    bmp.SaveMultipleToStream(single, 1, [&](int) { return scan::TDibFrame{images[0].get(), nullptr}; });
    // The output equals one BMP file of images[0], byte for byte.
    EXPECT_EQ(StreamBytes(single), std::string(reinterpret_cast<const char *>(platform::SaveBitmapFile(images[0]->Image()).data()),
                                               platform::SaveBitmapFile(images[0]->Image()).size()));
    EXPECT_EQ(ErrorText([&] { bmp.SaveMultipleToStream(single, 2, [&](int i) { return scan::TDibFrame{images[i].get(), nullptr}; }); }),
              "The TBmpGraphic format does not support multiple images");
}

TEST(TDibGraphicStream, DerivedFormatRoundTripsOneImageAndRecognizesItsBytes) {
    auto images = ThreeImages();
    for (const auto &image : images) {
        TBmpGraphic writer;
        writer.Assign(image.get());
        platform::TMemoryStream stream;
        // Three bytes come before the file, so only position 3 starts a BMP.
        stream.WriteString("xyz");
        writer.SaveToStream(stream);
        stream.SetPosition(0);
        EXPECT_FALSE(writer.CanLoadFromStream(stream));
        stream.SetPosition(3);
        EXPECT_TRUE(writer.CanLoadFromStream(stream));
        // The check leaves the position at 3 for the load that follows.
        EXPECT_EQ(stream.Position(), 3);
        TBmpGraphic reader;
        reader.LoadFromStream(stream);
        EXPECT_EQ(reader.Image(), image->Image()) << image->ImageFormat();
    }
}

TEST(TDibGraphicStream, MultipleImagesAppendCountAndLoadAsFrames) {
    auto images = ThreeImages();
    TBmpStackGraphic writer;
    platform::TMemoryStream stream;
    // Four bytes come before the files, so saving, counting and loading must all work from the
    // current position.
    stream.WriteString("head");
    std::vector<int> asked;
    // The second frame is handed over, the others stay the caller's.
    writer.SaveMultipleToStream(stream, 3, [&](int i) {
        asked.push_back(i);
        scan::TDibFrame frame;
        if (i == 2) {
            frame.Owned = std::make_unique<TDibGraphic>();
            frame.Owned->Assign(images[1].get());
        } else {
            frame.Borrowed = images[static_cast<std::size_t>(i - 1)].get();
        }
        return frame;
    });
    // Frames are requested by 1-based index, in order.
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
    // After saving, the writer holds the last frame's image.
    EXPECT_EQ(writer.Image(), images[2]->Image());

    stream.SetPosition(4);
    // ImageCount moves the stream past the files, which is why the position is set again before
    // each load.
    EXPECT_EQ(writer.ImageCount(stream), 3);
    // Every frame is read from where the stream stood, not from its start.
    stream.SetPosition(4);
    TBmpStackGraphic reader;
    reader.SetMultiImage(true);
    reader.LoadFromStream(stream);
    ASSERT_EQ(reader.FrameCount(), 3);
    // The first frame is active after the load.
    EXPECT_EQ(reader.ActiveFrame(), 1);
    EXPECT_EQ(reader.Image(), images[0]->Image());
    for (int n : {3, 2}) {
        reader.SetActiveFrame(n);
        EXPECT_EQ(reader.Image(), images[static_cast<std::size_t>(n - 1)]->Image()) << n;
    }

    // Without multi-image the image index chooses one, and the frames of the last load go.
    stream.SetPosition(4);
    reader.SetMultiImage(false);
    // ImageIndex 2 picks the second file, the Owned copy of images[1].
    reader.ImageIndex = 2;
    reader.LoadFromStream(stream);
    EXPECT_EQ(reader.FrameCount(), 0);
    EXPECT_EQ(reader.Image(), images[1]->Image());

    // A stream of one image loads it as the image, without frames.
    platform::TMemoryStream one;
    TBmpStackGraphic single;
    single.Assign(images[2].get());
    single.SaveToStream(one);
    one.SetPosition(0);
    TBmpStackGraphic oneReader;
    oneReader.SetMultiImage(true);
    oneReader.LoadFromStream(one);
    EXPECT_EQ(oneReader.FrameCount(), 0);
    EXPECT_EQ(oneReader.Image(), images[2]->Image());
}

// A graphic of another kind, as the destination nobody can copy into.
class TMetafile : public platform::TGraphic {
public:
    std::string ClassName() const override { return "TMetafile"; }
    bool GetEmpty() const override { return true; }
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    void LoadFromStream(platform::TStream &) override {}
    void SaveToStream(platform::TStream &) override {}
    void LoadFromClipboardFormat(int, const platform::Dib *, platform::HPALETTE) override {}
    void SaveToClipboardFormat(int &, platform::Dib &, platform::HPALETTE &) const override {}
};

TEST(TDibGraphic, AssignToCopiesIntoDibGraphicsAndBitmapsAndRefusesOtherKinds) {
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x0000FF, 0x808080};
    TDibGraphic source;
    // A 4-bit palette image (format 3) with three pixels set to palette colours; the others stay
    // as NewImage left them.
    source.NewImage(3, 2, 3, &palette, 200, 200);
    source.SetPixel(0, 0, 0xFF0000);
    source.SetPixel(2, 1, 0x0000FF);
    source.SetPixel(1, 1, 0x808080);

    TDibGraphic dib;
    source.AssignTo(dib);
    EXPECT_EQ(dib.Image(), source.Image());
    // A format derived from the DIB graphic takes it the same way.
    TBmpGraphic derived;
    source.AssignTo(derived);
    EXPECT_EQ(derived.Image(), source.Image());

    QImage bitmap;
    // A QImage target gets an RGB888 image of the same size; a QIcon target gets a pixmap of it.
    source.AssignTo(bitmap);
    ASSERT_EQ(bitmap.size(), QSize(3, 2));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGB888);
    QIcon icon;
    source.AssignTo(icon);
    const QImage iconImage = icon.pixmap(QSize(3, 2)).toImage();
    ASSERT_EQ(iconImage.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Alpha is masked off so that only the 0xRRGGBB colour is compared.
            EXPECT_EQ(bitmap.pixel(x, y) & 0xFFFFFF, source.GetPixel(x, y)) << x << "," << y;
            EXPECT_EQ(iconImage.pixel(x, y) & 0xFFFFFF, source.GetPixel(x, y)) << x << "," << y;
        }
    }

    TMetafile metafile;
    // The message names both classes, and the thrown type is ECorvanelError.
    EXPECT_EQ(ErrorText([&] { source.AssignTo(metafile); }), "Cannot assign a TDibGraphic to a TMetafile");
    EXPECT_THROW(source.AssignTo(metafile), ECorvanelError);

    // Mended: assigning a graphic to itself freed the image before copying it.
    const platform::Dib before = source.Image();
    source.Assign(&source);
    EXPECT_EQ(source.Image(), before);
}

TEST(TDibGraphic, PaletteHandleIsMadeOnFirstUseAndReplacedByACopy) {
    TDibGraphic g;
    g.NewImage(2, 1, 5, nullptr, 0, 0);
    // A true-colour image has no palette, so there is no handle.
    EXPECT_EQ(g.GetPaletteHandle(), nullptr);

    const std::vector<std::uint32_t> palette = {0x112233, 0x445566};
    g.NewImage(2, 1, 3, &palette, 0, 0);
    g.SetPixelIndex(1, 0, 1);
    platform::TPaletteColors other = {0x0000FF, 0x00FF00, 0xFF0000};
    // Before the first use there is no palette object to replace.
    g.SetPaletteHandle(&other);
    const platform::HPALETTE handle = g.GetPaletteHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(*handle, palette);
    // Later calls return the same handle rather than a new one.
    EXPECT_EQ(g.GetPaletteHandle(), handle);

    g.SetPaletteHandle(&other);
    // Changing other after the call leaves the handle's colours as they were, so the setter copied
    // them.
    other.push_back(0xFFFFFF);
    ASSERT_NE(g.GetPaletteHandle(), nullptr);
    EXPECT_EQ(*g.GetPaletteHandle(), (platform::TPaletteColors{0x0000FF, 0x00FF00, 0xFF0000}));
    // The pixels keep the image's own colours.
    EXPECT_EQ(g.GetPixel(1, 0), 0x445566u);

    // A new image brings its own palette object.
    g.NewImage(1, 1, 0, nullptr, 0, 0);
    ASSERT_NE(g.GetPaletteHandle(), nullptr);
    EXPECT_EQ(*g.GetPaletteHandle(), (platform::TPaletteColors{0x000000, 0xFFFFFF}));
}

TEST(TDibGraphic, ClipboardFormatIsTheBitmap) {
    auto images = ThreeImages();
    struct Case {
        int source;
        int format;  // of the clipboard's bitmap
    };
    // A bilevel image stays format 0; true colour and the 8-bit palette image both become true
    // colour (format 5).
    for (const Case c : {Case{0, 0}, Case{1, 5}, Case{2, 5}}) {
        const TDibGraphic &image = *images[static_cast<std::size_t>(c.source)];
        int format = 0;
        platform::Dib data;
        // Starts non-null, so the nullptr check proves the call clears it.
        platform::HPALETTE palette = &image.Image().Palette();
        image.SaveToClipboardFormat(format, data, palette);
        EXPECT_EQ(format, platform::CF_BITMAP);
        EXPECT_EQ(palette, nullptr);
        ASSERT_EQ(data.Format(), c.format);
        ASSERT_EQ(data.Width(), image.GetWidth());
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x)
                EXPECT_EQ(data.GetPixel(x, y), image.GetPixel(x, y)) << c.source << ": " << x << "," << y;
        }
        TDibGraphic back;
        back.LoadFromClipboardFormat(format, &data, nullptr);
        // Loading the clipboard bitmap back gives the same bit buffer, byte for byte.
        EXPECT_EQ(back.Image().Bits().size(), data.Bits().size());
        EXPECT_TRUE(std::equal(data.Bits().begin(), data.Bits().end(), back.Image().Bits().begin()));
    }
    TDibGraphic empty;
    int format = 0;
    platform::Dib data;
    platform::HPALETTE palette = nullptr;
    // An empty graphic has no bitmap to copy.
    EXPECT_EQ(ErrorText([&] { empty.SaveToClipboardFormat(format, data, palette); }), "CopyBitmap: CreateBitmap failed");
    EXPECT_EQ(ErrorText([&] { empty.LoadFromClipboardFormat(8, &images[0]->Image(), nullptr); }), "Unknown clipboard format, 8");
    // A null bitmap is refused even for CF_BITMAP, whose value 2 appears in the message.
    EXPECT_EQ(ErrorText([&] { empty.LoadFromClipboardFormat(platform::CF_BITMAP, nullptr, nullptr); }),
              "Unknown clipboard format, 2");
}

// The program's clipboard bitmaps are DIB graphics: a copy comes back as one with the same
// pixels, and the clipboard holds a BMP file other programs read.
TEST(TDibGraphic, ClipboardRoundTripThroughImageBmp) {
    EXPECT_TRUE(platform::SupportsClipboardFormat(platform::CF_BITMAP));
    auto images = ThreeImages();
    for (const auto &image : images) {
        platform::SetClipboardGraphic(*image);
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->hasFormat("image/bmp"));
        // Decoded by Qt's own BMP reader, as another program would read it.
        const QImage other = QImage::fromData(data->data("image/bmp"), "BMP");
        ASSERT_EQ(other.size(), QSize(image->GetWidth(), image->GetHeight()));
        std::unique_ptr<platform::TGraphic> pasted = platform::GetClipboardGraphic();
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->ClassName(), "TDibGraphic");
        auto *dib = dynamic_cast<TDibGraphic *>(pasted.get());
        ASSERT_NE(dib, nullptr);
        // The pasted graphic is bilevel if the source was, otherwise true colour.
        EXPECT_EQ(dib->ImageFormat(), image->ImageFormat() == 0 ? 0 : 5);
        for (int y = 0; y < image->GetHeight(); ++y) {
            for (int x = 0; x < image->GetWidth(); ++x) {
                EXPECT_EQ(dib->GetPixel(x, y), image->GetPixel(x, y)) << x << "," << y;
                EXPECT_EQ(other.pixel(x, y) & 0xFFFFFF, image->GetPixel(x, y)) << x << "," << y;
            }
        }
    }
}

}  // namespace
