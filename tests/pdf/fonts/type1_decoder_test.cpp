/*
 * Tests of the Type 1 decoder, run on programs that fonttest::BuildType1 assembles from options.
 * Each decoder is loaded in three steps, in order: LoadFontFile with the section lengths,
 * LoadType1Program for the clear part, then LoadPrivatePart for the subroutines and charstrings.
 * The tests then check the decoded commands of single glyphs, which names and encoding the program
 * gives, and how hand-made or wrong section lengths are handled. They also cover drawn outlines
 * with seac accents, matrices and offsets.
 */
#include "pdf/fonts/type1_decoder.h"

#include <gtest/gtest.h>

#include <memory>

#include "pdf/fonts/font_program_builder.h"
#include "pdf/fonts/outline_compare.h"

namespace pdf {
namespace {

using fonttest::CharString;

// hsbw, a square, closepath, endchar.
std::string square(int sbx, int size) {
    // Uses hlineto (6) and vlineto (7), which the decoder's command text records as rlineto, so
    // the whole glyph yields seven commands.
    return CharString().n(sbx).n(1000).op(13).n(0).n(0).op(21).n(size).op(6).n(size).op(7).n(-size).op(6).op(9).op(14).bytes();
}

// Passes the exact clear and encrypted lengths and no trailer length, so LoadFontFile is expected
// to report an exact load.
std::unique_ptr<TPDFType1Decoder> loaded(const fonttest::Type1Options &options) {
    const auto program = fonttest::BuildType1(options);
    auto result = std::make_unique<TPDFType1Decoder>();
    TPDFType1Decoder &decoder = *result;
    EXPECT_TRUE(decoder.LoadFontFile(program.whole(), static_cast<std::int64_t>(program.clear.size()),
                                     static_cast<std::int64_t>(program.encrypted.size()), 0));
    decoder.LoadType1Program();
    decoder.LoadPrivatePart();
    return result;
}

// PrepareGlyph must succeed first, since Commands() gives the text of the glyph last prepared.
std::vector<std::string> commandsOf(TPDFType1Decoder &decoder, const std::string &name) {
    EXPECT_TRUE(decoder.PrepareGlyph(name)) << name;
    return decoder.Commands().ToText();
}

TEST(Type1Decoder, OtherDataWordsGiveTheSameCharStrings) {
    // Both sets of data words are the standard RD/ND/NP and the -| |- | spellings; either must
    // give the same charstring names and commands.
    for (const auto &[rd, nd, np] : {std::tuple{"RD", "ND", "NP"}, std::tuple{"-|", "|-", "|"}}) {
        fonttest::Type1Options options;
        options.rd = rd;
        options.nd = nd;
        options.np = np;
        options.glyphs = {{"A", square(20, 100)}, {"B", square(30, 50)}};
        const auto holder = loaded(options);
        auto &decoder = *holder;
        ASSERT_EQ(decoder.CharStringNames(), (std::vector<std::string>{"A", "B"})) << rd;
        EXPECT_EQ(commandsOf(decoder, "B"),
                  (std::vector<std::string>{"hsbw(30,1000)", "rmoveto(0,0)", "rlineto(50,0)", "rlineto(0,50)", "rlineto(-50,0)",
                                            "closepath", "endchar"}));
    }
}

TEST(Type1Decoder, SubroutinesGoByTheirWrittenNumber) {
    fonttest::Type1Options options;
    // Subroutine 1 is written before subroutine 0, and the glyph's "0 callsubr" must still reach
    // the one that draws rlineto(66,0).
    options.subrs = {{1, CharString().n(0).n(77).op(5).op(11).bytes()}, {0, CharString().n(66).n(0).op(5).op(11).bytes()}};
    options.glyphs = {{"A", CharString().n(0).n(500).op(13).n(0).n(0).op(21).n(0).op(10).n(1).op(10).op(14).bytes()}};
    const auto holder = loaded(options);
    auto &decoder = *holder;
    EXPECT_EQ(commandsOf(decoder, "A"),
              (std::vector<std::string>{"hsbw(0,500)", "rmoveto(0,0)", "rlineto(66,0)", "rlineto(0,77)", "endchar"}));
}

TEST(Type1Decoder, FlexHintReplacementAndStackBounds) {
    fonttest::Type1Options options;
    options.subrs = {
        {0, CharString().n(3).n(0).esc(16).esc(17).esc(17).esc(33).op(11).bytes()},
        {1, CharString().n(0).n(1).esc(16).op(11).bytes()},
        {2, CharString().n(0).n(2).esc(16).op(11).bytes()},
        {3, CharString().n(0).n(50).op(5).op(11).bytes()},
    };
    CharString glyph;
    // Calls subroutine 1 to start the flex after the moveto to (100,0).
    glyph.n(0).n(600).op(13).n(100).n(0).op(21).n(1).op(10);
    // Seven flex points, each an rmoveto followed by a call to subroutine 2; the expected flex
    // command lists these offsets as written instead of drawing them as moves.
    const int points[7][2] = {{10, 0}, {10, 20}, {20, 10}, {30, 0}, {20, -10}, {10, -20}, {10, 0}};
    for (const auto &p : points)
        glyph.n(p[0]).n(p[1]).op(21).n(2).op(10);
    glyph.n(50).n(200).n(0).n(0).op(10);        // flex height, end point, flex end
    glyph.n(7).n(1).n(3).esc(16).esc(17).op(10);  // hint replacement calls subroutine 3
    glyph.n(0).op(9).op(14);
    options.glyphs = {{"flexed", glyph.bytes()}};
    const auto holder = loaded(options);
    auto &decoder = *holder;
    const auto commands = commandsOf(decoder, "flexed");
    // The setcurrentpoint(200,0) comes from the two pops in subroutine 0 returning the end point
    // 200 0.
    EXPECT_EQ(commands, (std::vector<std::string>{"hsbw(0,600)", "rmoveto(100,0)", "flex(10,0,10,20,20,10,30,0,20,-10,10,-20,10,0)",
                                                  "setcurrentpoint(200,0)", "rlineto(0,50)", "closepath", "endchar"}));
}

TEST(Type1Decoder, RecursionAndStackAreBounded) {
    fonttest::Type1Options options;
    // Subroutine 0 calls itself twice with no way out, so decoding only ends if recursion depth is
    // limited.
    options.subrs = {{0, CharString().n(0).op(10).n(0).op(10).op(11).bytes()}};
    CharString many;
    many.n(0).n(500).op(13);
    for (int i = 0; i < 1000; ++i)
        many.n(i);
    // The 1000 pushed numbers overflow the operand stack; the expected rlineto(46,47) shows that
    // only 0 to 47 are kept and rlineto takes the top two.
    many.op(5).n(0).op(10).op(14);
    options.glyphs = {{"loop", many.bytes()}};
    const auto holder = loaded(options);
    auto &decoder = *holder;
    const auto commands = commandsOf(decoder, "loop");
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[1], "rlineto(46,47)");  // only the first operands fit on the stack
}

// A lenIV of -1 means the charstrings are stored without their own encryption; the square still
// decodes to its seven commands.
TEST(Type1Decoder, ClearCharStringsWithLenIVMinusOne) {
    fonttest::Type1Options options;
    options.lenIV = -1;
    options.writeLenIV = true;
    options.glyphs = {{"A", square(0, 10)}};
    const auto holder = loaded(options);
    auto &decoder = *holder;
    EXPECT_EQ(decoder.LenIV(), -1);
    EXPECT_EQ(commandsOf(decoder, "A").size(), 7u);
}

TEST(Type1Decoder, WrongLengthsAndHexEexecStillLoad) {
    fonttest::Type1Options options;
    options.glyphs = {{"A", square(0, 10)}, {"B", square(0, 20)}};
    const auto program = fonttest::BuildType1(options);
    std::string hex;
    for (const unsigned char c : program.encrypted) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
        // Breaks the hex every 64 digits: the first line ends at size 64 (64 % 65 == 64), the next
        // at 129.
        if (hex.size() % 65 == 64)
            hex += '\n';
    }
    // 512 zeros then cleartomark, the usual Type 1 trailer after the encrypted part.
    const std::string trailer = "\n" + std::string(512, '0') + "\ncleartomark\n";
    // exact is what LoadFontFile returns; every case must still load both glyphs and the same
    // FontBBox, whether the lengths are exact, wrong, zero or overflowing.
    const struct {
        std::string data;
        std::int64_t length1, length2, length3;
        bool exact;
    } cases[] = {
        {program.whole(), static_cast<std::int64_t>(program.clear.size()), static_cast<std::int64_t>(program.encrypted.size()), 0, true},
        {program.whole() + trailer, 10, 99999, 5, false},
        {program.whole() + trailer, 0, 0, 0, false},
        {program.clear + hex + trailer, static_cast<std::int64_t>(program.clear.size()), static_cast<std::int64_t>(hex.size()),
         static_cast<std::int64_t>(trailer.size()), true},
        // Lengths whose sum overflows: wrong, not undefined.
        {program.whole(), static_cast<std::int64_t>(program.clear.size()), INT64_MAX, INT64_MAX, false},
    };
    for (const auto &c : cases) {
        TPDFType1Decoder decoder;
        EXPECT_EQ(decoder.LoadFontFile(c.data, c.length1, c.length2, c.length3), c.exact);
        EXPECT_TRUE(decoder.LoadType1Program());
        decoder.LoadPrivatePart();
        EXPECT_EQ(decoder.CharStringNames().size(), 2u);
        EXPECT_EQ(decoder.FontBBox(), (std::array<double, 4>{-10, -20, 1000, 900}));
    }
}

// The CharStrings dictionary declares one entry while two are written, and only the declared count
// is read.
TEST(Type1Decoder, CharStringsCountLimitsTheGlyphs) {
    fonttest::Type1Options options;
    options.charStringsCount = 1;
    options.glyphs = {{"A", square(0, 10)}, {"B", square(0, 20)}};
    EXPECT_EQ(loaded(options)->CharStringNames().size(), 1u);
}

TEST(Type1Decoder, EncodingFromTheProgram) {
    fonttest::Type1Options standard;
    standard.glyphs = {{"A", square(0, 10)}};
    EXPECT_EQ(loaded(standard)->GetEncoding()[65], "A");
    fonttest::Type1Options custom = standard;
    // Codes 65 and 66 are set by dup entries and swapped against the standard encoding; code 67
    // gets no entry and stays .notdef.
    custom.encoding = "dup 65 /B put\ndup 66 /A put\n";
    const auto holder = loaded(custom);
    const auto &decoder = *holder;
    EXPECT_EQ(decoder.GetEncoding()[65], "B");
    EXPECT_EQ(decoder.GetEncoding()[66], "A");
    EXPECT_EQ(decoder.GetEncoding()[67], ".notdef");
}

// seac arguments: asb 30, adx 100, ady 200, base code 65 (A), accent code 194.
TEST(Type1Decoder, SeacPlacesTheAccentByItsOffset) {
    fonttest::Type1Options options;
    options.glyphs = {
        {"A", square(20, 100)},
        {"acute", square(30, 10)},
        {"Aacute", CharString().n(20).n(600).op(13).n(30).n(100).n(200).n(65).n(194).esc(6).bytes()},
    };
    const auto holder = loaded(options);
    auto &decoder = *holder;
    fonttest::OutlineCanvas canvas;
    EXPECT_TRUE(decoder.DrawGlyph(&canvas, TPDFMatrix{}, "Aacute", 0, 0));
    ASSERT_EQ(canvas.outline.size(), 2u);
    EXPECT_EQ(canvas.outline[0].start[0], 20);
    // The accent's origin lies at adx - asb from the base's; its own side bearing follows.
    EXPECT_EQ(canvas.outline[1].start[0], 100 - 30 + 30);
    EXPECT_EQ(canvas.outline[1].start[1], 200);
}

TEST(Type1Decoder, DrawingCachesShapesAndResults) {
    fonttest::Type1Options options;
    options.glyphs = {{"A", square(20, 100)}};
    const auto holder = loaded(options);
    auto &decoder = *holder;
    // A first call without a canvas still builds the glyph.
    EXPECT_TRUE(decoder.DrawGlyph(nullptr, TPDFMatrix{}, "A", 0, 0));
    fonttest::OutlineCanvas first, second;
    EXPECT_TRUE(decoder.DrawGlyph(&first, TPDFMatrix{2, 0, 0, 2, 5, 5}, "A", 10, 0));
    ASSERT_EQ(first.outline.size(), 1u);
    // The start x is 20 (side bearing) + 10 (x offset) = 30, scaled by 2 and shifted by 5, giving
    // 65.
    EXPECT_EQ(first.outline[0].start[0], (20 + 10) * 2 + 5);
    // A glyph without a charstring stays false, also from the cache.
    EXPECT_FALSE(decoder.DrawGlyph(&second, TPDFMatrix{}, "missing", 0, 0));
    EXPECT_FALSE(decoder.DrawGlyph(&second, TPDFMatrix{}, "missing", 0, 0));
    EXPECT_TRUE(second.outline.empty());
}

}  // namespace
}  // namespace pdf
