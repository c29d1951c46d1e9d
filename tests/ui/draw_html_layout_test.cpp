// Layout and hit-testing of the mini-HTML painter with fixed metrics: a 14 px font whose characters
// are 7 px wide and whose lines are 16 px high. Lines start 1 px right of the rectangle's left edge.

#include "fixed_metrics.h"
#include "ui/draw_html.h"
#include "ui/image_list.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

using ui::THtmlOptions;
using ui::THtmlResult;

// Every call returns a fresh canvas with no painter and a 14 px font. Each canvas points at one
// function-static FixedMetrics, which outlives every canvas because a canvas keeps only its
// address.
ui::TCanvas FixedCanvas() {
    static const uitest::FixedMetrics metrics;
    ui::TCanvas canvas;
    canvas.Font.setPixelSize(14);
    canvas.Metrics = &metrics;
    return canvas;
}

// Built on the first call and then kept; its single picture is index 0, so "idx:5" in a case lies
// outside the list.
const ui::TImageList &SmallImages() {
    static ui::TImageList list = [] {
        ui::TImageList l(20, 20);
        QPixmap red(20, 20);
        red.fill(Qt::red);
        l.Add(red);
        return l;
    }();
    return list;
}

// Its 60 px picture is wider than the 50 px rectangles it is used with, so it never fits on a line
// beside text.
const ui::TImageList &WideImages() {
    static ui::TImageList list = [] {
        ui::TImageList l(60, 60);
        QPixmap blue(60, 60);
        blue.fill(Qt::blue);
        l.Add(blue);
        return l;
    }();
    return list;
}

// One layout case with the expected XSize (the widest line, trailing blanks excluded), YSize (the
// total height of the lines) and StripVal (plain text, with each line break written as "\r").
struct LayoutCase {
    const char *name;
    const char *text;
    int width;        // of the layout rectangle (height 1000)
    bool wordWrap;
    int xSize;
    int ySize;
    const char *plain;
    const ui::TImageList &(*images)() = nullptr;  // made on first use, inside the QApplication
};

// Worked numbers at 7 px per character: "aaa bbb ccc" in 60 px wraps after "bbb", giving 7
// characters or 49 px over two 16 px lines. "aaaaa" plus a 20 px picture needs 35 + 20 = 55 px,
// more than 50, so the picture moves down and YSize becomes 16 + 20 = 36. The 60 px picture stays
// after the text, so XSize is 35 + 60 = 95. "a<IND x=50>b" puts b at 50, so XSize is 57. Without
// wrap, text past the right edge is dropped together with any later break, as "cc" is.
const LayoutCase kLayoutCases[] = {
    {"Empty", "", 200, false, 0, 16, ""},
    {"BreakTag", "ab<br>cd", 200, false, 14, 32, "ab\rcd"},
    {"CrLf", "ab\r\ncd", 200, false, 14, 32, "ab\rcd"},
    {"LoneLfJoins", "ab\ncd", 200, false, 28, 16, "abcd"},
    {"WrapAtBlanks", "aaa bbb ccc", 60, true, 49, 32, "aaa bbb ccc"},
    {"WrapWideWordAlone", "aaaaaaaaaaaa b", 60, true, 84, 32, "aaaaaaaaaaaa b"},
    {"WrapNeverSplitsAtTag", "aaaa<b>bbbb", 50, true, 60, 16, "aaaabbbb"},
    {"NoWrapOverflowDropsRest", "aaaa <i>bbbb</i><br>cc", 50, false, 63, 16, "aaaa bbbb"},
    {"NoWrapBreakBeforeOverflow", "aa<br>aaaa <i>bbbb</i>", 50, false, 63, 32, "aa\raaaa bbbb"},
    {"AmpersandEntity", "a&amp;b", 200, false, 21, 16, "a&&b"},
    {"BracketEntitiesShowTags", "&lt;b&gt;x", 200, false, 28, 16, "<b>x"},
    {"PermilEntity", "&permil;", 200, false, 7, 16, "\u2030"},
    {"UnknownTagDropped", "a<q>b", 200, false, 14, 16, "ab"},
    {"TagWithoutCloseEndsText", "ab<font color=\"x\"", 200, false, 14, 16, "ab"},
    {"HashTagShownAsText", "<#x>y", 200, false, 21, 16, "#xy"},
    {"HiddenTextCountsInHeight", "<Z><FONT size=\"5\">x</FONT></Z>ab", 200, false, 14, 23, "xab"},
    {"HiddenTextNoWidth", "ab<Z>cdef</Z>gh", 200, false, 28, 16, "abcdefgh"},
    {"Subscript", "a<SUB>b", 200, false, 14, 20, "ab"},
    {"Superscript", "a<SUP>b", 200, false, 14, 20, "ab"},
    {"SubscriptEndsWithLine", "a<SUB>b<br>c", 200, false, 14, 36, "ab\rc"},
    {"ListItems", "<UL><LI>one</LI><LI>two</LI></UL>", 200, false, 33, 64, "onetwo"},
    {"SecondListItemStartsLine", "<UL><LI>a<LI>b", 200, false, 19, 48, "ab"},
    {"RotatedTextSameLayout", "<R a=\"90\">abc</R>d", 200, false, 28, 16, "abcd"},
    {"FontSizeThree", "<FONT size=\"3\">ab</FONT>", 200, false, 16, 18, "ab"},
    {"FontSizeInPoints", "<FONT size=\"24\">a</FONT>", 200, false, 16, 34, "a"},
    {"FontSizeZeroKeepsFont", "<FONT size=3 color=\"#FF0000\">ab</FONT>", 200, false, 14, 16, "ab"},
    {"ImageThatDoesNotFitWraps", "aaaaa<IMG src=\"idx:0\">", 50, false, 35, 36, "aaaaa", &SmallImages},
    {"ImageWiderThanLineStays", "aaaaa<IMG src=\"idx:0\">", 50, false, 95, 60, "aaaaa", &WideImages},
    {"ImageIndexOutsideList", "a<IMG src=\"idx:5\">b", 200, false, 14, 16, "ab", &SmallImages},
    {"SmallSystemIcon", "<IMG src=\"SSYS:report.pdf\">a", 200, false, 23, 16, "a"},
    {"LargeSystemIcon", "<IMG src=\"LSYS:report.pdf\">a", 200, false, 39, 32, "a"},
    {"ImageAlignTopLiftsText", "a<IMG src=\"LSYS:report.pdf\" align=\"top\">", 200, false, 39, 32, "a"},
    {"TabStop", "a<IND x=\"50\">b", 200, false, 57, 16, "ab"},
    {"TrailingBlankNotCounted", "ab ", 200, false, 14, 16, "ab "},
    {"RuleEndsLine", "ab<HR>cd", 200, false, 14, 32, "abcd"},
};

// Runs each LayoutCase as its own test, named by its name field.
class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, MeasuresLinesWidthAndPlainText) {
    const LayoutCase &c = GetParam();
    // Each case is drawn twice, once measuring only and once as a hit-test pass, and both passes
    // must agree on size and plain text.
    for (const bool measureOnly : {true, false}) {
        ui::TCanvas canvas = FixedCanvas();
        THtmlOptions options;
        options.MeasureOnly = measureOnly;
        options.CheckHotSpot = !measureOnly;
        options.WordWrap = c.wordWrap;
        options.Images = c.images != nullptr ? &c.images() : nullptr;
        THtmlResult result;
        // The 1000 px height keeps the hit-test pass from stopping at the bottom, which would cut
        // YSize short, as the test below shows.
        ui::DrawHtml(canvas, QString::fromUtf8(c.text), QRect(0, 0, c.width, 1000), options, result);
        SCOPED_TRACE(measureOnly ? "measure only" : "hit-test pass");
        EXPECT_EQ(result.XSize, c.xSize);
        EXPECT_EQ(result.YSize, c.ySize);
        EXPECT_EQ(result.StripVal, QString::fromUtf8(c.plain));
        // DrawHtml must hand the canvas back with the font it came with, even after FONT, b or SUB
        // tags changed it.
        EXPECT_EQ(canvas.Font.pixelSize(), 14);
        EXPECT_FALSE(canvas.Font.bold());
    }
}

INSTANTIATE_TEST_SUITE_P(DrawHtml, Layout, testing::ValuesIn(kLayoutCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Four 16 px lines go into a 40 px high rectangle: the hit-test pass stops after two lines, while
// measuring lays out all four, 4 × 16 = 64.
TEST(DrawHtmlLayout, PaintingStopsAtTheRectangleButMeasuringDoesNot) {
    ui::TCanvas canvas = FixedCanvas();
    THtmlOptions options;
    options.CheckHotSpot = true;
    THtmlResult result;
    ui::DrawHtml(canvas, QStringLiteral("a<br>b<br>c<br>d"), QRect(0, 0, 100, 40), options, result);
    EXPECT_EQ(result.YSize, 32);  // the second line's end plus a line would pass the bottom
    options.MeasureOnly = true;
    ui::DrawHtml(canvas, QStringLiteral("a<br>b<br>c<br>d"), QRect(0, 0, 100, 40), options, result);
    EXPECT_EQ(result.YSize, 64);
}

// One hit case: the point tested inside a 200 × 100 rectangle, the href and link number expected
// there (counted from 1, or -1 for none or for a picture), and DrawHtml's expected return value.
struct HitCase {
    const char *name;
    const char *text;
    int x, y;
    const char *href;
    int mouseLink;
    bool result;       // of the hit-test pass
    QRect hoverRect;   // checked when mouseLink > 0
    const ui::TImageList &(*images)() = nullptr;  // made on first use, inside the QApplication
};

// Worked numbers: "link" is 28 px wide, so at the left it spans x 1 to 28 and x 40 misses.
// Right-aligned it starts at 200 - 28 = 172, centred it starts at (200 - 28) / 2 = 86, and
// indented by 50 it starts at 51. In right-aligned "ab cd ", the line is placed by "ab cd" (35 px)
// at 165, so the link "cd " starts at 186 and is 21 px wide with its blank. A 20 px picture at x 1
// reaches x 20, so x 21 is outside it.
const HitCase kHitCases[] = {
    {"LeftLink", "<A href=\"L\">link</A>", 10, 8, "L", 1, true, QRect(1, 0, 28, 16)},
    {"LeftLinkMissedRight", "<A href=\"L\">link</A>", 40, 8, "", -1, false, {}},
    {"RightAlignedLink", "<P align=\"right\"><A href=\"R\">link</A></P>", 180, 8, "R", 1, true,
     QRect(172, 0, 28, 16)},
    {"RightAlignedLinkNotAtLeft", "<P align=\"right\"><A href=\"R\">link</A></P>", 10, 8, "", -1, false, {}},
    {"CentredLink", "<P align=\"center\"><A href=\"C\">link</A></P>", 100, 8, "C", 1, true, QRect(86, 0, 28, 16)},
    {"IndentedLink", "<P indent=\"50\"><A href=\"I\">link</A>", 60, 8, "I", 1, true, QRect(51, 0, 28, 16)},
    {"TrailingBlankKeepsRightEdge", "<P align=\"right\">ab <A href=\"T\">cd </A>", 195, 8, "T", 1, true,
     QRect(186, 0, 21, 16)},
    {"LinkOnSecondLine", "x<br><A href=\"2\">yy</A>", 5, 20, "2", 1, true, QRect(1, 16, 14, 16)},
    {"PointBelowLinkLine", "<A href=\"a\">aa</A><br>bb", 5, 20, "", -1, false, {}},
    {"SecondOfTwoLinks", "<A href=\"1\">aa</A> <A href=\"2\">bb</A>", 26, 8, "2", 2, true, QRect(22, 0, 14, 16)},
    {"LinkContinuesOnNextLine", "<A href=\"w\">aa<br>bb</A>", 10, 20, "w", 1, true, QRect(1, 16, 14, 16)},
    {"PictureInLink", "<A href=\"p\"><IMG src=\"idx:0\"></A>", 10, 10, "p", -1, true, {}, &SmallImages},
    {"RightAlignedPictureInLink", "<P align=\"right\"><A href=\"p\"><IMG src=\"idx:0\"></A>", 190, 10, "p", -1,
     true, {}, &SmallImages},
    {"PictureEdgeIsOutside", "<A href=\"p\"><IMG src=\"idx:0\"></A>", 21, 10, "", -1, false, {}, &SmallImages},
};

class HitTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTest, FindsTheLinkWhereItIsDrawn) {
    const HitCase &c = GetParam();
    ui::TCanvas canvas = FixedCanvas();
    THtmlOptions options;
    options.CheckHotSpot = true;
    options.HitX = c.x;
    options.HitY = c.y;
    options.Images = c.images != nullptr ? &c.images() : nullptr;
    THtmlResult result;
    const bool hit = ui::DrawHtml(canvas, QString::fromUtf8(c.text), QRect(0, 0, 200, 100), options, result);
    EXPECT_EQ(result.AnchorVal, QString::fromUtf8(c.href));
    EXPECT_EQ(result.MouseLink, c.mouseLink);
    EXPECT_EQ(hit, c.result);
    // The hover rectangle is compared only for text links; the picture cases report link -1.
    if (c.mouseLink > 0) {
        EXPECT_EQ(result.HoverRect, c.hoverRect);
    }

    // Measuring alone finds the same link (but never reports a hit).
    options.CheckHotSpot = false;
    options.MeasureOnly = true;
    // Measuring alone returns false here, even where the hit-test pass returned true.
    EXPECT_FALSE(ui::DrawHtml(canvas, QString::fromUtf8(c.text), QRect(0, 0, 200, 100), options, result));
    EXPECT_EQ(result.AnchorVal, QString::fromUtf8(c.href));
    EXPECT_EQ(result.MouseLink, c.mouseLink);
}

INSTANTIATE_TEST_SUITE_P(DrawHtml, HitTest, testing::ValuesIn(kHitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// FocusLink counts from 0, so 1 names the second link "two", whereas MouseLink counts from 1.
TEST(DrawHtmlLayout, CountsAnchorsAndReportsTheFocusHref) {
    ui::TCanvas canvas = FixedCanvas();
    THtmlOptions options;
    options.CheckHotSpot = true;
    options.FocusLink = 1;
    THtmlResult result;
    ui::DrawHtml(canvas, QStringLiteral("<A href=\"one\">a</A> <A href=\"two\">b</A> <A href=\"3\">c</A>"),
                 QRect(0, 0, 200, 100), options, result);
    EXPECT_EQ(result.HyperLinks, 3);
    EXPECT_EQ(result.FocusAnchor, QStringLiteral("two"));
}

// Unclosed tags, stacked entities, huge or negative numbers, an empty icon name and 500 '<' are
// each measured in an empty rectangle and a 100 px one; the test passes if every call returns.
TEST(DrawHtmlLayout, HostileTextEndsWithoutHanging) {
    ui::TCanvas canvas = FixedCanvas();
    THtmlOptions options;
    options.MeasureOnly = true;
    options.WordWrap = true;
    THtmlResult result;
    const QString texts[] = {
        QStringLiteral("<"), QStringLiteral("<<"), QStringLiteral("<<<<<<<<"), QStringLiteral("&amp;amp;amp;"),
        QStringLiteral("<UL><UL><LI><LI><LI>"), QStringLiteral("<IND x=\"99999999999\">a"),
        QStringLiteral("<IMG src=\"idx:-1\"><IMG src=\"ssys:\">"), QString(500, u'<'),
        QStringLiteral("<FONT size=\"9999999999\">a"), QStringLiteral("</U></U></U></A></A><P align=")};
    for (const QString &text : texts) {
        ui::DrawHtml(canvas, text, QRect(0, 0, 0, 0), options, result);
        ui::DrawHtml(canvas, text, QRect(0, 0, 100, 100), options, result);
    }
    SUCCEED();
}

}  // namespace
