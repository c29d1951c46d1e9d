/*
 * Tests for the stream filters: Flate, ASCII85, LZW, PNG and TIFF predictors, run-length and hex,
 * and a stream's filter chain as GetDecodedData runs it. Most input comes from sources other than
 * the code under test, such as zlib's compress, hand-written byte strings and the PngFiltered
 * reference encoder, so a round trip cannot hide a matching fault on both sides. Damaged,
 * truncated and oversized input is checked against the result each decoder promises: empty, a kept
 * prefix or a bounded size. Text supplies repetitive content-stream text large enough for
 * compression levels to differ.
 */
#include "pdf/filters/ascii85.h"
#include "pdf/filters/flate.h"
#include "pdf/filters/lzw.h"
#include "pdf/filters/predictor.h"
#include "pdf/filters/simple_filters.h"
#include "pdf/objects/structure.h"

#include "platform/stream.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace pdf;

// Builds one path-drawing line per index, so 3000 lines give roughly 50 KB of text with enough
// repetition for deflate to shrink.
std::string Text(int lines) {
    std::string s;
    for (int i = 0; i < lines; ++i)
        s += "0 0 m " + std::to_string(i) + " 10 l S\n";
    return s;
}

std::string ZlibCompress(const std::string &data) {
    // compressBound gives zlib's worst-case output size for this input, so compress cannot run out
    // of room; the string is then cut to the real length written back into size.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// Checks both the plain and the text APIs against each other and against raw zlib, levels 0 to 3,
// and that empty input maps to empty output both ways.
TEST(Flate, RoundTripsAndLevels) {
    const std::string data = Text(3000);
    EXPECT_EQ(FlateDecode(FlateEncode(data)), data);
    EXPECT_EQ(FlateDecode(ZlibCompress(data)), data);
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(FlateDecompressText(FlateCompressText(data, level)), data) << level;
    // Level 3 must actually compress better than level 0 on repetitive text, or the level argument
    // would be ignored unnoticed.
    EXPECT_LT(FlateCompressText(data, 3).size(), FlateCompressText(data, 0).size());
    EXPECT_EQ(FlateEncode(""), "");
    EXPECT_EQ(FlateDecode(""), "");
}

// Four kinds of damage: half the stream, the stream without its trailing 4-byte Adler-32, the
// deflate body without its 2-byte zlib header, and one byte in the middle flipped with 0x55.
TEST(Flate, DamagedStreamsKeepTheirContracts) {
    const std::string data = Text(3000);
    const std::string z = ZlibCompress(data);
    const std::string cut = z.substr(0, z.size() / 2);
    const std::string noChecksum = z.substr(0, z.size() - 4);
    const std::string rawDeflate = z.substr(2);
    std::string flipped = z;
    flipped[z.size() / 2] = static_cast<char>(flipped[z.size() / 2] ^ 0x55);

    // The strict contract: no partial output, ever.
    for (const std::string *bad : std::initializer_list<const std::string *>{&cut, &noChecksum, &rawDeflate, &flipped})
        EXPECT_EQ(FlateDecode(*bad), "");
    // The text variant reports a truncated stream by throwing instead of returning an empty
    // string.
    EXPECT_THROW(FlateDecompressText(cut), ETarnwellDecompressionError);

    // The content-stream variant keeps what did inflate.
    const std::string prefix = FlateDecodeKeepPrefix(cut);
    EXPECT_GT(prefix.size(), data.size() / 4);
    EXPECT_EQ(data.compare(0, prefix.size(), prefix), 0);
    // Only the checksum is missing here, so every byte inflates and the prefix is the whole text.
    EXPECT_EQ(FlateDecodeKeepPrefix(noChecksum), data);
    // Without the zlib header nothing inflates at all, so even the lenient variant returns empty;
    // the same goes for text that is not zlib.
    EXPECT_EQ(FlateDecodeKeepPrefix(rawDeflate), "");
    EXPECT_EQ(FlateDecodeKeepPrefix("not zlib at all"), "");

    TPDFStructure s;
    TPDFStream *st = s.NewStream(cut);
    // GetDecodedData applies the same two contracts: strict by default, and the Flate prefix only
    // when KeepPrefix is asked for.
    st->Dictionary().SetValue("Filter", s.NewName("FlateDecode"));
    EXPECT_EQ(st->GetDecodedData(), "");
    EXPECT_EQ(st->GetDecodedData(TPDFStream::Truncated::KeepPrefix), prefix);
}

TEST(Flate, DecompressionBombGivesTheFailureResult) {
    // Eight MiB of zero bytes deflate to under 10000 bytes, a ratio above 800, so a small stream
    // stands for a large output.
    const std::string bomb = ZlibCompress(std::string(8 << 20, '\0'));
    EXPECT_LT(bomb.size(), 10000u);
    // Passing the output limit counts as failure, so both variants return empty rather than the
    // first megabyte.
    EXPECT_EQ(FlateDecode(bomb, 1 << 20), "");
    EXPECT_EQ(FlateDecodeKeepPrefix(bomb, 1 << 20), "");
    // The limit is inclusive: a limit equal to the output size, 8 MiB, lets the whole output
    // through.
    EXPECT_EQ(FlateDecode(bomb, 8 << 20).size(), 8u << 20);
}

TEST(ASCII85, DecodeCases) {
    // Cases: z for four zeros, whitespace skipped, an optional leading <~, a missing ~>, a
    // one-character group giving nothing, a group of n characters giving n - 1 bytes, uuuuu (above
    // 2^32 - 1) giving four zeros, and text after ~> ignored.
    const std::pair<std::string, std::string> cases[] = {
        {"z~>", std::string(4, '\0')}, {"9jqo~>", "Man"},  {"9jqo^~>", "Man "}, {"9j qo\n^~>", "Man "},
        {"<~9jqo^~>", "Man "},         {"9jqo^", "Man "},  {"9~>", ""},         {"~>", ""},
        {"s8W-!~>", "\xff\xff\xff\xff"}, {"uuuuu~>", std::string(4, '\0')},      {"9jqo^~>9jqo^", "Man "},
        {"!!~>", std::string(1, '\0')}};
    for (const auto &[in, out] : cases)
        EXPECT_EQ(ASCII85DecodeText(in), out) << in;
}

TEST(ASCII85, EncodeCasesAndLineBreaks) {
    EXPECT_EQ(ASCII85EncodeText(std::string(4, '\0')), "z~>");
    // A one-byte group is written as two characters, and the z shortcut is used only for a whole
    // group of four zeros.
    EXPECT_EQ(ASCII85EncodeText(std::string(1, '\0')), "!!~>");
    EXPECT_EQ(ASCII85EncodeText("Man"), "9jqo~>");
    EXPECT_EQ(ASCII85EncodeText(""), "~>");
    std::string data;
    // The bytes cycle through all 256 values, so the 300 bytes hold many groups and the output
    // runs past the line length.
    for (int i = 0; i < 300; ++i)
        data += static_cast<char>(i * 37 + 11);
    const std::string text = ASCII85EncodeText(data);
    // Groups are five characters, so the first break after passing 70 comes at 75.
    EXPECT_EQ(text.find("\r\n"), 75u);  // a line is written once it passes 70 characters
    EXPECT_EQ(text.substr(text.size() - 2), "~>");
    EXPECT_EQ(ASCII85DecodeText(text), data);
}

TEST(LZW, ExampleOfThePdfReference) {
    // Nine bytes of nine-bit codes ending with the end-of-data code; the expected text shows
    // repeated runs decoded from table entries.
    const std::string coded("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9);
    TPDFLZWDecompressor lzw;
    EXPECT_EQ(lzw.Decompress(coded), "-----A---B");
}

TEST(LZW, DamagedDataEndsQuietly) {
    TPDFLZWDecompressor lzw;
    // Without the end code the data just runs out: no byte is invented from the padding.
    const std::string noEnd("\x80\x0B\x60\x50\x22\x0C\x0C\x84", 8);
    EXPECT_EQ(lzw.Decompress(noEnd), "-----A---B");
    EXPECT_EQ(lzw.Decompress(""), "");
    std::string garbage;
    for (int i = 0; i < 20000; ++i)
        garbage += static_cast<char>((i * 7919) >> 3);
    // Pseudo-random bytes are invalid codes in many places; the only promise checked is that
    // output stays within the limit.
    lzw.limit = 1 << 20;
    EXPECT_LE(lzw.Decompress(garbage).size(), std::size_t{1} << 20);
}

TEST(LZW, OutputCapEndsABomb) {
    // Codes that keep repeating the entry being defined grow their output quadratically.
    std::string bits;
    // Appends code as width bits, most significant first, to a string of '0' and '1' characters.
    auto put = [&bits](unsigned code, int width) {
        for (int b = width - 1; b >= 0; --b)
            bits += (code >> b) & 1 ? '1' : '0';
    };
    // The first code is the literal 65; each later code is the entry about to be defined, so every
    // new entry is one byte longer than the one before.
    put(65, 9);
    int width = 9;
    for (unsigned next = 258; next < 4095; ++next) {
        put(next, width);
        // The code width goes up one step before the table reaches 511, 1023 and 2047, following
        // the early change the decoder is expected to use.
        if (next + 1 == 511 || next + 1 == 1023 || next + 1 == 2047)
            ++width;
    }
    // Code 4095 is then repeated 3000 times, each copy giving thousands of bytes, so the total
    // passes 4 MiB.
    for (int i = 0; i < 3000; ++i)
        put(4095, 12);
    std::string bytes;
    // Packs the bits eight at a time; any bits left after the last whole byte are dropped.
    for (std::size_t i = 0; i + 8 <= bits.size(); i += 8)
        bytes += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
    TPDFLZWDecompressor lzw;
    // With a 4 MiB limit the decoder must give the empty failure result, not the output up to the
    // limit.
    lzw.limit = 4 << 20;
    EXPECT_EQ(lzw.Decompress(bytes), "");
    // The same data under a 1 GiB limit decodes past 4 MiB, which shows the empty result above
    // came from the limit and not from bad codes.
    lzw.limit = std::size_t{1} << 30;
    EXPECT_GT(lzw.Decompress(bytes).size(), std::size_t{4} << 20);
}

TEST(Predictor, PngSubAndPaethTakeZeroForTheFirstPixel) {
    // Colors 3, Columns 2: row 1 Sub, row 2 Paeth.
    const std::string rows("\x01\x0A\x14\x1E\x01\x01\x01"
                           "\x04\x01\x02\x03\x05\x05\x05",
                           14);
    // Predictor 12 means PNG rows each led by a filter-type byte; with 3 colors of 8 bits a row is
    // 6 bytes and a pixel 3.
    TPDFPredictorParams p;
    p.Predictor = 12;
    p.Colors = 3;
    p.Columns = 2;
    std::string out;
    UndoPredictor(ZlibCompress(rows), p, out);
    // Row 1 Sub: 0A 14 1E, then each byte plus the one three before, giving 0B 15 1F; row 2 Paeth
    // on its first pixel has a = c = 0, so it takes b, 0A + 01 = 0B.
    EXPECT_EQ(out, std::string("\x0A\x14\x1E\x0B\x15\x1F"
                               "\x0B\x16\x21\x10\x1B\x26",
                               12));
    // The 8-bit data is left as it is, so the params report no expansion.
    EXPECT_FALSE(p.expanded);
}

TEST(Predictor, SubBytePngRowsStayPacked) {
    // Predictor 15, 1 bit, Columns 10, DeviceGray: rows of 3 bytes give 2 packed bytes each.
    const std::string rows("\x00\xA5\x40"
                           "\x02\xFF\xC0",
                           6);
    // Ten one-bit pixels fill 2 bytes per row, and with bits under 8 the filter looks one byte
    // back.
    TPDFPredictorParams p;
    p.Predictor = 15;
    p.BitsPerComponent = 1;
    p.Columns = 10;
    p.colorSpaceName = "DeviceGray";
    std::string out;
    UndoPredictor(ZlibCompress(rows), p, out);
    // Row 1 is type 0 (None); row 2 is type 2 (Up): FF + A5 = A4 and C0 + 40 = 00, both mod 256.
    EXPECT_EQ(out, std::string("\xA5\x40\xA4\x00", 4));
    EXPECT_FALSE(p.expanded);
}

TEST(Predictor, TiffAddsThePreviousPixel) {
    TPDFPredictorParams p;
    p.Predictor = 2;
    p.Colors = 3;
    p.Columns = 2;
    // Two pixels of three colors make a 6-byte row; the seventh byte is a partial row.
    const std::string data("\x0A\x14\x1E\x01\x02\xFF\x09", 7);
    // Each byte adds the same color of the pixel before: 0A + 01 = 0B, 14 + 02 = 16, 1E + FF = 1D
    // mod 256; the partial row's 09 passes unchanged.
    EXPECT_EQ(DecodePredictedRows(data, p), std::string("\x0A\x14\x1E\x0B\x16\x1D\x09", 7));
}

TEST(Predictor, InvalidLayoutsLeaveTheDataAlone) {
    const std::string data = "\x01\x02\x03\x04";
    // Layouts rejected: 3 bits per component, zero colors, negative columns and 1000 colors; the
    // data comes back unchanged.
    for (auto [bpc, colors, columns] : {std::tuple{3, 1, 4}, {8, 0, 4}, {8, 1, -5}, {8, 1000, 4}}) {
        TPDFPredictorParams p;
        p.Predictor = 12;
        p.BitsPerComponent = bpc;
        p.Colors = colors;
        p.Columns = columns;
        EXPECT_EQ(DecodePredictedRows(data, p), data) << bpc << " " << colors << " " << columns;
    }
    // Two billion columns of 64 colors at 16 bits make one row far longer than the data, which is
    // a valid layout but yields no row.
    TPDFPredictorParams huge;
    huge.Predictor = 12;
    huge.Columns = 2000000000;
    huge.Colors = 64;
    huge.BitsPerComponent = 16;
    EXPECT_EQ(DecodePredictedRows(data, huge), "");  // no whole row
}

// A reference PNG filter per row type (the encoder side of the predictor), so that rows of every
// type, with carries, come back through both decoders.
std::string PngFiltered(const std::string &raw, std::size_t width, std::size_t bpp) {
    // The row count comes from raw.size() / width, rounded up; raw is expected to hold whole rows.
    std::string out;
    for (std::size_t r = 0; r * width < raw.size(); ++r) {
        // Row types cycle 0 to 4 (None, Sub, Up, Average, Paeth), so eleven rows use every type at
        // least twice.
        const auto type = static_cast<std::uint8_t>(r % 5);
        out += static_cast<char>(type);
        for (std::size_t j = 0; j < width; ++j) {
            const auto at = [&](std::size_t row, std::size_t col) { return static_cast<std::uint8_t>(raw[row * width + col]); };
            // a is the byte bpp to the left, b the byte above, c the byte above-left, with 0
            // outside the image as PNG requires.
            const std::uint8_t a = j >= bpp ? at(r, j - bpp) : 0, b = r > 0 ? at(r - 1, j) : 0,
                               c = r > 0 && j >= bpp ? at(r - 1, j - bpp) : 0;
            const std::uint8_t pred[] = {0, a, b, static_cast<std::uint8_t>((a + b) / 2), PaethSelect(a, b, c)};
            // The unsigned subtraction wraps mod 256, which is the carry the decoders have to
            // undo.
            out += static_cast<char>(at(r, j) - pred[type]);
        }
    }
    return out;
}

// Rows inflated and un-predicted one at a time equal the whole decode, for each predictor; cut
// data give the whole rows before the cut; rows of another length than the predictor's give none.
TEST(Predictor, RowByRowEqualsTheWholeDecode) {
    std::string raw;
    // 231 bytes make 11 rows of 21 (7 columns times 3 colors); the i / 21 term changes the pattern
    // per row so Up and Paeth see real differences.
    for (int i = 0; i < 7 * 3 * 11; ++i)
        raw += static_cast<char>((i * 37 + i / 21 * 101) & 0xFF);
    struct Case {
        int predictor;
        std::string encoded;
    };
    TPDFPredictorParams p;
    p.Colors = 3;
    p.Columns = 7;
    std::string tiff = raw;
    // Right to left, so each byte is reduced by its left neighbour before that neighbour itself
    // changes; bytes 0 to 2 of a row stay raw.
    for (std::size_t r = 0; r < 11; ++r)
        for (std::size_t j = 20; j >= 3; --j)
            tiff[r * 21 + j] = static_cast<char>(tiff[r * 21 + j] - tiff[r * 21 + j - 3]);
    for (const Case &c : {Case{1, raw}, Case{2, tiff}, Case{12, PngFiltered(raw, 21, 3)}}) {
        p.Predictor = c.predictor;
        const std::string zipped = ZlibCompress(c.encoded);
        std::string rows;
        // The callback copies 21 bytes per row and returns true to ask for more.
        const auto take = [&](const std::uint8_t *row) {
            rows.append(reinterpret_cast<const char *>(row), 21);
            return true;
        };
        // The count returned is the number of rows delivered, 11 here, with a limit of 100 that is
        // not reached.
        EXPECT_EQ(InflatePredictedRows(zipped, p, 21, 100, take), 11u) << c.predictor;
        EXPECT_EQ(rows, raw) << c.predictor;
        std::string whole;
        UndoPredictor(zipped, p, whole);
        EXPECT_EQ(whole, raw) << c.predictor;
        // At most the rows asked for; a cut stream keeps its whole rows.
        rows.clear();
        EXPECT_EQ(InflatePredictedRows(zipped, p, 21, 4, take), 4u) << c.predictor;
        EXPECT_EQ(rows, raw.substr(0, 84)) << c.predictor;
        rows.clear();
        // Half the compressed data still inflates some rows; only whole rows are delivered, and
        // they match the source.
        const std::size_t cut = InflatePredictedRows(zipped.substr(0, zipped.size() / 2), p, 21, 100, take);
        EXPECT_LT(cut, 11u) << c.predictor;
        EXPECT_EQ(rows, raw.substr(0, cut * 21)) << c.predictor;
    }
    p.Predictor = 12;
    // A row length of 20 does not match the 21 bytes per row that Colors and Columns give, so no
    // row is delivered.
    EXPECT_EQ(InflatePredictedRows(ZlibCompress(raw), p, 20, 100, [](const std::uint8_t *) { return true; }), 0u);
    EXPECT_EQ(InflatePredictedRows("not zlib", p, 21, 100, [](const std::uint8_t *) { return true; }), 0u);
}

TEST(Predictor, PaethSelectTies) {
    // Paeth takes p = a + b - c and picks the nearest of a, b, c, ties going to a, then b; for (5,
    // 9, 1) p is 13 with distances 8, 4, 12, so b = 9 wins.
    EXPECT_EQ(PaethSelect(10, 10, 10), 10);
    EXPECT_EQ(PaethSelect(1, 2, 3), 1);
    EXPECT_EQ(PaethSelect(5, 9, 1), 9);
    EXPECT_EQ(PaethSelect(9, 5, 1), 9);
    EXPECT_EQ(PaethSelect(2, 8, 9), 2);
}

// The encoder's row filter: each filter as the PNG specification defines it, the least sum of
// absolute values chosen (None's divided by its gain, the first filter on a tie), on rows of every
// length around the sixteen bytes the filters take at once and of kinds that favour each filter.
TEST(Predictor, RowFilterTakesTheFilterOfTheLeastSum) {
    std::uint32_t seed = 7;
    // A linear congruential generator whose top byte is used, so the test is deterministic.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, static_cast<std::uint8_t>(seed >> 24); };
    for (const std::size_t bpp : {1u, 3u, 4u})
        for (const std::size_t size : {1u, 2u, 4u, 15u, 16u, 17u, 33u, 100u, 300u, 1836u})
            for (const std::uint64_t gain : {1u, 10u})
                for (int kind = 0; kind < 5; ++kind) {
                    SCOPED_TRACE(std::to_string(bpp) + " " + std::to_string(size) + " " + std::to_string(gain) + " " +
                                 std::to_string(kind));
                    // Noise, a flat ground with a few marks, a copy of the row above, a ramp, extremes.
                    std::vector<std::uint8_t> prior(size), row(size);
                    for (std::size_t i = 0; i < size; ++i) {
                        prior[i] = next();
                        const std::uint8_t noise = next();
                        row[i] = kind == 0   ? noise
                                 : kind == 1 ? (noise < 20 ? noise : 255)
                                 : kind == 2 ? prior[i]
                                 : kind == 3 ? static_cast<std::uint8_t>(i * 3 + noise % 3)
                                             : (noise & 1 ? 0 : 255);
                    }
                    std::vector<std::uint8_t> expected;
                    // Starts at the largest value so the first filter's sum is always taken.
                    std::uint64_t least = ~std::uint64_t{0};
                    for (int type = 0; type < 5; ++type) {
                        std::vector<std::uint8_t> filtered{static_cast<std::uint8_t>(type)};
                        std::uint64_t sum = 0;
                        for (std::size_t i = 0; i < size; ++i) {
                            // Prediction uses the raw current row and the prior row, not filtered
                            // bytes, as the encoder sees them.
                            const int a = i >= bpp ? row[i - bpp] : 0, b = prior[i], c = i >= bpp ? prior[i - bpp] : 0;
                            const int predicted = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2
                                                                                                : PaethSelect(a, b, c);
                            // The residual is read as a signed byte, so 255 counts as 1 and 128 as
                            // 128 in the sum.
                            const auto v = static_cast<std::int8_t>(static_cast<std::uint8_t>(row[i] - predicted));
                            filtered.push_back(static_cast<std::uint8_t>(v));
                            sum += static_cast<std::uint64_t>(std::abs(v));
                        }
                        // Strict less-than keeps the earlier type on a tie; only None's sum is
                        // divided by the gain, making None harder to beat when gain is 10.
                        if ((type == 0 ? sum / gain : sum) < least) {
                            least = type == 0 ? sum / gain : sum;
                            expected = filtered;
                        }
                    }
                    TPNGRowFilter filter(size, gain);
                    const std::uint8_t *best = filter.Best(row.data(), prior.data(), bpp);
                    // Best returns a type byte followed by size residual bytes.
                    EXPECT_EQ(std::vector<std::uint8_t>(best, best + size + 1), expected);
                }
}

TEST(SimpleFilters, RunLengthAndHex) {
    // 01 copies the next 2 bytes, FF repeats c 257 - 255 = 2 times, and 80 ends the data so the
    // trailing xx is ignored.
    EXPECT_EQ(RunLengthDecode(std::string("\x01" "ab\xFF" "c\x80" "xx", 8)), "abcc");
    // A literal run of 6 with only 2 bytes left keeps the 2 bytes.
    EXPECT_EQ(RunLengthDecode(std::string("\x05" "ab", 3)), "ab");
    // A repeat code with no byte after it gives nothing.
    EXPECT_EQ(RunLengthDecode(std::string("\x81", 1)), "");
    std::string bomb;
    for (int i = 0; i < 10000; ++i)
        bomb += "\x81z";
    // Each pair repeats z 128 times, 1.28 million bytes in all, far past the 1000-byte limit, so
    // the failure result is empty.
    EXPECT_EQ(RunLengthDecode(bomb, 1000), "");
    // Whitespace and the x are skipped, 41 and 42 give AB, and > ends the data so 43 is ignored.
    EXPECT_EQ(ASCIIHexDecode("4 1x42\n>43"), "AB");
    // An odd final digit is read with a 0 after it: 40 is @.
    EXPECT_EQ(ASCIIHexDecode("414"), "A@");
}

TEST(FilterChain, ParametersFollowTheirFilters) {
    TPDFStructure s;
    // Resolves indirect object 1 to the FlateDecode name and everything else to null.
    s.OnResolve = [&s](const TPDFIndRef &, std::int32_t num, std::int32_t, TPDFObject *&result) {
        result = num == 1 ? static_cast<TPDFObject *>(s.NewName("FlateDecode")) : nullptr;
    };
    // Columns 2, with Colors left at its default, so rows are 3 bytes: Up on a zero row gives 01
    // 02, then Up again gives 02 03.
    const std::string rows("\x02\x01\x02\x02\x01\x01", 6);
    TPDFStream *st = s.NewStream(ASCII85EncodeText(ZlibCompress(rows)));
    // A85 is the short name for ASCII85Decode; the second filter is an indirect reference the
    // resolver turns into FlateDecode.
    st->Dictionary().SetValue("Filter", s.ParseObject("[/A85 1 0 R]"));
    // DecodeParms pairs by position: null for ASCII85, the predictor for Flate.
    st->Dictionary().SetValue("DecodeParms", s.ParseObject("[null << /Predictor 12 /Columns 2 >>]"));
    EXPECT_EQ(st->GetDecodedData(), std::string("\x01\x02\x02\x03", 4));
    // Unknown filters pass the data on; image filters are left for the image decoder.
    st->SetData("abc", false);
    st->Dictionary().SetValue("Filter", s.ParseObject("[/DCTDecode /Crypt]"));
    EXPECT_EQ(st->GetDecodedData(), "abc");
}

}  // namespace

TEST(ASCII85, StreamEncodingMatchesTextEncoding) {
    const std::string data = std::string("\0\0\0\0", 4) + "Hello, streams" + std::string(100, 'x');
    platform::TMemoryStream source(data), target;
    // Seek moves the source to offset 5 before encoding.
    source.Seek(5, platform::soBeginning);  // encoding starts at the beginning whatever the position
    pdf::ASCII85EncodeStream(source, target);
    EXPECT_EQ(target.Bytes(), pdf::ASCII85EncodeText(data));
    // Output begins with z, the encoding of the four leading zero bytes, which the position 5
    // would have skipped.
    EXPECT_EQ(target.Bytes().substr(0, 1), "z");
}
