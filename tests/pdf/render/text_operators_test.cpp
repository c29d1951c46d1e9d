// The text operators: positions of glyphs and of the text matrix after the show operators and
// the text state operators, painting by rendering mode, Type 3 glyphs and their advances.

#include "pdf/render/interpret/text_operators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "pdf/fonts/cid_resources.h"
#include "pdf/fonts/font_test_support.h"
#include "pdf/fonts/truetype_builder.h"
#include "pdf/render/outputs/eps_export.h"
#include "pdf/render/outputs/eps_output.h"
#include "pdf/render/outputs/funnel_output.h"
#include "pdf/render/interpreter_fixture.h"
#include "pdf/render/recording_output.h"
#include "pdf/render/interpret/type3_rasterizer.h"

namespace pdf {
namespace {

struct Glyph {
    std::uint32_t code;
    double x, y;
};

class TextShowTest : public ::testing::Test {
protected:
    TextShowTest() : text(fonts) {
        fonts.FontProvider = &provider;
        fonts.LoadRasterizers = true;
        InstallType3Rasterizers(fonts);
        page.context.TextOperators = &text;
        page.interpreter.SetDeviceMatrix({});
        text.OnGlyph = [this](std::uint32_t code, const std::string &, const TPDFMatrix &m) {
            glyphs.push_back({code, m.e, m.f});
        };
        // F1: A 500, B 600, space 250 (thousandths of the em).
        page.Add(10, "<< /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 66 /Widths [250 " +
                         repeat("0 ", 32) + "500 600] >>");
        // F2: a composite font, CID 1 = 400, others 1000.
        page.Add(11, "<< /Subtype /Type0 /BaseFont /C /Encoding /Identity-H /DescendantFonts [12 0 R] >>");
        page.Add(12, "<< /Subtype /CIDFontType2 /BaseFont /C /W [1 [400]] >>");
        // F3: Type 3 at the usual FontMatrix: glyph A is a filled triangle, B a filled square drawn
        // with re, C a stroked line; widths in glyph space.
        page.Add(13, "<< /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 65 /LastChar 67"
                     " /Widths [500 600 700] /Encoding << /Differences [65 /a /b /c] >>"
                     " /CharProcs << /a 20 0 R /b 21 0 R /c 22 0 R >> >>");
        page.AddStream(20, "", "500 0 d0 0 0 m 100 0 l 100 100 l h f");
        page.AddStream(21, "", "600 0 0 0 100 100 d1 1 0 0 rg 0 0 100 100 re f");
        page.AddStream(22, "", "q 10 w 0 0 m 0 100 l S Q");
        // F4: Type 3 with glyph space of 1/10 em: the same advances with widths 10 times smaller.
        page.Add(14, "<< /Subtype /Type3 /FontMatrix [0.1 0 0 0.1 0 0] /FirstChar 65 /LastChar 65 /Widths [5]"
                     " /Encoding << /Differences [65 /a] >> /CharProcs << /a 20 0 R >> >>");
        // F5: a rotated FontMatrix: the width runs up the page.
        page.Add(15, "<< /Subtype /Type3 /FontMatrix [0 0.001 -0.001 0 0 0] /FirstChar 65 /LastChar 65 /Widths [500]"
                     " /Encoding << /Differences [65 /a] >> /CharProcs << /a 20 0 R >> >>");
        // F6: a singular FontMatrix.
        page.Add(16, "<< /Subtype /Type3 /FontMatrix [0.001 0 0.001 0 0 0] /FirstChar 65 /LastChar 65 /Widths [500]"
                     " /Encoding << /Differences [65 /a] >> /CharProcs << /a 20 0 R >> >>");
        // F7: vertical writing; CID 1 = 400 wide, DW2 [900 -800], CID 2 with W2 metrics.
        page.Add(17, "<< /Subtype /Type0 /BaseFont /V /Encoding /Identity-V /DescendantFonts [18 0 R] >>");
        page.Add(18, "<< /Subtype /CIDFontType2 /BaseFont /V /W [1 [400]] /DW2 [900 -800] /W2 [2 [-600 100 700]] >>");
        // F8: a CMap of the file with one-byte codes 00 to 7F (20 to 7E are CIDs 1 to 95) and
        // two-byte codes from 8000 (CIDs from 100); CID 1 = 250, CID 34 = 500.
        page.Add(19, "<< /Subtype /Type0 /BaseFont /M /Encoding 23 0 R /DescendantFonts [24 0 R] >>");
        page.AddStream(23, "<< /Type /CMap >>",
                       "begincmap 2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange "
                       "2 begincidrange <20> <7E> 1 <8000> <FFFF> 100 endcidrange endcmap");
        page.Add(24, "<< /Subtype /CIDFontType2 /BaseFont /M /W [1 [250] 34 [500]] >>");
    }
    static std::string repeat(const std::string &s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    }
    std::string run(const std::string &content, const std::vector<std::string> &prefixes = {"x"}) {
        glyphs.clear();
        return page.Run(content, kResources, prefixes);
    }

    static constexpr const char *kResources =
        "<< /Font << /F1 10 0 R /F2 11 0 R /F3 13 0 R /F4 14 0 R /F5 15 0 R /F6 16 0 R /F7 17 0 R /F8 19 0 R >> >>";
    fonttest::FakeFontProvider provider;
    TPDFFontCollection fonts;
    TPDFTextShow text;
    pdftest::InterpreterFixture page;
    std::vector<Glyph> glyphs;
};

struct PositionCase {
    const char *content;
    std::vector<std::pair<double, double>> positions;  // of each glyph
};

TEST_F(TextShowTest, GlyphPositions) {
    const PositionCase cases[] = {
        {"BT /F1 12 Tf 10 20 Td (AB) Tj ET", {{10, 20}, {16, 20}}},
        {"BT /F1 12 Tf 50 Tz 10 20 Td (AB) Tj ET", {{10, 20}, {13, 20}}},
        {"BT /F1 12 Tf 10 20 Td [(A) 250 (B)] TJ ET", {{10, 20}, {13, 20}}},
        {"BT /F1 12 Tf 10 20 Td [(A) -1000 (B)] TJ (A) Tj ET", {{10, 20}, {28, 20}, {35.2, 20}}},
        {"BT /F1 12 Tf 1 Tc 2 Tw 10 20 Td (A B) Tj ET", {{10, 20}, {17, 20}, {23, 20}}},
        {"BT /F1 12 Tf 5 Ts 10 20 Td (A) Tj ET", {{10, 25}}},
        {"BT /F1 12 Tf 14 TL 10 20 Td (A) Tj T* (A) Tj ET", {{10, 20}, {10, 6}}},
        {"BT /F1 12 Tf 10 20 TD (A) Tj 0 -10 TD (A) Tj (A) ' ET", {{10, 20}, {10, 10}, {10, 0}}},
        {"BT /F1 12 Tf 14 TL 10 20 Td 1 2 (A B) \" ET", {{10, 6}, {18, 6}, {24, 6}}},
        {"BT /F1 12 Tf 2 0 0 2 100 100 Tm (AB) Tj ET", {{100, 100}, {112, 100}}},
        // A negative size mirrors the glyphs and runs the text the other way.
        {"BT /F1 -12 Tf 10 20 Td (AB) Tj ET", {{10, 20}, {4, 20}}},
        // Word spacing is for byte 32 of one-byte fonts only; two-byte codes without width 1000.
        {"BT /F2 10 Tf 5 Tw 1 Tc <00010020 0002> Tj ET", {{0, 0}, {5, 0}, {16, 0}}},
        // Vertical writing: a glyph hangs from its vertical origin by (half its width, DW2's 900)
        // or W2's vector and moves down by DW2's or W2's advance; TJ and Tc move along the
        // column, Tw not for two-byte codes.
        {"BT /F7 10 Tf 100 200 Td <0001 0002 0003> Tj ET", {{98, 191}, {99, 185}, {95, 177}}},
        {"BT /F7 10 Tf 2 Tc 5 Tw 100 200 Td [<0001> 500 <0001>] TJ ET", {{98, 191}, {98, 180}}},
        // Codes of one and two bytes through the file's CMap; word spacing for the one-byte 32.
        {"BT /F8 10 Tf 5 Tw <41 20 8001 41> Tj ET", {{0, 0}, {5, 0}, {12.5, 0}, {22.5, 0}}},
        // Type 3: widths in glyph space through the FontMatrix; TJ, Tc and Tw in text space.
        {"BT /F3 12 Tf 10 20 Td [(AB) 250 (C)] TJ ET", {{10, 20}, {16, 20}, {20.2, 20}}},
        {"BT /F4 12 Tf 1 Tc 10 20 Td (AA) Tj ET", {{10, 20}, {17, 20}}},
        {"BT /F5 12 Tf 10 20 Td (AA) Tj ET", {{10, 20}, {10, 26}}},
        // Nothing at size 0 and for an empty TJ.
        {"BT /F1 0 Tf (A) Tj ET", {}},
        {"BT /F1 12 Tf [] TJ ET", {}},
    };
    for (const auto &c : cases) {
        run(c.content);
        ASSERT_EQ(glyphs.size(), c.positions.size()) << c.content;
        for (std::size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_NEAR(glyphs[i].x, c.positions[i].first, 1e-9) << c.content << " glyph " << i;
            EXPECT_NEAR(glyphs[i].y, c.positions[i].second, 1e-9) << c.content << " glyph " << i;
        }
    }
}

TEST_F(TextShowTest, CompositeCodesAndTheirText) {
    std::vector<std::pair<std::uint32_t, std::string>> shown;
    text.OnGlyph = [&](std::uint32_t code, const std::string &glyphText, const TPDFMatrix &) {
        shown.emplace_back(code, glyphText);
    };
    run("BT /F8 10 Tf <41 20 80 01 7F> Tj ET");
    EXPECT_EQ(shown, (std::vector<std::pair<std::uint32_t, std::string>>{{0x41, ""}, {0x20, ""}, {0x8001, ""}, {0x7F, ""}}));
    // A font of a CJK collection: the text of each CID in the collection, unless its ToUnicode
    // map gives one.
    if (!std::filesystem::exists(std::string(TCIDResources::kDefaultFolder) + "/cMap/Adobe-Japan1/90ms-RKSJ-H"))
        GTEST_SKIP() << "poppler-data is not installed";
    page.Add(30, "<< /Subtype /Type0 /BaseFont /J /Encoding /90ms-RKSJ-H /DescendantFonts [31 0 R] /ToUnicode 32 0 R >>");
    page.Add(31, "<< /Subtype /CIDFontType2 /BaseFont /J /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) >> >>");
    page.AddStream(32, "<< >>", "1 begincodespacerange <00> <FF> endcodespacerange 1 beginbfchar <42> <0078> endbfchar");
    shown.clear();
    page.Run("BT /J 10 Tf (\x82\xa0" "AB) Tj ET", "<< /Font << /J 30 0 R >> >>", {"x"});
    EXPECT_EQ(shown, (std::vector<std::pair<std::uint32_t, std::string>>{{0x82A0, "\u3042"}, {0x41, "A"}, {0x42, "x"}}));
}

TEST_F(TextShowTest, TextMatrixAfterShowing) {
    // The next Tj starts where the last one ended; Td starts from the line, not the text.
    run("BT /F1 12 Tf 10 20 Td (AB) Tj (A) Tj 0 10 Td (B) Tj ET");
    ASSERT_EQ(glyphs.size(), 4u);
    EXPECT_DOUBLE_EQ(glyphs[2].x, 23.2);
    EXPECT_DOUBLE_EQ(glyphs[3].x, 10);
    EXPECT_DOUBLE_EQ(glyphs[3].y, 30);
    // Q brings back the font of q.
    run("BT /F1 12 Tf q /F3 12 Tf Q 10 20 Td (AB) Tj ET");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_DOUBLE_EQ(glyphs[1].x, 16);
}

TEST_F(TextShowTest, RenderModes) {
    const std::pair<int, const char *> cases[] = {
        {0, "BeginPath; FillPath; BeginPath; FillPath"},
        {1, "BeginPath; StrokePath; BeginPath; StrokePath"},
        {2, "BeginPath; FillStrokePath; BeginPath; FillStrokePath"},
        {3, ""},
        // Clipping modes collect the outlines of the whole text object and clip at ET.
        {4, "BeginPath; FillPath; BeginPath; FillPath; BeginPath; Clip 1; FlushPath"},
        {5, "BeginPath; StrokePath; BeginPath; StrokePath; BeginPath; Clip 1; FlushPath"},
        {6, "BeginPath; FillStrokePath; BeginPath; FillStrokePath; BeginPath; Clip 1; FlushPath"},
        {7, "BeginPath; Clip 1; FlushPath"},
    };
    for (const auto &[mode, expected] : cases)
        EXPECT_EQ(run("BT /F1 12 Tf " + std::to_string(mode) + " Tr 10 20 Td (AB) Tj (A) Tj ET",
                      {"BeginPath", "FillPath", "StrokePath", "FillStrokePath", "Clip", "FlushPath"}),
                  expected)
            << mode;
    // The clip holds the outlines of every string of the text object.
    const std::string clip = run("BT /F1 12 Tf 7 Tr 10 20 Td (A) Tj (B) Tj ET", {"MoveTo", "Clip"});
    EXPECT_GE(std::count(clip.begin(), clip.end(), 'M'), 2) << clip;
    EXPECT_EQ(clip.substr(clip.size() - 6), "Clip 1");
}

TEST_F(TextShowTest, FilledGlyphsGoOneByOneToACanvasThatKeepsThem) {
    page.canvas.KeepsGlyphs = true;
    // Filled: each glyph at its origin, in the fill colour set once; no path.
    EXPECT_EQ(run("BT /F1 12 Tf 0 0 1 rg 10 20 Td (AB) Tj ET", {"FillGlyph", "SetFillColor", "BeginPath", "FillPath"}),
              "SetFillColor FF0000; FillGlyph A 10 20; FillGlyph B 16 20");
    // Any other mode paints outlines as before; Type 3 glyphs run their procedures.
    EXPECT_EQ(run("BT /F1 12 Tf 1 Tr 10 20 Td (AB) Tj ET", {"FillGlyph", "BeginPath", "StrokePath"}),
              "BeginPath; StrokePath");
    EXPECT_EQ(run("BT /F3 12 Tf 10 20 Td (A) Tj ET", {"FillGlyph", "FillPath"}), "FillPath");
    // An uncoloured (d1) Type 3 glyph in an opaque fill is handed over with its box, then drawn;
    // a coloured (d0) one, a translucent fill or another mode draws as before.
    EXPECT_EQ(run("BT /F3 12 Tf 10 20 Td (AB) Tj ET", {"FillGlyph", "FillPath"}),
              "FillPath; FillGlyphDrawing b 16 20 0 0 100 100; FillPath");
    page.Add(30, "<< /ca 0.5 >>");
    EXPECT_EQ(page.Run("/G gs BT /F3 12 Tf 10 20 Td (B) Tj ET",
                       "<< /Font << /F3 13 0 R >> /ExtGState << /G 30 0 R >> >>", {"FillGlyph", "FillPath"}),
              "FillPath");
    EXPECT_EQ(run("BT /F3 12 Tf 2 Tr 10 20 Td (B) Tj ET", {"FillGlyph", "FillPath"}), "FillPath");
    // A pattern fill is not drawn (patterns are left out) either way.
    EXPECT_EQ(run("BT /F1 12 Tf /Pattern cs /P scn 10 20 Td (A) Tj ET", {"FillGlyph", "FillPath"}), "");
}

TEST_F(TextShowTest, TheFunnelJoinsStringsThatContinueOneAnother) {
    struct Case {
        const char *content;
        bool words;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"(AB) Tj (A) Tj", false, {"ABA"}},
        // Half an em between the strings joins them with a blank; a whole em starts a run.
        {"[(A) -500 (B)] TJ", false, {"A B"}},
        {"[(A) -1000 (B)] TJ", false, {"A", "B"}},
        {"(A) Tj 1 0 0 rg (B) Tj", false, {"A", "B"}},
        // Word runs: a blank ends a word; a blank that starts a word stays in it.
        {"(AB A) Tj", true, {"AB", "A"}},
        {"( A) Tj", true, {" A"}},
    };
    for (const Case &c : cases) {
        TPDFTextFunnel funnel;
        funnel.SeparateRuns = c.words;
        TPDFFunnelOutput output(funnel);
        page.output = &output;
        run(std::string("BT /F1 12 Tf 10 20 Td ") + c.content + " ET");
        page.output = nullptr;
        std::vector<std::string> texts;
        for (const auto &r : funnel.Runs())
            texts.push_back(r.text);
        EXPECT_EQ(texts, c.runs) << c.content;
    }
    // A word's box runs from its first glyph to the blank after it (A 500, B 600, blank 250).
    TPDFTextFunnel funnel;
    funnel.SeparateRuns = true;
    TPDFFunnelOutput output(funnel);
    page.output = &output;
    run("BT /F1 10 Tf 10 20 Td (AB A) Tj ET");
    page.output = nullptr;
    ASSERT_EQ(funnel.Runs().size(), 2u);
    EXPECT_NEAR(funnel.Runs()[0].bottomLeft.x, 10, 1e-9);
    EXPECT_NEAR(funnel.Runs()[0].bottomRight.x, 21, 1e-9);
    EXPECT_NEAR(funnel.Runs()[1].bottomLeft.x, 23.5, 1e-9);
    EXPECT_NEAR(funnel.Runs()[1].bottomRight.x, 28.5, 1e-9);
    EXPECT_EQ(funnel.Runs()[0].size, 10);
    EXPECT_EQ(funnel.Runs()[0].color, "#000000");
}

TEST_F(TextShowTest, AFontResourceThatIsNoFontDrawsInTheFallbackFont) {
    // Other readers draw such text in Times-Roman (A 722, B 667); the funnel keeps it.
    page.Add(17, "42");
    const char *resources[] = {"<< /Font << /F7 17 0 R >> >>", "<< /Font << /F7 [1 2] >> >>",
                               "<< /Font << /F1 10 0 R >> >>", ""};
    for (const char *r : resources) {
        TPDFTextFunnel funnel;
        TPDFFunnelOutput output(funnel);
        page.output = &output;
        glyphs.clear();
        page.Run("BT /F7 10 Tf 10 20 Td (AB) Tj ET", r, {"x"});
        page.output = nullptr;
        ASSERT_EQ(glyphs.size(), 2u) << r;
        EXPECT_NEAR(glyphs[1].x, 17.22, 1e-9) << r;
        ASSERT_EQ(funnel.Runs().size(), 1u) << r;
        EXPECT_EQ(funnel.Runs()[0].text, "AB") << r;
    }
}

TEST_F(TextShowTest, EPSWritesGlyphOutlinesOnceAndPlacesThemInUserSpace) {
    const auto eps = [&](const std::string &content) {
        TPDFEPSExport out;
        TPDFEPSOutput output(out, &out);
        page.output = &output;
        run(content);
        page.output = nullptr;
        return out.Lines();
    };
    // Under a cm the placements stay where the content put them: PostScript applies the cm itself.
    // The outline is a procedure in thousandths of an em, written once however often it is shown.
    const std::vector<std::string> filled = eps("1 0 0 1 100 0 cm BT /F1 10 Tf 10 20 Td (AA) Tj ET");
    ASSERT_GE(filled.size(), 7u);
    EXPECT_EQ(filled[0], "[ 1 0 0 1 100 0 ] cm");
    EXPECT_EQ(filled[1], "n");
    EXPECT_EQ(filled[2], "/g0 { {");
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(filled[3].c_str(), "%lf %lf m", &x, &y), 2) << filled[3];
    EXPECT_EQ(std::count(filled.begin(), filled.end(), "/g0 { {"), 1);
    EXPECT_EQ(std::count(filled.begin(), filled.end(), "} G } bind def"), 1);
    // The placements: the linear part, the origin, and the advance to the second A.
    double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, dx = 0, advance = 0;
    char name[8] = {}, second[8] = {};
    const auto placement = std::find_if(filled.begin(), filled.end(), [](const std::string &l) { return l.find(" S ") != std::string::npos; });
    ASSERT_NE(placement, filled.end());
    ASSERT_EQ(std::sscanf(placement->c_str(), "%lf %lf %lf %lf S %lf %lf T %lf %7s %lf %7s", &a, &b, &c, &d, &e, &f, &dx,
                          name, &advance, second),
              10)
        << *placement;
    // The outline is in steps of a power of ten of thousandths of an em, which the linear part
    // takes back to the font size; across, the substitute's A (Helvetica's, 667 wide) is fitted to
    // the 500 the font gives it.
    const double step = d / 0.01;
    EXPECT_NEAR(std::log10(step), std::round(std::log10(step)), 1e-9) << a;
    EXPECT_LE(step, 1);
    EXPECT_GE(x * step, 0);
    EXPECT_LE(x * step, 1000);
    EXPECT_GE(y * step, -100);
    EXPECT_LE(y * step, 1000);
    EXPECT_NEAR(a, d * 500 / 667, 1e-8);
    EXPECT_EQ((std::array<double, 5>{b, c, e, f, dx}), (std::array<double, 5>{0, 0, 10, 20, 0}));
    EXPECT_STREQ(name, "g0");
    EXPECT_STREQ(second, "g0");
    EXPECT_GT(advance, 0);
    // No colour operator ran: PostScript's own black stands, and no empty command is written.
    EXPECT_EQ(std::count(filled.begin(), filled.end(), ""), 0);
    EXPECT_EQ(filled.back(), "f");
    // Fill and stroke keep the path for the stroke; invisible text writes nothing.
    const std::vector<std::string> both = eps("BT /F1 10 Tf 2 Tr 0.5 g 1 0 0 RG (A) Tj ET");
    const std::vector<std::string> tail(both.end() - 6, both.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"q", "0.5 setgray", "f", "Q", "1 0 0 setrgbcolor", "s"}));
    EXPECT_TRUE(eps("BT /F1 10 Tf 3 Tr (A) Tj ET").empty());
}

TEST_F(TextShowTest, GlyphOutlinesAreOnePathPerOperator) {
    const std::string calls = run("BT /F1 12 Tf 10 20 Td (AB) Tj ET", {"BeginPath", "MoveTo", "FillPath"});
    EXPECT_EQ(calls.rfind("BeginPath; MoveTo", 0), 0u) << calls;
    EXPECT_EQ(calls.find("BeginPath", 1), std::string::npos) << calls;
    EXPECT_EQ(calls.substr(calls.size() - 8), "FillPath");
}

TEST_F(TextShowTest, Type3GlyphsRunThroughTheInterpreter) {
    // The square is drawn with re in the text's colour (rg after d1 does nothing); the line is
    // stroked inside q and Q.
    const std::string calls = run("0 0 1 rg BT /F3 1000 Tf 10 20 Td (BC) Tj ET",
                                  {"MoveTo", "LineTo", "FillPath", "StrokePath", "SetFillColor"});
    EXPECT_NE(calls.find("MoveTo 10 20; LineTo 110 20; LineTo 110 120; LineTo 10 120"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("SetFillColor 0000FF"), std::string::npos) << calls;
    EXPECT_NE(calls.find("SetFillColor FF0000"), std::string::npos) << calls;
    EXPECT_NE(calls.find("MoveTo 610 20; LineTo 610 120; StrokePath"), std::string::npos) << calls;
    // The triangle is filled once.
    const std::string a = run("BT /F3 1000 Tf (A) Tj ET", {"MoveTo", "LineTo", "FillPath"});
    EXPECT_EQ(a, "MoveTo 0 0; LineTo 100 0; LineTo 100 100; FillPath");
    // A singular FontMatrix draws nothing but still moves the text matrix.
    EXPECT_EQ(run("BT /F6 12 Tf (AA) Tj ET", {"MoveTo"}), "");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_DOUBLE_EQ(glyphs[1].x, 6);
    // Glyph procedures are read once per font: later cases use fonts read afresh.
    struct Fresh {
        TPDFFontCollection fonts;
        std::unique_ptr<TPDFTextShow> text;
    };
    const auto fresh = [&](Fresh &f) {
        f.fonts.FontProvider = &provider;
        f.fonts.LoadRasterizers = true;
        InstallType3Rasterizers(f.fonts);
        f.text = std::make_unique<TPDFTextShow>(f.fonts);
        f.text->OnGlyph = text.OnGlyph;
        page.context.TextOperators = f.text.get();
    };
    // A glyph procedure that shows text in another font leaves the outer font in place.
    page.AddStream(20, "", "0 0 m BT /F1 12 Tf (AAAA) Tj ET");
    Fresh nested;
    fresh(nested);
    run("BT /F3 12 Tf 10 20 Td (AA) Tj ET");
    ASSERT_EQ(glyphs.size(), 10u);
    EXPECT_DOUBLE_EQ(glyphs[5].x, 16);
    EXPECT_EQ(glyphs[5].code, 65u);
    // A procedure that shows its own glyph, twice, ends at the nesting bound.
    page.AddStream(20, "", "BT /F3 12 Tf (AA) Tj ET");
    Fresh loop;
    fresh(loop);
    run("BT /F3 12 Tf (A) Tj ET");
    EXPECT_EQ(glyphs.size(), (1u << (TPDFTextShow::kMaxType3Depth + 1)) - 1);
    EXPECT_EQ(page.interpreter.ErrorText(), "");
}

// A Type 3 procedure draws on the output that the output showing the text hands over for the
// glyph; handed none, the procedure does not run but the glyph still counts as shown.
TEST_F(TextShowTest, Type3ProceduresDrawOnTheOutputTheTextOutputHandsOver) {
    struct GlyphHandingOutput : TPDFRenderOutput {
        pdftest::RecordingOutput glyph;
        bool handOver = true;
        void ShowGlyphs(const TPDFGlyphRun &run, const TPDFGraphicsState &) override {
            for (std::size_t i = 0; run.drawType3 && i < run.glyphs.size(); ++i)
                run.drawType3(i, handOver ? &glyph : nullptr, run.glyphs[i].matrix);
        }
    } output;
    page.output = &output;
    run("BT /F3 1000 Tf 10 20 Td (A) Tj ET");
    EXPECT_EQ(output.glyph.log, "begin; m 0,0/10,20; l 100,0/110,20; l 100,100/110,120; h; paint 010");
    EXPECT_EQ(glyphs.size(), 1u);
    output.glyph.log.clear();
    output.handOver = false;
    run("BT /F3 1000 Tf (AA) Tj ET");
    EXPECT_EQ(output.glyph.log, "");
    EXPECT_EQ(glyphs.size(), 2u);
    EXPECT_EQ(page.interpreter.ErrorText(), "");
}

// The text reaches an output glyph by glyph and, when it asks, string by string; a Type 3
// font is named so.
TEST_F(TextShowTest, GlyphsAndRunsReachTheOutput) {
    pdftest::RecordingOutput output;
    output.wantsRuns = true;
    page.output = &output;
    run("BT /F1 10 Tf 1 0 0 rg [(AB) -1000 ( )] TJ ET BT /F3 10 Tf 3 Tr (A) Tj ET");
    EXPECT_EQ(output.log, "BT; fill 1 0 0 setrgbcolor; show mode 0; glyph 65 A at 0 0; glyph 66 B at 5 0; "
                          "run \"AB\" width 1100 #FF0000; glyph 32 space at 21 0; run \" \" width 250 #FF0000; "
                          "end show; ET; BT; show type3 mode 3; glyph 65 a at 0 0; run \"a\" width 500 #FF0000; "
                          "end show; ET");
    EXPECT_EQ(page.Calls(), "");
}

}  // namespace

// A TrueType font whose glyph A is a zigzag of that many points, x one unit apart, y between 900
// and -900, and whose glyph B is a small triangle; both advance nothing.
std::string zigzagFont(int points) {
    std::string zigzag(static_cast<std::size_t>(points), '\x01');  // on curve, 16-bit deltas
    for (int i = 0; i < points; ++i)
        fonttest::put16(zigzag, 1);
    for (int i = 0; i < points; ++i)
        fonttest::put16(zigzag, i == 0 ? 900 : i % 2 ? -1800 : 1800);
    std::string triangle(3, '\x01');
    for (const int d : {0, 100, -50, 0, 0, 100})
        fonttest::put16(triangle, d);
    fonttest::FontParts parts;
    parts.glyphs = {"", fonttest::simpleGlyph({points - 1}, zigzag), fonttest::simpleGlyph({2}, triangle)};
    parts.advances = {0, 0, 0};
    parts.extra = {{"cmap", fonttest::cmapTable(3, 1, {{'A', 1}, {'B', 2}})}};
    return fonttest::buildFont(parts);
}

// A glyph costs by its outline's size on the device, from the first time it is shown: a zigzag of
// 2 000 points as tall as the page crosses every row 2 000 times, which a budget lowered to
// 100 000 cannot pay for once; 500 small triangles stay well within it.
TEST_F(TextShowTest, AGlyphCostsByItsOutlineOnTheDevice) {
    const std::string font = zigzagFont(2000);
    const struct {
        const char *what;
        std::string content;
        bool exhausted;
    } cases[] = {
        {"a zigzag over the page", "BT /F7 2000 Tf -500 -500 Td (A) Tj ET", true},
        {"small triangles", "BT /F7 12 Tf 100 100 Td (" + repeat("B", 500) + ") Tj ET", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh interpreter and fonts each: the work counted stays with the interpreter.
        TPDFFontCollection caseFonts;
        caseFonts.FontProvider = &provider;
        caseFonts.LoadRasterizers = true;
        TPDFTextShow caseText(caseFonts);
        pdftest::InterpreterFixture fresh;
        fresh.AddStream(19, "", font);
        fresh.Add(18, "<< /Type /FontDescriptor /FontName /Zigzag /Flags 32 /FontFile2 19 0 R >>");
        fresh.Add(17, "<< /Subtype /TrueType /BaseFont /Zigzag /FirstChar 65 /LastChar 66 /Widths [0 0] "
                      "/FontDescriptor 18 0 R >>");
        fresh.context.TextOperators = &caseText;
        fresh.context.OutputWidth = 612;
        fresh.context.OutputHeight = 792;
        fresh.context.Budget.MaxTokens = 100000;
        fresh.Run(c.content, "<< /Font << /F7 17 0 R >> >>");
        EXPECT_EQ(fresh.interpreter.WorkExhausted(), c.exhausted) << fresh.interpreter.ErrorText();
    }
}

TEST(Type3Rasterizer, UncolouredBoxOnlyFromALeadingD1) {
    struct Case {
        const char *procedure;
        bool uncoloured;
        double box[4];
    };
    const Case cases[] = {
        {"600 0 0 0 100 100 d1 0 0 100 100 re f", true, {0, 0, 100, 100}},
        {"\n 1 0 -2.5 -1 .5 3\td1\nBI ID x EI", true, {-2.5, -1, 0.5, 3}},
        {"500 0 d0 0 0 m 100 0 l f", false, {}},
        {"0 0 0 0 1 1 d0", false, {}},
        {"% box\n600 0 0 0 100 100 d1", false, {}},  // not recognised: drawn as it stands
        {"600 0 0 0 100 d1", false, {}},
        {"600 0 0 0 100 /X d1", false, {}},
        {"", false, {}},
    };
    for (const Case &c : cases) {
        TPDFStructure s;
        auto *font = pdf_cast<TPDFDictionary>(s.ParseObject("<< /CharProcs << /g 1 0 R >> >>"));
        TPDFStream *proc = s.NewStream(c.procedure);
        TPDFType3Rasterizer rasterizer;
        TPDFLookupResolver procedures([&](std::int32_t, std::int32_t) -> TPDFObject * { return proc; });
        rasterizer.LoadFont(*font, &procedures, {}, {});
        double box[4] = {};
        EXPECT_EQ(rasterizer.UncolouredBox("g", box), c.uncoloured) << c.procedure;
        if (c.uncoloured) {
            for (int i = 0; i < 4; ++i)
                EXPECT_DOUBLE_EQ(box[i], c.box[i]) << c.procedure << " " << i;
        }
        EXPECT_FALSE(rasterizer.UncolouredBox("missing", box));
    }
}

}  // namespace pdf
