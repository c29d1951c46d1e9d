/*
 * Tests for the content-stream tokenizer and interpreter. Each test builds an InterpreterFixture,
 * adds indirect objects and streams, runs a content string against a resource dictionary, and
 * compares what reached the canvas or a chosen output as a "; "-joined call string, often filtered
 * to a few call names. The device matrix flips y against the 792-point page height, so a user y
 * becomes 792 minus y at 72 DPI. The tests also cover error and warning text, nesting and state
 * caps, the shared work and time budgets, colour spaces and their caches, images, and the EPS,
 * image-list, funnel, recording and null outputs.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "pdf/render/interpret/content_interpreter.h"
#include "pdf/render/interpret/content_tokenizer.h"
#include "pdf/render/outputs/eps_emitter.h"
#include "pdf/render/outputs/eps_output.h"
#include "pdf/render/outputs/funnel_output.h"
#include "pdf/render/interpreter_fixture.h"
#include "pdf/render/recording_output.h"
#include "pdf/render/outputs/canvas_output.h"
#include "platform/clock.h"

namespace {

using namespace pdf;
using pdftest::InterpreterFixture;
using pdftest::kPathCalls;
using pdftest::RecordingOutput;

// Calls NextContentToken with one shared position until it returns an empty view, so an empty
// token always means the end of the input.
std::vector<std::string> tokens(std::string_view text) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    for (std::string_view t = NextContentToken(text, pos); !t.empty(); t = NextContentToken(text, pos))
        out.emplace_back(t);
    return out;
}

// Each case lists the exact token strings. Strings keep balanced inner parentheses and escaped
// ones, delimiters split words without spaces, and an unterminated string or hex string runs to
// the end.
TEST(ContentTokenizer, SplitsAsContentStreamsAreWritten) {
    struct Case {
        const char *text;
        std::vector<std::string> expected;
    } cases[] = {
        {"1 0 0 1 100 100 cm", {"1", "0", "0", "1", "100", "100", "cm"}},
        {"(a\\)b) Tj", {"(a\\)b)", "Tj"}},
        {"(a(b)c)'", {"(a(b)c)", "'"}},
        {"/F1/F2 12 Tf", {"/F1", "/F2", "12", "Tf"}},
        {"[(a)-250(b)]TJ", {"[", "(a)", "-250", "(b)", "]", "TJ"}},
        {"<414243>Tj", {"<414243>", "Tj"}},
        // A dictionary is no token of its own: it ends at its first ">".
        {"/P <</MCID 0>> BDC", {"/P", "<</MCID 0>", ">", "BDC"}},
        // Comments run to the line end, also right behind a word.
        {"% 0 0 612 792 re f\n1 w", {"1", "w"}},
        {"S% note\rq", {"S", "q"}},
        {"(100% sure) Tj", {"(100% sure)", "Tj"}},
        {"(open", {"(open"}},
        {"<41", {"<41"}},
    };
    // The streamed text names the failing case in the gtest message.
    for (const Case &c : cases)
        EXPECT_EQ(tokens(c.text), c.expected) << c.text;
    // The string is built with an explicit length of 7 so that the leading NUL byte is kept. NUL,
    // tab, LF, FF, CR and space must all be skipped as whitespace.
    EXPECT_EQ(tokens(std::string("\x00\t\n\f\r q", 7)), std::vector<std::string>{"q"});
}

// One row of the parameterized table: a content string and the canvas calls it must produce,
// restricted to kPathCalls.
struct PathCase {
    const char *content;
    const char *calls;
};

class PathOperators : public ::testing::TestWithParam<PathCase> {};

// Besides the calls, every row must finish without an error text, including the rows with unknown
// operators or too few operands.
TEST_P(PathOperators, ReachTheCanvasExactly) {
    InterpreterFixture f;
    EXPECT_EQ(f.Run(GetParam().content, "", kPathCalls), GetParam().calls) << GetParam().content;
    EXPECT_EQ(f.interpreter.ErrorText(), "");
}

// Worked example for the first row: "1 0 0 1 100 100 cm" shifts by 100,100, and the point 0,0 goes
// to 100,100, then to 100, 792-100=692 on the device. In "5 l" the single operand is taken as y
// (792-5=787) and x reads as 0. No BeginPath is expected there because no m came first. "v"
// repeats the current point as the first control point, and "y" repeats the end as the second.
INSTANTIATE_TEST_SUITE_P(
    Table, PathOperators,
    ::testing::Values(
        PathCase{"1 0 0 1 100 100 cm 0 0 m 10 0 l S", "BeginPath; MoveTo 100 692; LineTo 110 692; StrokePath"},
        PathCase{"10 20 30 40 re f", "BeginPath; MoveTo 10 772; LineTo 40 772; LineTo 40 732; LineTo 10 732; "
                                     "ClosePath; FillPath"},
        PathCase{"0 0 m 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y h b*",
                 "BeginPath; MoveTo 0 792; CurveTo 1 790 3 788 5 786; CurveTo 5 786 7 784 9 782; "
                 "CurveTo 11 780 13 778 13 778; ClosePath; ClosePath; FillStrokePath"},
        // One path for two subpaths: BeginPath only on the first m.
        PathCase{"0 0 m 1 0 l 5 5 m 6 5 l s", "BeginPath; MoveTo 0 792; LineTo 1 792; MoveTo 5 787; LineTo 6 787; "
                                              "ClosePath; StrokePath"},
        PathCase{"0 0 m 1 1 l n 2 2 m B", "BeginPath; MoveTo 0 792; LineTo 1 791; FlushPath; BeginPath; "
                                          "MoveTo 2 790; FillStrokePath"},
        PathCase{"0 0 10 10 re W n", "BeginPath; MoveTo 0 792; LineTo 10 792; LineTo 10 782; LineTo 0 782; "
                                     "ClosePath; Clip 1; FlushPath"},
        PathCase{"0 0 10 10 re W* f*", "BeginPath; MoveTo 0 792; LineTo 10 792; LineTo 10 782; LineTo 0 782; "
                                       "ClosePath; Clip 2; FillPath"},
        // Signed operands, the plus sign included.
        PathCase{"-5 +0 m +2.5 -.5 l +.5 +7 l S", "BeginPath; MoveTo -5 792; LineTo 2.5 792.5; LineTo 0.5 785; StrokePath"},
        // Missing operands read as 0; unknown operators and their operands stay inert.
        PathCase{"5 l", "LineTo 0 787"},
        PathCase{"/Tag BMC 3 4 m EMC ri i", "BeginPath; MoveTo 3 788"},
        // Q without q restores no canvas state; q Q pairs do.
        PathCase{"Q 0 0 m", "BeginPath; MoveTo 0 792"},
        PathCase{"q 2 0 0 2 0 0 cm Q 1 1 m", "SaveState 1; RestoreState 1; BeginPath; MoveTo 1 791"},
        PathCase{"q q Q Q Q", "SaveState 1; SaveState 2; RestoreState 2; RestoreState 1"},
        // A pattern colour paints nothing, but ends the path.
        PathCase{"/Pattern cs /P0 scn 0 0 5 5 re f", "BeginPath; MoveTo 0 792; LineTo 5 792; LineTo 5 787; "
                                                     "LineTo 0 787; ClosePath; FlushPath"},
        PathCase{"/Pattern CS /P0 SCN 0 0 m 1 1 l B", "BeginPath; MoveTo 0 792; LineTo 1 791; FillPath"}));

// Eighteen cm scalings of 1e18 multiply to 10^324, beyond the largest double (about 1.8e308), so
// every point turns infinite or NaN. The path still opens and fills, but no coordinate call may
// reach the canvas.
TEST(ContentInterpreter, PointsThatOverflowNeverReachTheCanvas) {
    std::string content;
    for (int i = 0; i < 18; ++i)
        content += "1000000000000000000 0 0 1000000000000000000 0 0 cm ";
    InterpreterFixture f;
    EXPECT_EQ(f.Run(content + "1 1 m 0 0 l 1 1 2 2 3 3 c 0 0 5 5 re f", "", kPathCalls), "BeginPath; FillPath");
}

// Each case names the call prefixes it compares, so only the stroke-related calls are checked.
TEST(ContentInterpreter, StrokeStateFollowsTheMatrixAndTheDash) {
    const std::vector<std::string> all = {"SetStroke", "SetLine", "SetDash"};
    const std::vector<std::string> pen = {"SetLineWidth", "SetDash"};
    const std::vector<std::string> width = {"SetLineWidth"};
    const std::vector<std::string> capJoin = {"SetLineJoin", "SetLineCap"};
    // prefixes is a reference to the local vectors above, which outlive the cases array.
    struct Case {
        const char *content;
        double dpi;
        const std::vector<std::string> &prefixes;
        const char *calls;
    } cases[] = {
        {"0 0 m 1 0 l S", 72, all,
         "SetStrokeAlpha 1; SetStrokeColor 000000; SetLineWidth 1; SetDash [ ] 0; SetLineJoin 0; SetLineCap 0"},
        // Width 0 is one output pixel at any resolution (the page scale is 2 at 144 DPI).
        {"0 w 0 0 m S", 144, width, "SetLineWidth 1"},
        {"2 0 0 2 0 0 cm 0 w 0 0 m S", 144, width, "SetLineWidth 2"},
        {"/G0 gs 0 0 m S", 144, width, "SetLineWidth 1"},
        {"3 w [3] 0 d 0 0 m S", 72, pen, "SetLineWidth 3; SetDash [ 1 1 ] 0"},
        {"[2 1 3] 1 d 0 0 m S", 72, pen, "SetLineWidth 1; SetDash [ 2 1 3 2 1 3 ] 1"},
        {"[0 0] 0 d 0 0 m S", 72, pen, "SetLineWidth 1; SetDash [ ] 0"},
        {"[3 -1] 0 d 0 0 m S", 72, pen, "SetLineWidth 1; SetDash [ ] 0"},
        {"1 0 0 3 0 0 cm 2 w 0 0 m S", 72, width, "SetLineWidth 6"},
        {"99999999999 J -99999999999 j 0 0 m S", 72, capJoin, "SetLineJoin -2147483648; SetLineCap 2147483647"},
        {"/G1 gs 0 0 m S", 72, all,
         "SetStrokeAlpha 0.5; SetStrokeColor 000000; SetLineWidth 4; SetDash [ ] 0; SetLineJoin 1; SetLineCap 2"},
        // An entry whose Type is not ExtGState is not applied.
        {"/G2 gs 0 0 m S", 72, width, "SetLineWidth 1"},
    };
    // G0 sets only the width. G1 is a typed ExtGState that sets width, cap, join and stroke alpha.
    // G2 carries a width but has the wrong Type.
    const std::string resources = "<< /ExtGState << /G0 << /LW 0 >> /G1 << /Type /ExtGState /LW 4 /LC 2 /LJ 1 "
                                  "/CA 0.5 >> /G2 << /Type /Font /LW 9 >> >> >>";
    for (const Case &c : cases) {
        InterpreterFixture f;
        f.context.DPI = c.dpi;
        // Scale dpi/72 with y flipped and shifted by the page height. At 144 DPI this is 2, -2 and
        // 1584, so a zero width still maps to one output pixel.
        f.interpreter.SetDeviceMatrix({c.dpi / 72, 0, 0, -c.dpi / 72, 0, 792 * c.dpi / 72});
        f.Run(c.content, resources);
        EXPECT_EQ(f.Calls(c.prefixes), c.calls) << c.content;
    }
}

// Colours are written blue first: "1 0 0 rg" (pure red) gives 0000FF, and CMYK 1 0 0 0 (cyan, RGB
// 0,255,255) gives FFFF00. Grey 0.5 is 127.5, rounded to 128 = 0x80, and CalGray 0.2 is 51 = 0x33.
TEST(ContentInterpreter, FillStateAndColours) {
    struct Case {
        const char *content;
        const char *calls;
    } cases[] = {
        {"0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor 000000"},
        {"0.5 g 0 0 m f*", "SetFillAlpha 1; SetFillMode 2; SetFillColor 808080"},
        // Grey channels are clamped before rounding.
        {"1.2 g 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor FFFFFF"},
        {"-3 g 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor 000000"},
        {"1 0 0 rg 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor 0000FF"},
        {"1 0 0 0 k 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor FFFF00"},
        {"/DeviceRGB cs 0 0 1 sc 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor FF0000"},
        // Unknown spaces are RGB; an ICC profile without Alternate goes by its channel count.
        {"/Nowhere cs 0 1 0 scn 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor 00FF00"},
        {"/ICC1 cs 0.5 scn 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor 808080"},
        {"/ICC4 cs 0 0 0 1 scn 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor 000000"},
        {"/Cal cs 0.2 scn 0 0 m f", "SetFillAlpha 1; SetFillMode 1; SetFillColor 333333"},
        {"/G1 gs 0 0 m f", "SetFillAlpha 0.25; SetFillMode 1; SetFillColor 000000"},
        {"0 0 1 RG 0 0 m B", "SetFillAlpha 1; SetFillMode 1; SetFillColor 000000"},
    };
    // One fixture serves every case, so each Run must start again from the default fill state.
    InterpreterFixture f;
    // ICC profile streams with no data, carrying only their channel count N of 1 and 4.
    f.AddStream(7, "<< /N 1 >>", "");
    f.AddStream(8, "<< /N 4 >>", "");
    const std::string resources = "<< /ColorSpace << /ICC1 [/ICCBased 7 0 R] /ICC4 [/ICCBased 8 0 R] "
                                  "/Cal [/CalGray << /WhitePoint [1 1 1] >>] >> "
                                  "/ExtGState << /G1 << /ca 0.25 >> >> >>";
    for (const Case &c : cases) {
        f.Run(c.content, resources);
        EXPECT_EQ(f.Calls({"SetFillAlpha", "SetFillMode", "SetFillColor"}), c.calls) << c.content;
    }
}

// The two streams must be joined with a line end. Without it, "Q" and "q" would run together into
// one unknown word. The expected string shows the second q as save 2 after the restore of save 1:
// saves are numbered in order, and a restore carries the number of the save it undoes.
TEST(ContentInterpreter, JoinsContentsStreamsWithALineEnd) {
    InterpreterFixture f;
    f.AddStream(1, "<< >>", "q 2 0 0 2 0 0 cm Q");
    f.AddStream(2, "<< >>", "q 3 3 m");
    TPDFDictionary *page = pdf_cast<TPDFDictionary>(f.Parse("<< /Contents [1 0 R 2 0 R] >>"));
    TPDFCanvasOutput output(f.canvas);
    f.interpreter.InterpretContent(output, page, nullptr);
    EXPECT_EQ(f.Calls(kPathCalls), "SaveState 1; RestoreState 1; SaveState 2; BeginPath; MoveTo 3 789");
}

// The page names object 1 as its parent, and 1 names 2, which holds the Resources. The width 5 can
// only come from two levels up.
TEST(ContentInterpreter, InheritsResourcesThroughTheParentChain) {
    InterpreterFixture f;
    f.Add(1, "<< /Parent 2 0 R >>");
    f.Add(2, "<< /Parent 1 0 R /Resources << /ExtGState << /G << /LW 5 >> >> >> >>");
    auto *page = pdf_cast<TPDFDictionary>(f.Parse("<< /Parent 1 0 R >>"));
    page->SetValue("Contents", f.structure.NewStream("/G gs 0 0 m S"));
    TPDFCanvasOutput output(f.canvas);
    f.interpreter.InterpretContent(output, page, nullptr);
    EXPECT_EQ(f.Calls({"SetLineWidth"}), "SetLineWidth 5");
    // A Parent chain that loops ends.
    auto *lost = pdf_cast<TPDFDictionary>(f.Parse("<< /Parent 1 0 R >>"));
    // Object 2 is replaced so that 1 and 2 name each other and neither has Resources. The lookup
    // must stop on the loop and return null.
    f.objects[2] = f.Parse("<< /Parent 1 0 R >>");
    EXPECT_EQ(f.interpreter.GetInheritedValue(lost, "Resources"), nullptr);
}

// The Type 4 function divides by zero when scn evaluates the Separation tint.
TEST(ContentInterpreter, ErrorTextNamesTheTokenPosition) {
    InterpreterFixture f;
    // A tint transform that divides by zero raises while the colour is set.
    f.AddStream(5, "<< /FunctionType 4 /Domain [0 1] /Range [0 1] >>", "{ 0 div }");
    // Token position example: "0 0 m 1 1 l S " is 14 characters, "/CS0 cs " ends at 22 and "0.5 "
    // at 26, so scn starts at 26. The expected position 30 is the start of the token after scn and
    // its space.
    const std::string content = "0 0 m 1 1 l S /CS0 cs 0.5 scn 5 5 m S";
    const std::string calls = f.Run(content, "<< /ColorSpace << /CS0 [/Separation /Spot /DeviceGray 5 0 R] >> >>",
                                    kPathCalls);
    EXPECT_EQ(f.interpreter.ErrorText(), "Rendering exception: Gleitkommadivision durch Null\r\nToken position " +
                                             std::to_string(content.find("scn") + 4));
    // What was drawn before stays; the rest is skipped.
    EXPECT_EQ(calls, "BeginPath; MoveTo 0 792; LineTo 1 791; StrokePath");
    // The next interpretation starts with an empty error text.
    f.Run("0 0 m");
    EXPECT_EQ(f.interpreter.ErrorText(), "");
}

// Logs the text operators it accepts as op(font name, truncated size, array operand count, last
// operand) and logs each font selection. Any other operator returns false and goes back to the
// interpreter.
class RecordingText : public TPDFTextOperators {
public:
    bool Execute(TPDFOperatorContext &in, std::string_view op) override {
        if (op != "Tj" && op != "BT" && op != "TJ")
            return false;
        log += std::string(op) + "(" + in.State().FontName + " " + std::to_string(int(in.State().FontSize)) + " " +
               std::to_string(in.ArrayCount()) + " " + std::string(in.Operands().Item(in.Operands().Count() - 1)) + ") ";
        return true;
    }
    void SelectFontOperand(TPDFOperatorContext &in) override { log += "select(" + in.State().FontName + ") "; }
    std::string log;
};

// The font comes from an ExtGState /Font array, so the name reads "5 0 R" and the size 9. BT has
// no operands, so its last operand is empty, and TJ reports the three items of its array. The
// final select() carries an empty font name, as the state outside the q has none.
TEST(ContentInterpreter, TextOperatorsPlugIn) {
    InterpreterFixture f;
    RecordingText text;
    f.context.TextOperators = &text;
    f.Run("q /G gs BT (a) Tj [(b) 250 (c)] TJ Q Tz", "<< /ExtGState << /G << /Font [5 0 R 9] >> >> >>");
    EXPECT_EQ(text.log, "BT(5 0 R 9 0 ) Tj(5 0 R 9 0 (a)) TJ(5 0 R 9 3 (c)) select() ");
    // Without the hook, text operators are inert operands.
    InterpreterFixture g;
    // Without a TextOperators hook, BT, Tf, Tj and ET must leave the path calls untouched.
    EXPECT_EQ(g.Run("BT /F1 12 Tf (a) Tj ET 0 0 m", "", kPathCalls), "BeginPath; MoveTo 0 792");
}

// Four kinds of Do: a form scaled by its Matrix, a form that draws itself with a BBox, two forms
// that draw each other, and a PostScript XObject.
TEST(ContentInterpreter, FormXObjectsNestAndRestore) {
    InterpreterFixture f;
    f.AddStream(3, "<< /Type /XObject /Subtype /Form /Matrix [2 0 0 2 0 0] >>", "0 0 m 10 0 l S");
    f.AddStream(4, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>", "0.5 g /Me Do 1 1 m f");
    f.AddStream(6, "<< /Subtype /Form /Resources << /XObject << /Back 7 0 R >> >> >>", "/Back Do 2 2 m");
    f.AddStream(7, "<< /Subtype /Form /Resources << /XObject << /Forth 6 0 R >> >> >>", "/Forth Do 3 3 m");
    // /Missing names no entry at all. The expected string still shows a save and restore pair for
    // it and for /PS.
    const std::string resources = "<< /XObject << /Twice 3 0 R /Me 4 0 R /Loop 6 0 R /PS 9 0 R >> >>";
    f.AddStream(9, "<< /Subtype /PS >>", "0 0 m");
    // The form's Matrix scales its drawing; after the Do the old scale holds.
    EXPECT_EQ(f.Run("/Twice Do 0 0 m 10 0 l S /PS Do /Missing Do", resources, kPathCalls),
              "SaveState 1; BeginPath; MoveTo 0 792; LineTo 20 792; StrokePath; RestoreState 1; "
              "BeginPath; MoveTo 0 792; LineTo 10 792; StrokePath; SaveState 2; RestoreState 2; SaveState 3; "
              "RestoreState 3");
    // A form that draws itself is drawn once; it clips to its box and inherits the state (grey).
    EXPECT_EQ(f.Run("/Me Do", resources, {"BeginPath", "MoveTo", "LineTo", "ClosePath", "Clip", "FillPath",
                                          "SaveState", "RestoreState", "SetFillColor"}),
              "SaveState 4; BeginPath; MoveTo 0 792; LineTo 10 792; LineTo 10 782; LineTo 0 782; ClosePath; "
              "Clip 1; SaveState 5; RestoreState 5; BeginPath; MoveTo 1 791; SetFillColor 808080; FillPath; "
              "RestoreState 4");
    // Two forms that draw each other end too.
    EXPECT_EQ(f.Run("/Loop Do", resources, {"MoveTo"}), "MoveTo 3 789; MoveTo 2 790");
    EXPECT_EQ(f.interpreter.ErrorText(), "");
}

// kMaxNesting+9 forms, each drawing the next before its own MoveTo.
TEST(ContentInterpreter, DeepNestingIsCapped) {
    InterpreterFixture f;
    // Forms from 100 on each draw the next: more levels than the cap (the page is one of them).
    for (int n = 100; n <= 100 + TPDFContentInterpreter::kMaxNesting + 8; ++n)
        f.AddStream(n, "<< /Subtype /Form /Resources << /XObject << /N " + std::to_string(n + 1) + " 0 R >> >> >>",
                    "/N Do 0 0 m");
    f.Run("/N Do", "<< /XObject << /N 100 0 R >> >>");
    // Each entry "MoveTo 0 792; " is 14 characters. The last one lacks its "; ", hence the minus
    // 2. So exactly kMaxNesting-1 forms draw, since the page takes one nesting level.
    EXPECT_EQ(f.Calls({"MoveTo"}).size(), std::string("MoveTo 0 792; ").size() * (TPDFContentInterpreter::kMaxNesting - 1) - 2);
}

// Forty levels, each a q, a clip, a Do and a Q. Neither the state cap nor the nesting cap may stop
// the innermost fill.
TEST(ContentInterpreter, AFillInsideDozensOfClippedFormsIsDrawn) {
    // As generators write clips: each in a form of its own, one inside the other, the fill in the
    // innermost.
    InterpreterFixture f;
    constexpr int kDepth = 40;
    for (int n = 100; n < 100 + kDepth; ++n)
        f.AddStream(n, "<< /Subtype /Form /Resources << /XObject << /N " + std::to_string(n + 1) + " 0 R >> >> >>",
                    "q 0 0 100 100 re W n /N Do Q");
    f.AddStream(100 + kDepth, "<< /Subtype /Form >>", "0 0 50 50 re f");
    f.Run("/N Do", "<< /XObject << /N 100 0 R >> >>", {"Clip", "FillPath"});
    EXPECT_NE(f.Calls({"FillPath"}), "");
    EXPECT_EQ(f.interpreter.ErrorText(), "");
}

// Twelve number tokens against a budget of ten must end the run with a rendering exception.
TEST(ContentInterpreter, WorkLimitEndsAnInterpretation) {
    InterpreterFixture f;
    f.context.Budget.MaxTokens = 10;
    f.Run("1 2 3 4 5 6 7 8 9 10 11 12");
    EXPECT_EQ(f.interpreter.ErrorText().rfind("Rendering exception: ", 0), 0u);
}

// kMaxStateDepth is the number of saves the canvas may see above the initial state.
TEST(ContentInterpreter, GraphicsStateNestingIsCappedWithAWarning) {
    InterpreterFixture f;
    const std::size_t cap = TPDFContentInterpreter::kMaxStateDepth;
    // Far more q than the cap (a few KB of content), each with its Q, then a line: the q past the
    // cap save nothing, their Q restore nothing, and the balanced ones still pair up.
    std::string content;
    for (std::size_t i = 0; i < cap * 4; ++i)
        content += "q ";
    content += "0 0 m 10 0 l S ";
    for (std::size_t i = 0; i < cap * 4; ++i)
        content += "Q ";
    f.Run(content, "", {"SaveState", "RestoreState", "StrokePath"});
    const std::string calls = f.Calls({"SaveState"});
    std::size_t saves = 0;
    // Counts occurrences of "SaveState" in the filtered calls by searching again one character
    // after each hit.
    for (std::size_t at = calls.find("SaveState"); at != std::string::npos; at = calls.find("SaveState", at + 1))
        ++saves;
    EXPECT_EQ(saves, cap) << "cap saved states above the initial one";
    EXPECT_NE(f.Calls({"StrokePath"}), "");
    EXPECT_NE(f.interpreter.WarningText().find("further q ignored"), std::string::npos);
    EXPECT_EQ(f.interpreter.ErrorText(), "");
    // Each warning once, however often the cap is hit.
    EXPECT_EQ(f.interpreter.WarningText().find('\n'), std::string::npos);
    // Below the cap nothing is left out.
    InterpreterFixture shallow;
    shallow.Run("q q q 0 0 m Q Q Q");
    EXPECT_EQ(shallow.interpreter.WarningText(), "");
}

// Twenty levels, each drawing the next three times, would reach 3^20 leaf forms. Only one budget
// shared across all streams keeps this bounded.
TEST(ContentInterpreter, OneWorkBudgetCoversEveryNestedForm) {
    // Each form draws the next three times over: 3^20 forms, from a content of a few hundred
    // bytes. The budget is one for the whole render, so it ends the fan-out however the work is
    // split into streams.
    InterpreterFixture f;
    for (int n = 100; n < 120; ++n)
        f.AddStream(n, "<< /Subtype /Form /Resources << /XObject << /N " + std::to_string(n + 1) + " 0 R >> >> >>",
                    "/N Do /N Do /N Do 0 0 m");
    f.AddStream(120, "<< /Subtype /Form >>", "0 0 m 1 1 l S");
    f.context.Budget.MaxTokens = 200'000;
    f.Run("/N Do", "<< /XObject << /N 100 0 R >> >>", {"MoveTo"});
    EXPECT_TRUE(f.interpreter.WorkExhausted());
    EXPECT_EQ(f.interpreter.ErrorText().rfind("Rendering exception: ", 0), 0u);
    // Every token and every form counted against the one budget: well under the 3^20 forms.
    EXPECT_LT(f.Calls({"MoveTo"}).size() / std::string("MoveTo 0 792; ").size(),
              static_cast<std::size_t>(f.context.Budget.MaxTokens / TPDFContentInterpreter::kFormWork + 1000));
}

// The zigzag has 250 groups of four edges, 1000 edges in all, from only 3 + 250*12 = 3003 tokens.
// Work is charged by what the edges and dashes cover on the device, not by token count.
TEST(ContentInterpreter, APathCostsByItsEdgesAndDashesOnTheDevice) {
    // Every edge of the zigzag crosses the whole page: a few thousand tokens, but the fill, the
    // clip and the stroke set up every row of every edge; tiny dashes are each outlined.
    std::string zigzag = "0 0 m ";
    for (int i = 0; i < 250; ++i)
        zigzag += "612 792 l 0 792 l 612 0 l 0 0 l ";
    std::string boxes;
    for (int i = 0; i < 300; ++i)
        boxes += std::to_string(i % 600) + " " + std::to_string(i % 780) + " 8 6 re ";
    // exhausted tells whether the 100,000-token budget must run out for that content.
    const struct {
        const char *what;
        std::string content;
        bool exhausted;
    } cases[] = {
        {"a zigzag filled", zigzag + "f*", true},
        {"a zigzag as the clip", zigzag + "W n", true},
        {"a zigzag stroked", zigzag + "S", true},
        {"tiny dashes over a long path", "[0.01 0.01] 0 d 0 0 m 612 792 l 0 792 l 612 0 l S", true},
        {"small boxes filled and stroked", boxes + "B", false},
        {"a dashed line", "[3 2] 0 d 0 0 m 612 792 l 0 792 l 612 0 l S", false},
        {"a zigzag of forty points", "0 0 m " + zigzag.substr(6, 32 * 10) + "f*", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        InterpreterFixture f;
        // The output size is set to the page so that device-sized costs apply to each case.
        f.context.OutputWidth = 612;
        f.context.OutputHeight = 792;
        f.context.Budget.MaxTokens = 100'000;
        f.Run(c.content);
        EXPECT_EQ(f.interpreter.WorkExhausted(), c.exhausted) << f.interpreter.ErrorText();
    }
}

// A ManualClock moves only through spend, so the time limit is reached exactly when the test says.
TEST(ContentInterpreter, TheRenderEndsWhenItsTimeIsUp) {
    platform::ManualClock clock;
    InterpreterFixture f;
    f.context.Budget.SetTime(std::make_shared<TPDFRenderTime>(std::chrono::seconds(1), std::chrono::seconds(0), clock));
    f.Run("0 0 m 1 1 l S");
    EXPECT_FALSE(f.interpreter.WorkExhausted()) << "before the limit the content runs";
    // After a full second, a 30,000-token content must end on the time limit, not the token
    // budget.
    clock.spend(std::chrono::seconds(1));
    std::string content;
    for (int i = 0; i < 10000; ++i)
        content += "0 0 m ";
    f.Run(content);
    EXPECT_TRUE(f.interpreter.WorkExhausted());
    EXPECT_TRUE(f.interpreter.TimeLimitReached());
    EXPECT_EQ(f.interpreter.ErrorText().rfind("Rendering exception: ", 0), 0u);
}

// The hook runs a Type 3 style glyph procedure through InterpretGlyph with a 10x glyph matrix at
// 100,100.
TEST(ContentInterpreter, GlyphProceduresRunNested) {
    InterpreterFixture f;
    struct Glyph : TPDFTextOperators {
        TPDFGenericCanvas *canvas = nullptr;
        bool Execute(TPDFOperatorContext &in, std::string_view op) override {
            if (op != "Tj")
                return false;
            TPDFMatrix m{10, 0, 0, 10, 100, 100};
            MatrixMultiply(m, m, in.DeviceMatrix());
            TPDFCanvasOutput output(*canvas);
            // After d1, the glyph's own rg and RG must not change the colour. Point 0,1 becomes
            // 100,110 in user space and 100, 792-110=682 on the device.
            in.InterpretGlyph(output, "750 0 0 0 750 750 d1 1 0 0 rg 0 0 1 RG 0 0 m 1 0 l 0 1 l h f", nullptr, m);
            return true;
        }
        void SelectFontOperand(TPDFOperatorContext &) override {}
    } glyph;
    glyph.canvas = &f.canvas;
    f.context.TextOperators = &glyph;
    // After d1 the glyph keeps the text's colour (green); the matrix comes back afterwards.
    EXPECT_EQ(f.Run("0 1 0 rg (a) Tj 0 0 m", "", {"MoveTo", "LineTo", "SetFillColor"}),
              "MoveTo 100 692; LineTo 110 692; LineTo 100 682; SetFillColor 00FF00; MoveTo 0 792");
}

// Four Separation spaces. CS0 is a CMYK Orange through a Type 2 function, CS1 an inverted grey,
// CS2 a grey whose C1 of 2 goes out of range, and CS3 has a Lab alternate.
TEST(ContentInterpreter, SeparationColours) {
    InterpreterFixture f;
    f.Add(5, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>");
    f.Add(6, "[/Separation /Orange /DeviceCMYK 5 0 R]");
    f.Add(7, "[/Separation /Grey /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] >>]");
    f.Add(8, "[/Separation /Other /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [2] >>]");
    f.Add(9, "[/Separation /None /Lab 5 0 R]");
    const std::string resources = "<< /ColorSpace << /CS0 6 0 R /CS1 7 0 R /CS2 8 0 R /CS3 9 0 R >> >>";
    // Tint 1 on CS0 gives CMYK 0 1 1 0, which is red (0000FF). Tint 0.5 gives 0 0.5 0.5 0, which
    // is RGB 255,128,128 (8080FF). On CS1, tint 0.25 gives grey 0.75, which is 191 = BF. CS2 is
    // clamped to white.
    f.Run("/CS0 cs 1 scn 0 0 m f 1 scn f 0.5 scn f /CS1 CS 0.25 SCN S /CS2 cs 1 sc f /CS3 cs 1 sc f", resources);
    EXPECT_EQ(f.Calls({"SetFillColor", "SetStrokeColor"}),
              "SetFillColor 0000FF; SetFillColor 0000FF; SetFillColor 8080FF; SetStrokeColor BFBFBF; "
              "SetFillColor FFFFFF; SetFillColor 000000");
    ASSERT_EQ(f.context.Caches.Separations.size(), 4u);
    // The same tint twice is evaluated once.
    EXPECT_EQ(f.context.Caches.Separations[0]->Evaluations(), 2);
    EXPECT_EQ(f.context.Caches.Separations[0]->Colorant(), "Orange");
    platform::TColor color = 0;
    std::string ps;
    // Evaluate also gives the PostScript for the separation, naming the colorant with its CMYK
    // alternate.
    f.context.Caches.Separations[0]->Evaluate(0.3, color, ps);
    EXPECT_EQ(ps, "0 1 1 0 (Orange) findcmykcustomcolor 0.3 setcustomcolor");
    f.context.Caches.Separations[3]->Evaluate(0.3, color, ps);
    EXPECT_EQ(ps, "0.5 setgray");
    EXPECT_EQ(color, 0);
}

// Three DeviceN spaces: two colorants with a two-input Type 4 function, three colorants with a
// one-input function, and one colorant followed by an extra attributes dictionary.
TEST(ContentInterpreter, DeviceNColoursTakeOneTintPerColorant) {
    InterpreterFixture f;
    // The function pushes two zeros after the inputs, so tints 1 and 0.5 become CMYK 1 0.5 0 0.
    // That is RGB 0,128,255, written as FF8000.
    f.AddStream(7, "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] >>", "{ 0 0 }");
    f.Add(6, "[/DeviceN [/Cyan /Spot] /DeviceCMYK 7 0 R]");
    // A tint transform with another number of inputs than colorants gives the default.
    f.Add(8, "[/DeviceN [/A /B /C] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C1 [1 0 0] /N 1 >>]");
    f.Add(9, "[/DeviceN [/Spot] /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 1] /N 1 >> << >>]");
    // Cyan 1 and spot 0.5 as C, M, 0, 0: cyan with half magenta.
    f.Run("/N2 cs 1 0.5 scn 0 0 m f /N3 cs 1 1 1 scn f /N1 cs 0.5 scn f",
          "<< /ColorSpace << /N2 6 0 R /N3 8 0 R /N1 9 0 R >> >>");
    // The one-colorant space interpolates C0 [1 1 1] to C1 [0 0 1] at 0.5 into 0.5 0.5 1, which is
    // FF8080.
    EXPECT_EQ(f.Calls({"SetFillColor"}), "SetFillColor FF8000; SetFillColor 000000; SetFillColor FF8080");
    EXPECT_EQ(f.context.Caches.Separations[0]->Components(), 2);
}

// The page and the form both name CS0, with red and blue behind the name. The form's blue (FF0000)
// must not be served from the page's cached red.
TEST(ContentInterpreter, SeparationsOfOneNameInTwoResourceDictionariesStayApart) {
    InterpreterFixture f;
    f.Add(6, "[/Separation /Red /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 0 0] >>]");
    f.Add(7, "[/Separation /Blue /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0 0 1] >>]");
    f.AddStream(3, "<< /Subtype /Form /Resources << /ColorSpace << /CS0 7 0 R >> >> >>", "/CS0 cs 1 scn 0 0 m f");
    f.Run("/CS0 cs 1 scn 0 0 m f /F Do", "<< /ColorSpace << /CS0 6 0 R >> /XObject << /F 3 0 R >> >>");
    EXPECT_EQ(f.Calls({"SetFillColor"}), "SetFillColor 0000FF; SetFillColor FF0000");
}

// A 2x1 grey image drawn under two matrices must be decoded once.
TEST(ContentInterpreter, ImagesDrawThroughTheDecoderAndAreCached) {
    InterpreterFixture f;
    f.AddStream(10, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                std::string("\x00\xff", 2));
    const std::string resources = "<< /XObject << /Im 10 0 R >> >>";
    // DrawImage gives three corners: image 0,1, then 1,1, then 0,0. Under "20 0 0 10 5 5 cm" these
    // are 5,15, 25,15 and 5,5, which are 5 777, 25 777 and 5 787 on the device.
    EXPECT_EQ(f.Run("q 20 0 0 10 5 5 cm /Im Do Q q 0 10 -20 0 50 50 cm /Im Do Q", resources, {"DrawImage"}),
              "DrawImage 2x1 5 777 25 777 5 787; DrawImage 2x1 30 742 30 732 50 742");
    EXPECT_EQ(f.context.Caches.Images.Count(), 1u);
}

// The first inline image is complete and drawn. The second stops after ID at the end of the
// content and must draw nothing.
TEST(ContentInterpreter, InlineImages) {
    InterpreterFixture f;
    const std::string content = std::string("q 4 0 0 2 0 0 cm BI /W 2 /H 1 /CS /G /BPC 8 ID ") +
                                std::string("\x10\x20", 2) + " EI Q 1 1 m BI /W 1 ID";
    // Under "4 0 0 2 0 0 cm" the corners 0,1, 1,1 and 0,0 become 0,2, 4,2 and 0,0, which are 0
    // 790, 4 790 and 0 792.
    EXPECT_EQ(f.Run(content, "", {"DrawImage", "MoveTo"}), "DrawImage 2x1 0 790 4 790 0 792; MoveTo 1 791");
}

}  // namespace

namespace {

// Logs the emitter calls as short words.
class RecordingEPS : public TPDFEPSEmitter {
public:
    std::string log;
    void EmitSave() override { add("save"); }
    void EmitRestore() override { add("restore"); }
    // Only the a and e entries are logged, enough to tell the scale and the x shift apart.
    void EmitConcat(const TPDFMatrix &m) override { add("concat " + num(m.a) + " " + num(m.e)); }
    void EmitLineWidth(double w) override { add("width " + num(w)); }
    void EmitLineCap(int c) override { add("cap " + num(c)); }
    void EmitLineJoin(int j) override { add("join " + num(j)); }
    void EmitNewPath() override { add("newpath"); }
    void EmitMoveTo(double x, double y) override { add("moveto " + num(x) + " " + num(y)); }
    void EmitLineTo(double x, double y) override { add("lineto " + num(x) + " " + num(y)); }
    // Only the end point of a curve is logged. The control points are ignored.
    void EmitCurveTo(double, double, double, double, double x3, double y3) override {
        add("curveto " + num(x3) + " " + num(y3));
    }
    void EmitCurveFromCurrent(double, double, double x3, double y3) override { add("v " + num(x3) + " " + num(y3)); }
    void EmitCurveToEnd(double, double, double x3, double y3) override { add("y " + num(x3) + " " + num(y3)); }
    void EmitClosePath() override { add("closepath"); }
    void EmitColor(std::string_view ps) override { add("color " + std::string(ps)); }
    void EmitFill(bool evenOdd) override { add(evenOdd ? "eofill" : "fill"); }
    void EmitStroke() override { add("stroke"); }
    void EmitClip(bool evenOdd) override { add(evenOdd ? "eoclip" : "clip"); }
    void EmitImage(const TPDFBitmap &picture, const std::string &name) override {
        add("image " + std::to_string(picture.Width()) + " " + name);
    }

private:
    // std::to_string gives six decimals. Trailing zeros and then a bare point are removed, so
    // 2.000000 becomes "2" and 0.500000 becomes "0.5".
    static std::string num(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.')
            s.pop_back();
        return s;
    }
    // Joins entries with "; ", with no separator before the first.
    void add(const std::string &s) { log += (log.empty() ? "" : "; ") + s; }
};

}  // namespace

// With an output set, operators go to the EPS emitter in user space. cm appears as concat 2 5, and
// width, cap and join appear as given.
TEST(ContentInterpreter, EPSTargetWritesTheOperatorsInUserSpace) {
    InterpreterFixture f;
    RecordingEPS eps;
    TPDFEPSOutput output(eps);
    f.output = &output;
    f.AddStream(10, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                std::string("\x00\xff", 2));
    // B* fills inside a saved state, so that the path is still there for the stroke.
    f.Run("q 2 0 0 2 5 6 cm 3 w 1 J 2 j 0.5 g 1 0 0 1 K 0 0 m 1 1 l 2 2 3 3 4 4 c 5 5 6 6 v 7 7 8 8 y h B* "
          "1 2 3 4 re W n /Im Do Q",
          "<< /XObject << /Im 10 0 R >> >>");
    // B* puts the fill inside save and restore, each with its own colour, so the path is still
    // there for the stroke. The image is named after its object reference.
    EXPECT_EQ(eps.log, "save; concat 2 5; width 3; cap 1; join 2; newpath; moveto 0 0; lineto 1 1; curveto 4 4; "
                       "v 6 6; y 8 8; closepath; save; color 0.5 setgray; eofill; restore; color 1 0 0 1 setcmykcolor; stroke; "
                       "newpath; moveto 1 2; lineto 4 2; lineto 4 6; lineto 1 6; closepath; clip; save; "
                       "image 2 10.0.R; restore; restore");
    EXPECT_EQ(f.Calls(), "") << "with an output set the canvas is left alone";
    // A form's Matrix is written like a cm, inside the Do's save and restore.
    eps.log.clear();
    f.AddStream(11, "<< /Subtype /Form /Matrix [3 0 0 3 7 0] >>", "0 0 m S");
    f.Run("/F Do", "<< /XObject << /F 11 0 R >> >>");
    // The form Matrix 3 0 0 3 7 0 is written as concat 3 7 inside the save of the Do. The stroke
    // colour string is expected empty here.
    EXPECT_EQ(eps.log, "save; concat 3 7; newpath; moveto 0 0; color ; stroke; restore");
}

// Picture names must differ where the pixels differ.
TEST(ContentInterpreter, EPSNamesTellPicturesApart) {
    InterpreterFixture f;
    RecordingEPS eps;
    TPDFEPSOutput output(eps);
    f.output = &output;
    f.AddStream(12, "<< /Subtype /Image /Width 1 /Height 1 /ImageMask true /BitsPerComponent 1 >>",
                std::string("\x00", 1));
    // A stencil mask in two colours is two pictures; one inline image text in two places is
    // numbered for each.
    f.Run("1 0 0 rg /M Do 0 0 1 rg /M Do /M Do BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI",
          "<< /XObject << /M 12 0 R >> >>");
    std::vector<std::string> names;
    // Each entry reads "image <width> <name>". Skipping past the width's space gives the name. The
    // last entry has no ';', so substr runs to the end of the log.
    for (std::size_t at = eps.log.find("image "); at != std::string::npos; at = eps.log.find("image ", at + 1)) {
        const std::size_t start = eps.log.find(' ', at + 6) + 1;
        names.push_back(eps.log.substr(start, eps.log.find(';', start) - start));
    }
    // The stencil mask is named with its fill colour, blue first, and the repeated colour reuses
    // its name. The two identical inline images still get Inline1 and Inline2.
    EXPECT_EQ(names, (std::vector<std::string>{"12.0.R.0000FF", "12.0.R.FF0000", "12.0.R.FF0000", "Inline1", "Inline2"}));
}

// One bitmap XObject, one CCITT-encoded XObject and one inline image, recorded first into an image
// list and then into a text funnel.
TEST(ContentInterpreter, ImageListAndFunnelRecordImageXObjectPlacements) {
    InterpreterFixture f;
    f.AddStream(10, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                std::string("\x00\xff", 2));
    f.AddStream(11, "<< /Subtype /Image /Width 8 /Height 1 /BitsPerComponent 1 /ColorSpace /DeviceGray"
                    " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 8 >> >>",
                std::string("\x26\xA0\x00\x00", 4));
    const std::string content = "q 10 0 0 20 30 40 cm /Im Do Q /Fax Do BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI";
    const std::string resources = "<< /XObject << /Im 10 0 R /Fax 11 0 R >> >>";
    TPDFImageList list;
    TPDFImageListOutput images(list);
    f.output = &images;
    f.Run(content, resources);
    ASSERT_EQ(list.size(), 2u) << "inline images are no placements";
    EXPECT_EQ(list[0].Kind, TPDFImageRecord::kBitmap);
    EXPECT_EQ(list[0].Width, 2);
    EXPECT_EQ(list[0].Height, 1);
    // Bitmap records carry a file that begins with the "BM" header.
    EXPECT_EQ(list[0].Data.substr(0, 2), "BM");
    // The fixture's device is a 612 x 792 page at 72 DPI, y downwards: corners (0,1) (1,1) (0,0) (1,0).
    const std::array<TPDFPoint, 4> corners = {TPDFPoint{30, 732}, {40, 732}, {30, 752}, {40, 752}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(list[0].Corners[i].x, corners[i].x, 1e-9) << i;
        EXPECT_NEAR(list[0].Corners[i].y, corners[i].y, 1e-9) << i;
    }
    EXPECT_EQ(list[1].Kind, TPDFImageRecord::kFaxTIFF);
    EXPECT_EQ(list[1].Width, 8);
    // The fax image is kept as TIFF, in either byte order.
    EXPECT_TRUE(list[1].Data.starts_with(std::string("II*\0", 4)) || list[1].Data.starts_with(std::string("MM\0*", 4)));

    TPDFTextFunnel funnel;
    TPDFFunnelOutput placements(funnel);
    f.output = &placements;
    // The appended /Im Do makes three placements: /Im, /Fax and /Im again. The inline image again
    // gives none.
    f.Run(content + " /Im Do", resources);
    ASSERT_EQ(funnel.Images().size(), 3u);
    EXPECT_EQ(funnel.Images()[0].resourceName, "/Im");
    EXPECT_EQ(funnel.Images()[0].imageName, "10.0.R");
    // Corners (0,1) (1,1) (1,0) (0,0).
    EXPECT_NEAR(funnel.Images()[0].corners[2].x, 40, 1e-9);
    EXPECT_NEAR(funnel.Images()[0].corners[2].y, 752, 1e-9);
    EXPECT_EQ(funnel.Images()[2].imageName, "10.0.R");
}

namespace {

// The operators reach an output with user and device coordinates, the state it needs, pictures
// with what names and caches them, and shadings; the canvas sees nothing.
TEST(ContentInterpreter, OperatorsReachTheOutput) {
    // Log entries show user and device points as "x,y/X,Y". In the first case, 1,1 under "2 0 0 2
    // 10 0 cm" is 2*1+10=12 and 792-2=790. The v operator has no first control point of its own,
    // so that user point is logged as nan.
    struct Case {
        const char *content;
        const char *log;
    } cases[] = {
        {"2 0 0 2 10 0 cm 1 1 m 2 1 l 1 2 3 4 5 6 c 7 8 9 10 v 1 1 2 2 y h b*",
         "concat 2 ctm 2 792; begin; m 1,1/12,790; l 2,1/14,790; c 1,2/12,788 5,6/20,780; "
         "v nan,nan/20,780 9,10/28,772; y 1,1/12,790 2,2/14,788; h; paint 121"},
        {"q 1 2 3 4 re W* n Q", "save; begin; re 1,2/1,790 4,6/4,786; clip 2; n; restore 1"},
        // A pattern leaves the fill out; the stroke stays.
        {"/Pattern cs /P scn 0 0 m B", "fill ; begin; m 0,0/0,792; paint 001"},
        {"[3 1] 2 d /G gs 0.5 g 1 0 0 RG /Sh sh /None sh",
         "dash 2 2; gs 0.25; fill 0.5 setgray; stroke 1 0 0 setrgbcolor; shading; no shading"},
        {"/CS0 cs 1 scn", "fill 0 1 1 0 (Orange) findcmykcustomcolor 1 setcustomcolor ink Orange"},
        // A form: its matrix, its box as a clip, then its content, inside the Do's save.
        {"/F Do", "save; concat 2 ctm 2 792; begin; re 0,0/0,792 1,1/2,790; clip 1; n; begin; m 0,0/0,792; "
                  "paint 010; restore 1"},
        {"q 4 0 0 2 0 0 cm /Im Do Q 1 0 0 rg q /Mask Do Q",
         "save; concat 4 ctm 4 792; save; image 10.0.R 2 key 10 -1 at 0 792; restore 2; restore 1; "
         "fill 1 0 0 setrgbcolor; save; save; image 12.0.R 1 key 12 255 stencil 0000FF at 0 792; restore 4; "
         "restore 3"},
        {"BI /W 1 /H 1 /IM true ID \x80 EI", "image Inline30 1 key 0 0 stencil 000000 inline at 0 792"},
    };
    // Each case gets a fresh fixture, so the save numbers and the Inline name start anew.
    for (const Case &c : cases) {
        InterpreterFixture f;
        // Objects 5 and 6 form the Orange separation. 10 is a grey image, 11 a form scaled 2 with
        // a unit box, 12 a one-pixel stencil mask, and 13 a shading with no Function.
        f.Add(5, "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>");
        f.Add(6, "[/Separation /Orange /DeviceCMYK 5 0 R]");
        f.AddStream(10, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                    std::string("\x00\xff", 2));
        f.AddStream(11, "<< /Subtype /Form /Matrix [2 0 0 2 0 0] /BBox [0 0 1 1] >>", "0 0 m f");
        f.AddStream(12, "<< /Subtype /Image /Width 1 /Height 1 /ImageMask true >>", std::string("\x80", 1));
        f.Add(13, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] >>");
        RecordingOutput output;
        f.output = &output;
        f.Run(c.content, "<< /ColorSpace << /CS0 6 0 R >> /ExtGState << /G << /ca 0.25 >> >> "
                         "/XObject << /Im 10 0 R /F 11 0 R /Mask 12 0 R >> /Shading << /Sh 13 0 R >> >>");
        EXPECT_EQ(output.log, c.log) << c.content;
        // The recording output gets everything, and the canvas must get nothing.
        EXPECT_EQ(f.Calls(), "") << c.content;
        EXPECT_EQ(f.interpreter.ErrorText(), "") << c.content;
    }
}

// The base output draws nothing and takes every operator.
TEST(ContentInterpreter, TheNullOutputTakesEverything) {
    // A plain TPDFRenderOutput is given paths, a clip, an XObject image, an inline image and
    // colour. None may fail or reach the canvas.
    InterpreterFixture f;
    TPDFRenderOutput nothing;
    f.AddStream(10, "<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                std::string("\x00\xff", 2));
    f.output = &nothing;
    f.Run("q 1 0 0 1 5 5 cm 0 0 m 1 1 l 2 2 3 3 4 4 c S 1 2 3 4 re W n /Im Do BI /W 1 /H 1 ID \x80 EI Q 0.5 g",
          "<< /XObject << /Im 10 0 R >> >>");
    EXPECT_EQ(f.Calls(), "");
    EXPECT_EQ(f.interpreter.ErrorText(), "");
}

}  // namespace

namespace {

// A form without resources of its own uses those of the content that draws it, at every depth;
// one with its own uses its own.
TEST(ContentInterpreter, FormsWithoutResourcesUseThoseOfTheirDrawer) {
    // The expected log shows the page-level Inner using the page's ca 0.25. Inside Outer, the same
    // form uses Outer's own ca 0.5, two saves deep.
    InterpreterFixture f;
    RecordingOutput output;
    f.output = &output;
    f.AddStream(20, "<< /Type /XObject /Subtype /Form >>", "/G gs");
    f.AddStream(21, "<< /Type /XObject /Subtype /Form /Resources << /ExtGState << /G << /ca 0.5 >> >> "
                    "/XObject << /Inner 20 0 R >> >> >>",
                "/Inner Do");
    f.Run("/Inner Do /Outer Do", "<< /ExtGState << /G << /ca 0.25 >> >> /XObject << /Inner 20 0 R /Outer 21 0 R >> >>");
    EXPECT_EQ(output.log, "save; gs 0.25; restore 1; save; save; gs 0.5; restore 3; restore 2");
}

// A resource name is looked up once in a content however often its operators name it.
TEST(ContentInterpreter, ANameIsLookedUpOncePerContent) {
    // The resolver counts requests for object 30 and returns the stored object. Three uses of /G
    // must resolve the ExtGState dictionary once.
    InterpreterFixture f;
    RecordingOutput output;
    f.output = &output;
    f.Add(30, "<< /G << /ca 0.5 >> >>");
    int lookups = 0;
    TPDFLookupResolver counting([&](std::int32_t objNum, std::int32_t) -> TPDFObject * {
        // Adds 1 only when object 30 is asked for. Other objects pass through uncounted.
        lookups += objNum == 30;
        return f.objects[objNum];
    });
    f.context.OnResolve = &counting;
    f.Run("/G gs /G gs q /G gs Q", "<< /ExtGState 30 0 R >>");
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(output.log, "gs 0.5; gs 0.5; save; gs 0.5; restore 1");
}

}  // namespace

// The form's box is 10 by 10 at 72 DPI. The picture for its shading may be at most 12 by 12
// pixels.
TEST(ContentInterpreter, AShadingInAFormIsDrawnOverTheFormsBoxOnly) {
    // A 10 x 10 form whose content is only a shading: the picture made for it covers the form's box,
    // not the page (small forms of this kind drew a page-sized picture each).
    InterpreterFixture f;
    f.AddStream(20, "<< /Subtype /Form /BBox [0 0 10 10] /Resources << /Shading << /Sh << /ShadingType 2 "
                    "/ColorSpace /DeviceGray /Coords [0 0 10 0] /Function << /FunctionType 2 /Domain [0 1] "
                    "/C0 [0] /C1 [1] /N 1 >> >> >> >> >>",
                "/Sh sh");
    const std::string calls = f.Run("/Ball Do", "<< /XObject << /Ball 20 0 R >> >>", {"DrawImage"});
    ASSERT_EQ(calls.rfind("DrawImage ", 0), 0u) << calls;
    // The call starts with "DrawImage ", 10 characters, followed by "WxH". std::stoi stops at the
    // 'x' for the width, and the height is read from after it.
    const std::string size = calls.substr(10, calls.find(' ', 10) - 10);
    const int width = std::stoi(size), height = std::stoi(size.substr(size.find('x') + 1));
    EXPECT_LE(width, 12) << calls;
    EXPECT_LE(height, 12) << calls;
}
