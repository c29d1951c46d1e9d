/*
 * Checks the packed-DIB loader and writer against hand-built blocks. packed lays out a 40-byte
 * info header, optional padding, a colour table and the pixel rows, all little-endian, and each
 * test changes one field to reach one rule. LoadPackedDib builds a Dib whose format it picks from
 * the bit count and the table, and SavePackedDib and SaveBitmapFile write one back out.
 * LoadDibBlock takes the run-length cases. Rows are padded to four bytes and are stored bottom row
 * first unless the height is negative.
 */
#include "platform/dib.h"
#include "platform/dib_handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::Dib;
using platform::EDibError;
using platform::LoadPackedDib;
using platform::SavePackedDib;

// A packed DIB built field by field, so each test breaks one field.
struct Header {
    // The defaults give a 3 by 2 image of 8 bits at 7874 and 3937 pixels per metre, which read
    // back as 200 and 100 dpi.
    std::uint32_t size = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;
    std::uint16_t planes = 1;
    std::uint16_t bits = 8;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::int32_t xPels = 7874;
    std::int32_t yPels = 3937;
    std::uint32_t clrUsed = 0;
    std::uint32_t clrImportant = 0;
};

// Lowest byte first.
void put32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> packed(const Header &h, const std::vector<std::uint32_t> &table,
                                 const std::vector<std::uint8_t> &rows, std::size_t extraHeader = 0)
{
    std::vector<std::uint8_t> out;
    put32(out, h.size);
    put32(out, static_cast<std::uint32_t>(h.width));
    put32(out, static_cast<std::uint32_t>(h.height));
    out.push_back(static_cast<std::uint8_t>(h.planes));
    out.push_back(static_cast<std::uint8_t>(h.planes >> 8));
    out.push_back(static_cast<std::uint8_t>(h.bits));
    out.push_back(static_cast<std::uint8_t>(h.bits >> 8));
    put32(out, h.compression);
    put32(out, h.sizeImage);
    put32(out, static_cast<std::uint32_t>(h.xPels));
    put32(out, static_cast<std::uint32_t>(h.yPels));
    put32(out, h.clrUsed);
    put32(out, h.clrImportant);
    // Zero bytes between the header and the table, for headers longer than 40 bytes.
    out.resize(out.size() + extraHeader, 0);
    for (std::uint32_t c : table) put32(out, c);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

std::vector<std::uint32_t> grayTable(int n)
{
    std::vector<std::uint32_t> t;
    // Entries run evenly from black to white and n must be at least 2. For n = 4, the step 255 / 3
    // = 85 gives 0, 0x555555, 0xAAAAAA and 0xFFFFFF.
    for (int i = 0; i < n; ++i) t.push_back(static_cast<std::uint32_t>(i * 0x010101 * (255 / (n - 1))));
    return t;
}

TEST(DibTest, FormatTablesAndScanLines)
{
    EXPECT_EQ(platform::BitCountToDibFormat(1), 0);
    EXPECT_EQ(platform::BitCountToDibFormat(4), 3);
    EXPECT_EQ(platform::BitCountToDibFormat(8), 4);
    EXPECT_EQ(platform::BitCountToDibFormat(24), 5);
    EXPECT_THROW(platform::BitCountToDibFormat(16), EDibError);
    // Six formats share four bit counts, with two formats each for 4 and 8 bits.
    const int bits[] = {1, 4, 8, 4, 8, 24};
    for (int f = 0; f < 6; ++f) EXPECT_EQ(platform::DibFormatToBitCount(f), bits[f]);
    EXPECT_THROW(platform::DibFormatToBitCount(6), EDibError);
    EXPECT_EQ(platform::BytesPerScanLine(1, 1), 4);
    // Rows pad to four bytes: 33 one-bit pixels need 5 bytes, padded to 8, and 3 pixels at 24 bits
    // need 9, padded to 12.
    EXPECT_EQ(platform::BytesPerScanLine(33, 1), 8);
    EXPECT_EQ(platform::BytesPerScanLine(3, 24), 12);
    EXPECT_EQ(platform::DefaultDibPalette(0), (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
    EXPECT_EQ(platform::DefaultDibPalette(1)[15], 0xFFFFFFu);
    EXPECT_EQ(platform::DefaultDibPalette(4).size(), 256u);
    EXPECT_EQ(platform::DefaultDibPalette(4)[255], 0u);
    // 200 dpi × 39.37 inches per metre rounds to 7874.
    EXPECT_EQ(platform::DpiToPelsPerMeter(200), 7874);
    EXPECT_EQ(platform::PelsPerMeterToDpi(7874), 200);
}

TEST(DibTest, EightBitGrayTableLoadsAsGrayAndOneColourMakesItPalette)
{
    Header h;
    h.clrUsed = 4;
    // Each row is 3 bytes padded to 4. The first group, 0 1 2, is row 1 and the second, 3 2 1, is
    // row 0.
    const std::vector<std::uint8_t> rows = {0, 1, 2, 0, 3, 2, 1, 0};  // bottom row first
    Dib gray = LoadPackedDib(packed(h, grayTable(4), rows));
    EXPECT_EQ(gray.Format(), platform::dfGray8);
    EXPECT_EQ(gray.XDpi(), 200);
    EXPECT_EQ(gray.YDpi(), 100);
    EXPECT_EQ(gray.GetPixelIndex(0, 0), 3);  // top row is the last in the block
    EXPECT_EQ(gray.GetPixelIndex(2, 1), 2);
    auto table = grayTable(4);
    // One non-gray entry is enough to load the same rows as a palette image.
    table[1] = 0x00FF0000;
    EXPECT_EQ(LoadPackedDib(packed(h, table, rows)).Format(), platform::dfPalette8);
}

TEST(DibTest, OneBitKeepsItsOwnTableAndTopDownLoadsUpright)
{
    Header h;
    h.bits = 1;
    h.width = 9;
    h.height = -2;  // top-down
    // Width 9 at one bit takes 2 bytes, padded to 4. The two 0x80 bytes set pixels 0 and 8 of the
    // first row, which a negative height stores first.
    const std::vector<std::uint8_t> rows = {0x80, 0x80, 0, 0, 0x00, 0x00, 0, 0};
    Dib dib = LoadPackedDib(packed(h, {0xFFFFFF, 0x000000}, rows));
    EXPECT_EQ(dib.Format(), platform::dfBlackWhite);
    // The table stays as given, with white at index 0.
    EXPECT_EQ(dib.Palette(), (std::vector<std::uint32_t>{0xFFFFFF, 0x000000}));
    EXPECT_EQ(dib.GetPixel(0, 0), 0x000000u);
    EXPECT_EQ(dib.GetPixel(8, 0), 0x000000u);
    EXPECT_EQ(dib.GetPixel(1, 0), 0xFFFFFFu);
    EXPECT_EQ(dib.GetPixel(0, 1), 0xFFFFFFu);
}

TEST(DibTest, SixteenAndThirtyTwoBitsBecomeTrueColour)
{
    Header h;
    h.bits = 32;
    h.width = 2;
    h.height = 1;
    // Each pixel's bytes are blue, green, red, then a fourth byte that is dropped.
    std::vector<std::uint8_t> rows = {0x10, 0x20, 0x30, 0xFF, 0x01, 0x02, 0x03, 0x00};
    Dib dib = LoadPackedDib(packed(h, {}, rows));
    EXPECT_EQ(dib.Format(), platform::dfTrueColor);
    EXPECT_EQ(dib.GetPixel(0, 0), 0x302010u);
    EXPECT_EQ(dib.GetPixel(1, 0), 0x030201u);

    // 5-6-5 through bit-field masks after the 40-byte header.
    h.bits = 16;
    h.compression = 3;
    // With compression 3 the three entries are read as red, green and blue masks. 0xF800, stored
    // low byte first, fills red and 0x001F fills blue.
    std::vector<std::uint8_t> block = packed(h, {0xF800, 0x07E0, 0x001F}, {0x00, 0xF8, 0x1F, 0x00});
    Dib fields = LoadPackedDib(block);
    EXPECT_EQ(fields.GetPixel(0, 0), 0xFF0000u);
    EXPECT_EQ(fields.GetPixel(1, 0), 0x0000FFu);
}

TEST(DibTest, SaveThenLoadGivesTheSameImage)
{
    for (int format = 0; format <= 5; ++format) {
        Dib dib;
        dib.NewImage(13, 5, format, nullptr, 300, 150);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                // Indices wrap at 2 to the bit count, so every value is valid for the format.
                if (format == 5)
                    dib.SetPixel(x, y, static_cast<std::uint32_t>(x * 0x102030 + y));
                else
                    dib.SetPixelIndex(x, y, (x + y) % (1 << dib.BitCount()));
            }
        const Dib back = LoadPackedDib(SavePackedDib(dib));
        EXPECT_EQ(back, dib) << "format " << format;
        EXPECT_EQ(back.XDpi(), 300);
    }
    Dib dib;
    dib.NewImage(2, 2, 0);
    const auto file = platform::SaveBitmapFile(dib);
    EXPECT_EQ(file[0], 'B');
    // Pixels start after the 14-byte file header, the 40-byte info header and two 4-byte table
    // entries, at offset 62.
    EXPECT_EQ(file[10], 14 + 40 + 8);
    // After the offset come two rows of 4 bytes, since 2 one-bit pixels pad to four bytes.
    EXPECT_EQ(file.size(), 14u + 40 + 8 + 8);
}

TEST(DibTest, HeadersThatDoNotMatchTheBlockAreRefused)
{
    const std::vector<std::uint8_t> rows(8, 0);
    struct Case {
        const char *what;
        void (*edit)(Header &);
        std::size_t cut;  // bytes dropped from the end
    };
    // Each case breaks one field of an otherwise valid block. INT32_MIN is the one height whose
    // negation does not fit in 32 bits.
    const Case cases[] = {
        {"header size 12", [](Header &h) { h.size = 12; }, 0},
        {"header size beyond block", [](Header &h) { h.size = 124; }, 0},
        {"zero width", [](Header &h) { h.width = 0; }, 0},
        {"negative width", [](Header &h) { h.width = -3; }, 0},
        {"zero height", [](Header &h) { h.height = 0; }, 0},
        {"two planes", [](Header &h) { h.planes = 2; }, 0},
        {"bit count 2", [](Header &h) { h.bits = 2; }, 0},
        {"RLE8", [](Header &h) { h.compression = 1; }, 0},
        {"colours above 2^bits", [](Header &h) { h.clrUsed = 257; }, 0},
        {"important above used", [](Header &h) { h.clrImportant = 300; }, 0},
        {"rows beyond block", [](Header &) {}, 1},
        {"tall height", [](Header &h) { h.height = 100000; }, 0},
        {"huge top-down", [](Header &h) { h.height = INT32_MIN; }, 0},
        {"image size beyond block", [](Header &h) { h.sizeImage = 4096; }, 0},
        {"image size below rows", [](Header &h) { h.sizeImage = 4; }, 0},
    };
    for (const Case &c : cases) {
        Header h;
        h.clrUsed = 2;
        c.edit(h);
        // The base block has two colours and 8 bytes for two padded rows of 3 pixels.
        auto block = packed(h, {0, 0xFFFFFF}, rows);
        block.resize(block.size() - c.cut);
        EXPECT_THROW(LoadPackedDib(block), EDibError) << c.what;
    }
    // 39 bytes cannot hold the 40-byte header.
    EXPECT_THROW(LoadPackedDib(std::vector<std::uint8_t>(39, 0)), EDibError);
    // The unbroken header loads.
    Header h;
    h.clrUsed = 2;
    EXPECT_NO_THROW(LoadPackedDib(packed(h, {0, 0xFFFFFF}, rows)));
}

TEST(DibTest, LargerHeadersPlaceTheColourTableAfterThemselves)
{
    Header h;
    h.size = 124;
    h.bits = 1;
    h.width = 1;
    h.height = 1;
    // The 84 zero bytes bring the header to 124 bytes, and the table must be read after them.
    // Pixel bit 1 picks the second entry.
    const auto block = packed(h, {0x0000FF, 0x00FF00}, {0x80, 0, 0, 0}, 124 - 40);
    const Dib dib = LoadPackedDib(block);
    EXPECT_EQ(dib.GetPixel(0, 0), 0x00FF00u);
}

TEST(DibTest, NearestIndexTakesTheFirstClosestEntry)
{
    Dib dib;
    const std::vector<std::uint32_t> palette = {0x000000, 0x808080, 0x808080, 0xFFFFFF};
    dib.NewImage(4, 1, platform::dfPalette4, &palette);
    // Entries 1 and 2 tie, and the lower index is chosen.
    EXPECT_EQ(dib.NearestIndex(0x7F7F7F), 1);
    dib.SetPixel(3, 0, 0xF0F0F0);
    // SetPixel on a palette image stores the nearest entry, here white at index 3.
    EXPECT_EQ(dib.GetPixelIndex(3, 0), 3);
    EXPECT_THROW(Dib().NewImage(1, 1, 6), EDibError);
    Dib colour;
    colour.NewImage(1, 1, 5);
    // A true-colour image has no indices to read.
    EXPECT_THROW(colour.GetPixelIndex(0, 0), EDibError);
}

// A few bytes of runs declaring a huge bitmap are refused before anything of that size is made;
// bitmaps whose runs can describe them (blank rows by end-of-line pairs) still load.
TEST(DibTest, RunLengthBitmapsLargerThanTheirRunsAreRefused)
{
    struct Case {
        const char *what;
        std::int32_t width, height;
        std::vector<std::uint8_t> runs;
        bool loads;
    };
    std::vector<std::uint8_t> blankRows;
    // 4000 end-of-line pairs cover every row of the 5000 by 4000 case.
    for (int row = 0; row < 4000; ++row) blankRows.insert(blankRows.end(), {0, 0});
    // 0 followed by 1 is the end-of-bitmap escape of RLE8.
    std::vector<std::uint8_t> endOnly = {0, 1};
    // What a block may claim depends on its runs. The same two bytes load at 4096 by 4096 but are
    // refused at 16384 by 16384 or at 65536 by 4096.
    const Case cases[] = {
        {"quarter gigapixel from two bytes", 16384, 16384, endOnly, false},
        {"widest rows from two bytes", 65536, 4096, {0, 1}, false},
        {"blank 5000 x 4000 by end-of-line pairs", 5000, 4000, blankRows, true},
        {"a page of 4096 x 4096 from two bytes", 4096, 4096, endOnly, true},
        {"small bitmap from two bytes", 300, 200, endOnly, true},
    };
    for (const Case &c : cases) {
        Header h;
        // Compression 1 is RLE8, over the 8-bit pixels of the default header.
        h.compression = 1;
        h.width = c.width;
        h.height = c.height;
        h.clrUsed = 2;
        const auto block = packed(h, {0x102030, 0xFFFFFF}, c.runs);
        if (!c.loads) {
            EXPECT_THROW(platform::LoadDibBlock(block), EDibError) << c.what;
            continue;
        }
        const Dib dib = platform::LoadDibBlock(block);
        EXPECT_EQ(dib.Width(), c.width) << c.what;
        // Pixels the runs leave out read as index 0, the first table entry.
        EXPECT_EQ(dib.GetPixel(c.width - 1, c.height - 1), 0x102030u) << c.what;
    }
}

}  // namespace
