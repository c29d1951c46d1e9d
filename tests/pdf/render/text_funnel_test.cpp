/*
 * Tests how the text funnel groups shown pieces into runs. A piece joins the run before it only
 * when font, colour and orientation match and the gap is small. A gap of half the font size adds a
 * blank, and a gap of the full size starts a new run. SeparateRuns and SetJoining(false) keep
 * pieces apart. It also checks a run's corners and matrix key, that images are kept as added, and
 * that Clear empties runs and images.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/render/outputs/text_funnel.h"
#include "support/test_support.h"

namespace pdf {
namespace {

// 12-point text at (100, 700): glyph units are thousandths of the size.
const TPDFMatrix kText{0.012, 0, 0, 0.012, 100, 700};

struct Piece {
    std::string text;
    double left, width;
    std::string font = "F1", color = "#000000";
    TPDFMatrix matrix = kText;
};

// Gives each piece the same 900 and -200 metrics and size 12, so cases differ only in text,
// position, width, font, colour and matrix.
std::vector<std::string> runTexts(const std::vector<Piece> &pieces, bool separate = false) {
    TPDFTextFunnel funnel;
    funnel.SeparateRuns = separate;
    for (const Piece &p : pieces)
        funnel.AddText(p.matrix, p.text, 900, p.width, -200, p.left, 12, p.font, p.color);
    std::vector<std::string> texts;
    for (const auto &run : funnel.Runs())
        texts.push_back(run.text);
    return texts;
}

// Widths and lefts are thousandths of the size. At 12 points, the 500-unit gap in the second case
// is 6 points, half the size, while the 1000-unit gap is 12 points.
TEST(TextFunnel, JoinsPiecesThatContinueARun) {
    struct Case {
        const char *name;
        std::vector<Piece> pieces;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"the second starts where the first ended", {{"Hel", 0, 1500}, {"lo", 1500, 1000}}, {"Hello"}},
        {"a gap of half the size joins with a blank", {{"Hello", 0, 2500}, {"world", 3000, 2500}}, {"Hello world"}},
        {"a gap of the size starts a run", {{"Hello", 0, 2500}, {"world", 3500, 2500}}, {"Hello", "world"}},
        {"another colour never joins", {{"a", 0, 500}, {"b", 500, 500, "F1", "#FF0000"}}, {"a", "b"}},
        {"another font never joins", {{"a", 0, 500}, {"b", 500, 500, "F2"}}, {"a", "b"}},
        {"another orientation never joins",
         {{"a", 0, 500}, {"b", 0, 500, "F1", "#000000", TPDFMatrix{0, 0.012, -0.012, 0, 106, 700}}},
         {"a", "b"}},
        {"the first matching run wins",
         {{"one", 0, 1000}, {"two", 0, 1000, "F1", "#000000", TPDFMatrix{0.012, 0, 0, 0.012, 100, 700}}, {"x", 1000, 500}},
         {"onex", "two"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runTexts(c.pieces), c.runs);
    }
    // With SeparateRuns set, even pieces that touch stay in separate runs.
    EXPECT_EQ(runTexts({{"Hel", 0, 1500}, {"lo", 1500, 1000}}, true), (std::vector<std::string>{"Hel", "lo"}));
}

TEST(TextFunnel, RunCornersKeyAndJoiningFlag) {
    TPDFTextFunnel funnel;
    funnel.AddText(kText, "ab", 1000, 1000, -250, 0, 12, "Helvetica", "#0A0B0C");
    // Only "c" is kept out of "ab"'s run; "d" joins "c" again.
    funnel.SetJoining(false);
    funnel.AddText(kText, "c", 1000, 500, -250, 1000, 12, "Helvetica", "#0A0B0C");
    funnel.AddText(kText, "d", 1000, 500, -250, 1500, 12, "Helvetica", "#0A0B0C");
    ASSERT_EQ(funnel.Runs().size(), 2u);
    const TPDFFunnelRun &run = funnel.Runs()[0];
    EXPECT_DOUBLE_EQ(run.bottomLeft.x, 100);
    EXPECT_DOUBLE_EQ(run.bottomLeft.y, 697);
    EXPECT_DOUBLE_EQ(run.topRight.x, 112);
    EXPECT_DOUBLE_EQ(run.topRight.y, 709);
    // The key holds only the linear part, at four decimals, so runs at other origins share it.
    EXPECT_EQ(run.matrixKey, "0.01200.00000.00000.0120");
    EXPECT_EQ(funnel.Runs()[1].text, "cd");
    // "d" ends at 1500 + 500 = 2000 units, and 100 + 2000 × 0.012 = 124.
    EXPECT_DOUBLE_EQ(funnel.Runs()[1].bottomRight.x, 124);

    funnel.AddImage({"/Im1", "12.0.R", {}});
    // Two identical images both stay, since adding one does not drop duplicates.
    funnel.AddImage({"/Im1", "12.0.R", {}});
    EXPECT_EQ(funnel.Images().size(), 2u);
    funnel.Clear();
    EXPECT_TRUE(funnel.Runs().empty());
    EXPECT_TRUE(funnel.Images().empty());
}

}  // namespace
}  // namespace pdf
