/*
 * Tests CCITTCompressBitmap and the TCCITTCompression bit writer against three decoders: the
 * engine's DecodeCCITTFax, libtiff's Group 4 output compared byte for byte, and three outside
 * renderers drawing Group 3 images embedded in a PDF. bitmap() and cases() give fifteen inputs,
 * five widths by three fills, all kHeight rows high. blackRows turns each input into the packed
 * rows, with 1 for black, that decoders return. Kinds 0, 1 and 2 are decoded with K set to 0, 1
 * and -1. The tests that need outside tools return early when those tools are missing.
 */
#include "pdf/writer/ccitt_encoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/images/ccitt_decoder.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "writer_test_support.h"

namespace {

using pdfwriter::CCITTCompressBitmap;

// Upper-case hex, high nibble first, so expected encoder output can be written as a fixed literal.
std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

enum class Fill { White, Black, Text };

// A one-bit bitmap (palette black, white: bit 1 white) of the fill: all white, all black, or lines
// of letter-like strokes of varying lengths that give every coding mode work.
platform::Dib bitmap(int width, int height, Fill fill)
{
    platform::Dib dib;
    dib.NewImage(width, height, platform::dfBlackWhite);
    // The seed depends on the width, so each width gets its own speckle, yet the same width always
    // gives the same bitmap; this lets the tests rebuild the expected bits later.
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool black = fill == Fill::Black;
            if (fill == Fill::Text) {
                const int cell = x / 7, row = y / 9;
                seed = seed * 1103515245u + 12345u;
                // Ink falls only inside 7 x 9 cells, with column 6 and rows 7-8 of each cell left
                // blank and one cell in five left empty; the stripe pattern and rare random dots
                // then cut runs of many lengths.
                const bool ink = ((cell * 31 + row * 17) % 5) != 0 && (x % 7) != 6 && (y % 9) < 7;
                black = ink && (((x * 3 + y * 5) % 11) < 6 || (seed >> 28) == 0);
            }
            // Index 0 is black and 1 is white in this palette, which is the test blackRows uses.
            dib.SetPixelIndex(x, y, black ? 0 : 1);
        }
    }
    return dib;
}

struct Case {
    int width;
    Fill fill;
};

std::vector<Case> cases()
{
    std::vector<Case> out;
    // Widths 1, 7 and 8 sit around a single byte of row padding; 1728 and 2500 give long lines and
    // long runs.
    for (int width : {1, 7, 8, 1728, 2500})
        for (Fill fill : {Fill::White, Fill::Black, Fill::Text}) out.push_back({width, fill});
    return out;
}

constexpr int kHeight = 24;

// The black bits of the bitmap as the decoders give them: one per black pixel, pad bits 0.
std::vector<std::uint8_t> blackRows(const platform::Dib &dib)
{
    // Rows are packed most significant bit first and padded to whole bytes; width 7 gives one byte
    // per line with its low bit always 0.
    const std::size_t bpl = (static_cast<std::size_t>(dib.Width()) + 7) / 8;
    std::vector<std::uint8_t> rows(bpl * static_cast<std::size_t>(dib.Height()), 0);
    for (int y = 0; y < dib.Height(); ++y)
        for (int x = 0; x < dib.Width(); ++x)
            if (dib.GetPixelIndex(x, y) == 0) rows[bpl * static_cast<std::size_t>(y) + x / 8] |= 0x80 >> (x % 8);
    return rows;
}

TEST(CcittEncoderTest, OneWhitePixelInGroupFour)
{
    platform::Dib dib;
    dib.NewImage(1, 1, platform::dfBlackWhite);
    dib.SetPixelIndex(0, 0, 1);
    std::string out;
    // Kind 2 is the Group 4 kind, decoded with K = -1 in the round-trip test.
    CCITTCompressBitmap(dib, out, 2);
    EXPECT_EQ(hex(out), "80080080");
}

TEST(CcittEncoderTest, LongRunsUseTheExtendedMakeUpCodes)
{
    // 5000 white: make-up 2560 (000000011111), make-up 2432 (000000011101), terminating 8 (10011).
    const std::vector<std::uint8_t> line(625, 0);
    std::string out;
    // Drives the bit writer directly, without a bitmap; zero bytes are white pixels here.
    pdfwriter::TCCITTCompression encoder(out, 0);
    encoder.EncodeLine1D(line.data(), 5000);
    // The three codes total 12 + 12 + 5 = 29 bits; three more zero bits complete the fourth byte,
    // so the output has 8 hex digits.
    encoder.PutBits(0, 3);
    EXPECT_EQ(hex(out), "01F01D98");
    // A white line of 1728 in one dimension: make-up 1728 (010011011), terminating 0 (00110101).
    std::string full;
    pdfwriter::TCCITTCompression white(full, 0);
    // 216 bytes hold 1728 pixels; the two codes take 9 + 8 = 17 bits, and FlushBits pads these to
    // 24 bits, three bytes.
    white.EncodeLine1D(std::vector<std::uint8_t>(216, 0).data(), 1728);
    white.FlushBits();
    EXPECT_EQ(hex(full), "4D9A80");
    platform::Dib colour;
    colour.NewImage(2, 2, platform::dfTrueColor);
    // Only one-bit bitmaps are encoded; a true-colour image throws platform::Exception.
    EXPECT_THROW(CCITTCompressBitmap(colour, out, 2), platform::Exception);
}

TEST(CcittEncoderTest, EveryKindDecodesToTheSourceBitsInOurDecoder)
{
    for (const Case &c : cases()) {
        const platform::Dib dib = bitmap(c.width, kHeight, c.fill);
        for (int kind = 0; kind <= 2; ++kind) {
            std::string data;
            CCITTCompressBitmap(dib, data, kind);
            pdf::TCCITTParams params;
            // Maps the kinds to PDF's K: 0 for one-dimensional, 1 for mixed, -1 for pure
            // two-dimensional coding.
            params.K = kind == 0 ? 0 : kind == 1 ? 1 : -1;
            params.Columns = c.width;
            params.Rows = kHeight;
            std::vector<std::uint8_t> rows;
            // The decoder returns the number of rows it produced; every row must come back, and
            // the packed bits must match exactly, pad bits included.
            EXPECT_EQ(pdf::DecodeCCITTFax(data, params, rows), kHeight);
            EXPECT_EQ(rows, blackRows(dib)) << "width " << c.width << " fill " << int(c.fill) << " kind " << kind;
        }
    }
}

// ---- libtiff's Group 4 as the oracle ----

void put16(std::string &s, unsigned v) { s += char(v & 0xFF), s += char(v >> 8); }
// Little-endian with the low half first, as the "II" header declares.
void put32(std::string &s, unsigned v) { put16(s, v & 0xFFFF), put16(s, v >> 16); }

// An uncompressed one-bit TIFF, 0 white, of the rows.
std::string tiffOf(const std::vector<std::uint8_t> &rows, int width, int height)
{
    std::string t = "II";
    put16(t, 42);
    put32(t, 8);
    // The pixel data follows the 8-byte header, the 2-byte entry count, nine 12-byte entries and
    // the 4-byte next-IFD offset: 8 + 2 + 108 + 4 = 122.
    const unsigned entries = 9, dataAt = 8 + 2 + entries * 12 + 4;
    put16(t, entries);
    const auto tag = [&](unsigned id, unsigned type, unsigned value) {
        // Each entry has a count of 1 and its value in the 4-byte field; a SHORT value lands in
        // the low two bytes because the file is little-endian.
        put16(t, id), put16(t, type), put32(t, 1), put32(t, value);
    };
    // Tags are in ascending order as TIFF requires: width, height, 1 bit per sample, no
    // compression, photometric 0 so that 0 is white, strip offset, one sample, all rows in one
    // strip, and the strip byte count.
    tag(256, 4, static_cast<unsigned>(width));
    tag(257, 4, static_cast<unsigned>(height));
    tag(258, 3, 1);
    tag(259, 3, 1);
    tag(262, 3, 0);
    tag(273, 4, dataAt);
    tag(277, 3, 1);
    tag(278, 4, static_cast<unsigned>(height));
    tag(279, 4, static_cast<unsigned>(rows.size()));
    // A zero next-IFD offset ends the directory chain.
    put32(t, 0);
    t.append(rows.begin(), rows.end());
    return t;
}

unsigned get(const std::string &s, std::size_t at, int bytes)
{
    unsigned v = 0;
    // Builds the value from the highest byte down, which reads little-endian data.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// The bytes of the single strip of a little-endian TIFF.
std::string stripOf(const std::string &tiff)
{
    const std::size_t ifd = get(tiff, 4, 4);
    unsigned offset = 0, count = 0;
    for (unsigned i = 0; i < get(tiff, ifd, 2); ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        const unsigned id = get(tiff, e, 2), type = get(tiff, e + 2, 2);
        // SHORT values are read as 2 bytes and all other types as 4; only the strip offset and
        // strip byte count tags are kept.
        const unsigned value = get(tiff, e + 8, type == 3 ? 2 : 4);
        if (id == 273) offset = value;
        if (id == 279) count = value;
    }
    return tiff.substr(offset, count);
}

TEST(CcittEncoderTest, GroupFourEqualsLibtiffStripBytes)
{
    if (!testsupport::requireTools({"tiffcp"})) return;
    const testsupport::TempDir temp;
    for (const Case &c : cases()) {
        const platform::Dib dib = bitmap(c.width, kHeight, c.fill);
        testsupport::writeFile(temp / "in.tif", tiffOf(blackRows(dib), c.width, kHeight));
        // -r set to kHeight puts every row in one strip, so that strip is the whole Group 4 stream
        // to compare with ours.
        ASSERT_EQ(testsupport::runCommand("tiffcp -c g4 -r " + std::to_string(kHeight) + " '" +
                                          (temp / "in.tif").string() + "' '" + (temp / "out.tif").string() + "'"),
                  0);
        std::string ours;
        CCITTCompressBitmap(dib, ours, 2);
        // Comparing hex strings makes a failure message show where the two bit streams part.
        EXPECT_EQ(hex(ours), hex(stripOf(testsupport::readFile(temp / "out.tif"))))
            << "width " << c.width << " fill " << int(c.fill);
    }
}

// ---- Group 3 through the outside renderers ----

// Renderers smooth images drawn near their own size, so pages are rendered at four times the
// image resolution, where every sample is a block of 4 x 4 device pixels: the block centres give
// the decoded bits.
constexpr int kScale = 4;

// The black bits at the block centres of a P4 file (comment lines skipped); width and height in
// image samples.
std::vector<std::uint8_t> pbmRows(const std::filesystem::path &file, int &width, int &height)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    in >> magic;
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    int w = 0, h = 0;
    in >> w >> h;
    // get() consumes the single whitespace byte after the height, where the raster begins.
    in.get();
    const std::size_t stride = (static_cast<std::size_t>(w) + 7) / 8;
    std::vector<std::uint8_t> device(stride * static_cast<std::size_t>(h));
    in.read(reinterpret_cast<char *>(device.data()), static_cast<std::streamsize>(device.size()));
    // Device size divided by kScale gives the size in samples; a page 7 units wide drawn at 288
    // dpi is 28 pixels, or 7 samples.
    width = w / kScale;
    height = h / kScale;
    const std::size_t bpl = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<std::uint8_t> rows(bpl * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Takes the pixel at offset 2 inside each 4-pixel block, away from the block edges
            // that smoothing may blur; P4 also uses 1 for black.
            const int dx = x * kScale + kScale / 2, dy = y * kScale + kScale / 2;
            if (device[stride * dy + dx / 8] & (0x80 >> (dx % 8))) rows[bpl * y + x / 8] |= 0x80 >> (x % 8);
        }
    return rows;
}

TEST(CcittEncoderTest, GroupThreeDecodesExactlyInOutsideRenderers)
{
    if (!testsupport::requireTools({"pdftoppm", "mutool", "gs"})) return;
    const testsupport::TempDir temp;
    const std::vector<Case> all = cases();
    // One PDF per Group 3 variant, with one page per case, each page exactly the image's size in
    // units.
    for (auto compression : {pdfwriter::icFaxGroup3, pdfwriter::icFaxGroup3TwoD}) {
        const std::string file = (temp / ("g3_" + std::to_string(compression) + ".pdf")).string();
        pdfwriter::TPDFWriterDocument doc;
        doc.SetFileName(file);
        doc.BeginDoc();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (i) doc.NewPage();
            pdfwriter::TPDFPage &page = *doc.CurrentPage();
            page.DevSetWidth(all[i].width);
            page.DevSetHeight(kHeight);
            const int index = doc.AddImage(bitmap(all[i].width, kHeight, all[i].fill), compression);
            page.ShowImage(index, 0, 0, all[i].width, kHeight, 0);
        }
        doc.EndDoc();
        ASSERT_TRUE(writertest::QpdfCheck(file));
        const std::string out = (temp / "r").string();
        // 288 dpi is four times 72, so each page unit, which is one image sample, becomes a 4 x 4
        // block of device pixels, as kScale expects.
        ASSERT_EQ(testsupport::runCommand("pdftoppm -mono -r 288 '" + file + "' '" + out + "-pop'"), 0);
        ASSERT_EQ(testsupport::runCommand("mutool draw -q -r 288 -o '" + out + "-mu-%d.pbm' '" + file + "'"), 0);
        ASSERT_EQ(testsupport::runCommand("gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=pbmraw -r288 -o '" + out +
                                          "-gs-%d.pbm' '" + file + "'"),
                  0);
        for (std::size_t i = 0; i < all.size(); ++i) {
            const std::vector<std::uint8_t> want = blackRows(bitmap(all[i].width, kHeight, all[i].fill));
            const std::string n = std::to_string(i + 1);
            // pdftoppm pads page numbers to the digit count of the page total, two for fifteen
            // pages, so page 3 is "-pop-03.pbm"; mutool and gs use an unpadded %d.
            const std::string popplerName = out + "-pop-" + std::string(2 - std::min<std::size_t>(2, n.size()), '0') + n + ".pbm";
            for (const std::string &name : {popplerName, out + "-mu-" + n + ".pbm", out + "-gs-" + n + ".pbm"}) {
                int w = 0, h = 0;
                const auto rows = pbmRows(name, w, h);
                EXPECT_EQ(w, all[i].width) << name;
                EXPECT_EQ(h, kHeight) << name;
                // Comparing with == inside EXPECT_TRUE keeps the long byte vectors out of the
                // failure message.
                EXPECT_TRUE(rows == want) << name << " kind " << compression << " width " << all[i].width;
            }
        }
    }
}

}  // namespace
