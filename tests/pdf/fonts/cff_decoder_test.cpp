/*
 * Tests a CFF charstring decoder on fonts assembled by fonttest::BuildCFF from charstrings built
 * with fonttest::CharString. Each test loads a font with LoadCFF and then either reads the decoded
 * command list through PrepareGlyph and Commands, or draws a glyph onto an OutlineCanvas with
 * DrawGlyph. Glyphs are keyed by string ID, 34 being A, so the command list of A is checked in
 * most tests. The cases cover glyph naming through charsets and CIDs, hint masks, subroutine bias,
 * width operands, curve and flex forms, accented composites, and limits on recursion and work.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "pdf/fonts/font_program_builder.h"
#include "pdf/fonts/outline_compare.h"
#include "pdf/fonts/cff_decoder.h"

namespace pdf {
namespace {

using fonttest::CharString;

// Returns a new CharString built with the argument 2; each test chains numbers and operators onto
// it.
CharString t2() { return CharString(2); }

// Operator 21 is rmoveto, 6 hlineto (alternating horizontal and vertical lines) and 14 endchar, so
// the glyph is a move to 0,0 and three lines of the given size.
std::string box(int size) { return t2().n(0).n(0).op(21).n(size).n(size).n(-size).op(6).op(14).bytes(); }

// Command text starts with hsbw, then the rmoveto, so index 2 is the first line.
std::vector<std::string> commandsOf(TPDFCFFDecoder &decoder, const std::string &name) {
    EXPECT_TRUE(decoder.PrepareGlyph(name)) << name;
    return decoder.Commands().ToText();
}

TEST(CFFDecoder, NamesGlyphsThroughEveryCharsetFormat) {
    for (const int format : {0, 1, 2}) {
        fonttest::CFFOptions options;
        options.charsetFormat = format;
        options.strings = {"custom"};
        // IDs 0 and 34 are the standard strings .notdef and A; 391 is the first custom string,
        // here custom.
        options.glyphs = {{0, box(5)}, {34, box(10)}, {391, box(20)}};
        TPDFCFFDecoder decoder;
        ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options))) << format;
        EXPECT_EQ(decoder.CharStringNames(), (std::vector<std::string>{".notdef", "A", "custom"})) << format;
        EXPECT_EQ(commandsOf(decoder, "custom")[2], "rlineto(20,0)") << format;
    }
}

TEST(CFFDecoder, CIDKeyedFontsNameGlyphsByCID) {
    fonttest::CFFOptions options;
    options.cid = true;
    options.charsetFormat = 2;
    // The matrix scale is half the common 0.001, so outline coordinates come out at half size.
    options.fontMatrixScale = 0.0005;
    options.glyphs = {{0, box(5)}, {37, box(10)}, {1200, box(20)}};
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
    EXPECT_TRUE(decoder.IsCIDFont());
    EXPECT_EQ(decoder.CharStringNames(), (std::vector<std::string>{"CID:0", "CID:37", "CID:1200"}));
    fonttest::OutlineCanvas canvas;
    EXPECT_TRUE(decoder.DrawGlyph(&canvas, TPDFMatrix{}, "CID:37", 0, 0));
    ASSERT_EQ(canvas.outline.size(), 1u);
    EXPECT_EQ(canvas.outline[0].segments[0].pts[0][0], 5);  // half of 10
}

TEST(CFFDecoder, OpenTypeWrapperIsUnwrapped) {
    fonttest::CFFOptions options;
    options.glyphs = {{0, box(5)}, {34, box(10)}};
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::WrapOpenType(fonttest::BuildCFF(options))));
    EXPECT_EQ(decoder.CharStringNames().size(), 2u);
}

TEST(CFFDecoder, HintMaskInsideASubroutineCountsTheGlyphsStems) {
    fonttest::CFFOptions options;
    // Subroutine 0 (index -107): a hintmask for three stems, then a line.
    options.localSubrs = {t2().op(19).raw("\xA0").n(7).n(8).op(5).op(11).bytes()};
    options.glyphs = {{0, box(5)},
                      {34, t2().n(100).n(0).n(10).n(50).n(10).n(100).n(10).op(1).n(0).n(0).op(21).n(-107).op(10).op(14).bytes()}};
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
    EXPECT_EQ(commandsOf(decoder, "A"), (std::vector<std::string>{"hsbw(0,0)", "hstem(0,10,50,10,100,10)", "rmoveto(0,0)",
                                                                  "hintmask(1,0,1)", "rlineto(7,8)", "endchar"}));
}

TEST(CFFDecoder, SubroutineBiasFollowsTheCount) {
    for (const int count : {100, 2000}) {
        fonttest::CFFOptions options;
        options.localSubrs.assign(static_cast<std::size_t>(count), t2().op(11).bytes());
        options.localSubrs[0] = t2().n(3).n(4).op(5).op(11).bytes();
        // The Type 2 bias is 107 below 1240 subroutines and 1131 below 33900, so both indexes
        // reach subroutine 0.
        const int index = count < 1240 ? -107 : -1131;
        options.glyphs = {{0, box(5)}, {34, t2().n(0).n(0).op(21).n(index).op(10).op(14).bytes()}};
        TPDFCFFDecoder decoder;
        ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
        EXPECT_EQ(commandsOf(decoder, "A")[2], "rlineto(3,4)") << count;
    }
}

TEST(CFFDecoder, WidthIsTakenFromTheFirstOperator) {
    const struct {
        std::string charString;
        std::string move;
    } cases[] = {
        {t2().n(500).n(10).n(20).op(21).op(14).bytes(), "rmoveto(10,20)"},
        {t2().n(500).n(10).op(22).op(14).bytes(), "rmoveto(10,0)"},
        {t2().n(500).n(20).op(4).op(14).bytes(), "rmoveto(0,20)"},
        {t2().n(10).n(20).op(21).op(14).bytes(), "rmoveto(10,20)"},
    };
    for (const auto &c : cases) {
        fonttest::CFFOptions options;
        options.glyphs = {{0, box(5)}, {34, c.charString}};
        TPDFCFFDecoder decoder;
        ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
        EXPECT_EQ(commandsOf(decoder, "A")[1], c.move);
    }
}

TEST(CFFDecoder, FlexFormsAndCurveForms) {
    fonttest::CFFOptions options;
    options.glyphs = {
        {0, box(5)},
        {34, t2().n(0).n(0).op(21).n(10).n(20).n(5).n(30).n(40).n(50).n(60).esc(34).op(14).bytes()},
        {35, t2().n(0).n(0).op(21).n(1).n(2).n(3).n(4).n(5).op(30).op(14).bytes()},
        {36, t2().n(0).n(0).op(21).n(1).n(2).n(3).n(4).n(5).n(6).n(7).n(8).op(31).op(14).bytes()},
    };
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
    EXPECT_EQ(commandsOf(decoder, "A")[2], "t2flex(10,0,20,5,30,0,40,0,50,-5,60,0,50)");
    // Operator 30 is vhcurveto and 31 hvcurveto; eight operands to 31 give two curves, shown as
    // commands 3 and 4.
    EXPECT_EQ(commandsOf(decoder, "B")[2], "rrcurveto(0,1,2,3,4,5) vh1");
    EXPECT_EQ(commandsOf(decoder, "C")[2], "rrcurveto(1,0,2,3,0,4) hv4");
    EXPECT_EQ(commandsOf(decoder, "C")[3], "rrcurveto(0,5,6,7,8,0) hv5");
    // hflex ends level with its start.
    fonttest::OutlineCanvas canvas;
    decoder.DrawGlyph(&canvas, TPDFMatrix{}, "A", 0, 0);
    ASSERT_EQ(canvas.outline.size(), 1u);
    ASSERT_EQ(canvas.outline[0].segments.size(), 2u);
    EXPECT_EQ(canvas.outline[0].segments[1].pts[2][1], 0);
}

TEST(CFFDecoder, EndCharWithFourOperandsDrawsBaseAndAccent) {
    fonttest::CFFOptions options;
    // The four endchar operands are the accent's offset 300, 400 and the standard codes of the
    // base (65, A) and the accent.
    options.glyphs = {{0, box(5)}, {34, box(100)}, {125, box(10)}, {391, t2().n(300).n(400).n(65).n(194).op(14).bytes()}};
    options.strings = {"Aacute"};
    // Code 194 of StandardEncoding is "acute" (string id 125).
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
    fonttest::OutlineCanvas canvas;
    EXPECT_TRUE(decoder.DrawGlyph(&canvas, TPDFMatrix{}, "Aacute", 0, 0));
    ASSERT_EQ(canvas.outline.size(), 2u);
    // The second contour is the accent, starting at its offset.
    EXPECT_EQ(canvas.outline[1].start[0], 300);
    EXPECT_EQ(canvas.outline[1].start[1], 400);
}

TEST(CFFDecoder, RecursionIsBounded) {
    fonttest::CFFOptions options;
    // Local subroutine 0 calls itself twice and global subroutine 0 (bias 107 with one entry)
    // calls itself, so without a depth limit decoding would never end.
    options.localSubrs = {t2().n(-107).op(10).n(-107).op(10).op(11).bytes()};
    options.globalSubrs = {t2().n(-107).op(29).op(11).bytes()};
    options.glyphs = {{0, box(5)}, {34, t2().n(0).n(0).op(21).n(-107).op(10).n(-107).op(29).op(14).bytes()}};
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
    EXPECT_EQ(commandsOf(decoder, "A").back(), "endchar");
}

TEST(CFFDecoder, HintMaskShowsAtMost96Stems) {
    // Subroutine 0 declares 24 stems; called five times that is 120, past the format's 96. The mask
    // still takes (120 + 7) / 8 bytes, so the line after it reads right.
    CharString stems = t2();
    // 48 operands give 24 stem pairs to the hstem at the end of the subroutine.
    for (int i = 0; i < 48; ++i)
        stems.n(i % 2 ? 5 : 10);
    fonttest::CFFOptions options;
    options.localSubrs = {stems.op(1).op(11).bytes()};
    CharString glyph = t2();
    for (int i = 0; i < 5; ++i)
        glyph.n(-107).op(10);
    // Fifteen mask bytes follow the hintmask, (120 + 7) / 8, then the rlineto 7 8 that must still
    // be read as a command.
    glyph.op(19).raw(std::string(15, '\xFF')).n(7).n(8).op(5).op(14);
    options.glyphs = {{0, box(5)}, {34, glyph.bytes()}};
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
    ASSERT_TRUE(decoder.PrepareGlyph("A"));
    const TGlyphCommandList &commands = decoder.Commands();
    const auto text = commands.ToText();
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text[text.size() - 2], "rlineto(7,8)");
    const std::string &mask = text[text.size() - 3];
    ASSERT_EQ(mask.rfind("hintmask(", 0), 0u) << mask;
    // 95 commas means 96 mask bits are shown.
    EXPECT_EQ(std::count(mask.begin(), mask.end(), ','), 95) << mask;
}

TEST(CFFDecoder, WorkPerGlyphFollowsItsCharStringSize) {
    // Each subroutine calls the next four times, nine deep: 4^9 lines from a glyph of a few bytes,
    // which only the operator budget would stop at 200000.
    fonttest::CFFOptions options;
    for (int level = 0; level < 9; ++level) {
        CharString calls = t2();
        for (int i = 0; i < 4; ++i)
            calls.n(level + 1 - 107).op(10);
        options.localSubrs.push_back(calls.op(11).bytes());
    }
    options.localSubrs.push_back(t2().n(1).n(1).op(5).op(11).bytes());
    const std::string glyph = t2().n(0).n(0).op(21).n(-107).op(10).op(14).bytes();
    options.glyphs = {{0, box(5)}, {34, glyph}};
    TPDFCFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadCFF(fonttest::BuildCFF(options)));
    ASSERT_TRUE(decoder.PrepareGlyph("A"));
    const std::size_t lines = decoder.Commands().ToText().size();
    EXPECT_GT(lines, 1000u);
    // The line count must stay within the budget GlyphOperatorBudget derives from the glyph's few
    // bytes, while still exceeding 1000.
    EXPECT_LE(lines, static_cast<std::size_t>(TPDFCFFDecoder::GlyphOperatorBudget(glyph.size())));
}

}  // namespace
}  // namespace pdf
