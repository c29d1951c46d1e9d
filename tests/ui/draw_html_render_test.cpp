// The painter drawing into images under the offscreen platform, checked on geometry and pixels.

#include "ui/color.h"
#include "ui/draw_html.h"
#include "ui/html_picture.h"
#include "ui/image_list.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <functional>

namespace {

using ui::THtmlOptions;
using ui::THtmlResult;

// What one Draw call leaves behind: the painted image, DrawHtml's result and its return value.
struct Drawn {
    QImage image;
    THtmlResult result;
    bool hit = false;
};

// Paints text in a 14 px font onto a white image of the given size; the default null rect means
// the whole image.
Drawn Draw(const QString &text, QSize size = {200, 40}, THtmlOptions options = {}, QRect rect = {},
           platform::TColor fontColor = platform::clBlack) {
    Drawn d;
    d.image = QImage(size, QImage::Format_RGB32);
    d.image.fill(Qt::white);
    QPainter painter(&d.image);
    ui::TCanvas canvas;
    canvas.Painter = &painter;
    canvas.Font.setFamily(QStringLiteral("DejaVu Sans"));
    canvas.Font.setPixelSize(14);
    canvas.FontColor = fontColor;
    d.hit = ui::DrawHtml(canvas, text, rect.isNull() ? QRect(QPoint(0, 0), size) : rect, options, d.result);
    return d;
}

// Counts the pixels that pass test. The bounds are inclusive, since QRect's right and bottom name
// the last column and row, and a null area means the whole image.
int CountPixels(const QImage &image, const std::function<bool(QColor)> &test, QRect area = {}) {
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(image.pixelColor(x, y)) ? 1 : 0;
    }
    return n;
}

bool Reddish(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
bool Dark(QColor c) { return c.red() < 100 && c.green() < 100 && c.blue() < 100; }
bool NotWhite(QColor c) { return c != QColor(Qt::white); }

// Bounding box of the pixels that pass Test.
QRect Extent(const QImage &image, const std::function<bool(QColor)> &test) {
    // A null box united with each passing 1 × 1 rect grows into their bounding box; it stays null
    // if no pixel passes, which callers check with isNull.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

struct ColorCase {
    const char *text;
    bool red;
};

// Hex colours match in either letter case and "clRed" names a colour; an unknown name draws no
// red, yet every case must still put some ink down.
TEST(DrawHtmlRender, FontColoursByHexAndByName) {
    const ColorCase cases[] = {
        {"<FONT color=\"#ff0000\">XXXX</FONT>", true},
        {"<FONT color=\"#FF0000\">XXXX</FONT>", true},
        {"<FONT color=\"clRed\">XXXX</FONT>", true},
        {"<FONT color=\"clNoSuchColour\">XXXX</FONT>", false},
        {"XXXX", false},
    };
    for (const ColorCase &c : cases) {
        SCOPED_TRACE(c.text);
        const Drawn d = Draw(QString::fromUtf8(c.text));
        EXPECT_EQ(CountPixels(d.image, Reddish) > 10, c.red);
        EXPECT_GT(CountPixels(d.image, NotWhite), 10);
    }
}

// With Selected set, the red FONT colour is ignored and the text appears in the blue FontColor of
// the canvas.
TEST(DrawHtmlRender, SelectedKeepsTheCallersColours) {
    THtmlOptions options;
    options.Selected = true;
    const Drawn d = Draw(QStringLiteral("<FONT color=\"clRed\">XXXX</FONT> <A href=\"x\">link</A>"), {200, 40},
                         options, {}, platform::clBlue);
    EXPECT_EQ(CountPixels(d.image, Reddish), 0);
    EXPECT_GT(CountPixels(d.image, [](QColor c) { return c.blue() > 180 && c.red() < 90; }), 10);
}

TEST(DrawHtmlRender, ParagraphGradientSpansTheRectangle) {
    const Drawn d = Draw(QStringLiteral("<P bgcolor=\"#FFFFFF\" bgcolorto=\"#000000\">x</P>"), {256, 40});
    // 64 bands of 4 pixels; band 32 is 255 - 32 * 255 / 64 = 127.5, rounded to even.
    EXPECT_EQ(d.image.pixelColor(0, 1), QColor(255, 255, 255));
    EXPECT_EQ(d.image.pixelColor(129, 1), QColor(128, 128, 128));
    // Band 63 covers x 252 to 255: 255 - 63 × 255 / 64 ≈ 3.98, which rounds to 4.
    EXPECT_EQ(d.image.pixelColor(255, 1), QColor(4, 4, 4));
    // The band reaches two pixels below the line; nothing below that.
    EXPECT_EQ(d.image.pixelColor(255, d.result.YSize + 1), QColor(4, 4, 4));
    EXPECT_EQ(d.image.pixelColor(255, d.result.YSize + 3), QColor(255, 255, 255));
}

// The trailing blank must not push "XX" away from the right edge: the ink starts within XSize + 2
// of that edge and ends at x 190 or beyond.
TEST(DrawHtmlRender, RightAlignedTextStandsAtTheRightEdge) {
    const Drawn d = Draw(QStringLiteral("<P align=\"right\">XX </P>"));
    const QRect ink = Extent(d.image, Dark);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GT(ink.left(), 200 - d.result.XSize - 2);
    EXPECT_GE(ink.right(), 190);
}

// Hidden text draws no pixel yet still appears in StripVal.
TEST(DrawHtmlRender, HiddenTextDrawsNothing) {
    const Drawn d = Draw(QStringLiteral("<Z>XXXX</Z>"));
    EXPECT_EQ(CountPixels(d.image, NotWhite), 0);
    EXPECT_EQ(d.result.StripVal, QStringLiteral("XXXX"));
}

// Both are drawn into a rectangle on the lower half of the image, starting at y 100. Straight text
// is wider than it is tall, so rotated ink rising more than half that width above y 100 shows that
// it runs upward. The layout width stays that of the same text without the opening tag.
TEST(DrawHtmlRender, RotatedTextRunsUpwards) {
    const Drawn straight = Draw(QStringLiteral("ABCDEFGH"), {200, 200}, {}, QRect(0, 100, 200, 100));
    const Drawn rotated =
        Draw(QStringLiteral("<R a=\"90\">ABCDEFGH</R>x"), {200, 200}, {}, QRect(0, 100, 200, 100));
    const QRect a = Extent(straight.image, Dark);
    const QRect b = Extent(rotated.image, Dark);
    EXPECT_GT(a.width(), a.height());
    EXPECT_LT(b.top(), 100 - a.width() / 2);  // well above the line
    EXPECT_EQ(rotated.result.XSize, Draw(QStringLiteral("ABCDEFGH</R>x")).result.XSize);
}

// QRect(0, 0, 200, y) covers rows 0 to y - 1, so no dark pixel may sit above the row of the rule.
TEST(DrawHtmlRender, RuleIsABlackLineBelowTheLine) {
    const Drawn d = Draw(QStringLiteral("<HR>"));
    const int y = d.result.YSize + 1;
    EXPECT_EQ(d.image.pixelColor(100, y), QColor(Qt::black));
    EXPECT_EQ(CountPixels(d.image, Dark, QRect(0, 0, 200, y)), 0);
}

// The picture lands at the pen's start, x 1, with its top at the line's top, and raises the line
// to its own 20 px height.
TEST(DrawHtmlRender, ImageListPictureAtPenAndLineTop) {
    ui::TImageList list(20, 20);
    QPixmap red(20, 20);
    red.fill(Qt::red);
    list.Add(red);
    THtmlOptions options;
    options.Images = &list;
    const Drawn d = Draw(QStringLiteral("<IMG src=\"idx:0\">x"), {200, 40}, options);
    EXPECT_EQ(Extent(d.image, Reddish), QRect(1, 0, 20, 20));
    EXPECT_EQ(d.result.YSize, 20);
}

TEST(DrawHtmlRender, BackgroundsOfFontHighlightAndBody) {
    const QColor green(0, 255, 0);
    const Drawn font = Draw(QStringLiteral("a<FONT bgcolor=\"#00FF00\">XX</FONT>b"));
    EXPECT_GT(CountPixels(font.image, [&](QColor c) { return c == green; }), 50);

    // HI fills with the colour that clHighlight converts to.
    const QColor highlight = ui::ColorToQColor(platform::clHighlight);
    const Drawn hi = Draw(QStringLiteral("<HI>XX</HI>"));
    EXPECT_GT(CountPixels(hi.image, [&](QColor c) { return c == highlight; }), 50);

    const Drawn body = Draw(QStringLiteral("<BODY bgcolor=\"clYellow\">x"));
    // The body colour reaches the rectangle's last pixel at (199, 39), far beyond the text.
    EXPECT_EQ(body.image.pixelColor(199, 39), QColor(255, 255, 0));
}

// The E tag's wave is red, at most 3 px high, and reaches within 2 px of the line's bottom.
TEST(DrawHtmlRender, ErrorUnderlineIsARedWave) {
    const Drawn d = Draw(QStringLiteral("<E>wordword</E>"));
    const QRect wave = Extent(d.image, Reddish);
    ASSERT_FALSE(wave.isNull());
    EXPECT_EQ(wave.left(), 0);  // from the piece's left edge rounded down to even
    EXPECT_LE(wave.height(), 3);
    EXPECT_GE(wave.bottom(), d.result.YSize - 2);
}

// The 60 px rectangle sits in a 200 px image; finding no dark pixel right of x 59 shows that the
// text is clipped to the rectangle, not just to the image.
TEST(DrawHtmlRender, NoWrapCutsOverflowingTextAtTheRectangle) {
    THtmlOptions options;
    const Drawn d = Draw(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), {200, 40}, options, QRect(0, 0, 60, 40));
    EXPECT_EQ(CountPixels(d.image, Dark, QRect(60, 0, 140, 40)), 0);
    EXPECT_GT(CountPixels(d.image, Dark), 10);
}

// The hit-test pass without MeasureOnly paints nothing, not even the red paragraph background, yet
// it still finds the link at (5, 8).
TEST(DrawHtmlRender, CheckHotSpotLeavesTheCanvasUntouched) {
    THtmlOptions options;
    options.CheckHotSpot = true;
    options.HitX = 5;
    options.HitY = 8;
    const Drawn d = Draw(QStringLiteral("<P bgcolor=\"clRed\"><A href=\"x\">XXXX</A>"), {200, 40}, options);
    EXPECT_EQ(CountPixels(d.image, NotWhite), 0);
    EXPECT_TRUE(d.hit);
    EXPECT_EQ(d.result.AnchorVal, QStringLiteral("x"));
}

TEST(DrawHtmlRender, LinksTakeTheUrlColour) {
    const Drawn d = Draw(QStringLiteral("<A href=\"x\">XXXX</A>"));
    EXPECT_GT(CountPixels(d.image, [](QColor c) { return c.blue() > 180 && c.red() < 90 && c.green() < 90; }), 10);
}

// The explorer's own templates, unbalanced as they are.
TEST(DrawHtmlRender, TheProgramsMalformedTemplatesDraw) {
    // The extra word in the FONT tag and the unmatched "</b>" are ignored, leaving only the file
    // name as plain text.
    const Drawn cell = Draw(QStringLiteral("<FONT  size=\"2\" FONT><b>Bericht.pdf</b></b>"));
    EXPECT_EQ(cell.result.StripVal, QStringLiteral("Bericht.pdf"));
    EXPECT_GT(CountPixels(cell.image, Dark), 20);

    // The FONT tag has no ">" of its own and swallows "</b".
    const Drawn drag = Draw(QStringLiteral("<FONT color=\"#0B0B0B\"</b>Bericht.pdf   </b><br></FONT>"));
    // The three blanks before the break are kept, and the break shows as "\r".
    EXPECT_EQ(drag.result.StripVal, QStringLiteral("Bericht.pdf   \r"));
    EXPECT_GT(CountPixels(drag.image, Dark), 20);
}

}  // namespace

namespace {

// An image of one colour with an alpha channel, used to fill the picture container.
QImage Filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Pictures are found by name regardless of letter case. Without width and height a picture keeps
// its 10 px size at x 1; with them it stretches to 30 × 20 and raises the line to 20 px. An
// unknown name draws nothing.
TEST(DrawHtmlRender, NamedPicturesFromTheContainer) {
    ui::THTMLPictureContainer pictures;
    pictures.Add(QStringLiteral("Logo"), Filled({10, 10}, Qt::red));
    THtmlOptions options;
    options.PictureContainer = &pictures;

    const Drawn natural = Draw(QStringLiteral("<IMG src=\"logo\">"), {200, 40}, options);
    EXPECT_EQ(Extent(natural.image, Reddish), QRect(1, 0, 10, 10));

    const Drawn stretched = Draw(QStringLiteral("<IMG src=\"Logo\" width=\"30\" height=\"20\">"), {200, 40}, options);
    EXPECT_EQ(Extent(stretched.image, Reddish), QRect(1, 0, 30, 20));
    EXPECT_EQ(stretched.result.YSize, 20);

    const Drawn missing = Draw(QStringLiteral("<IMG src=\"nothing\">x"), {200, 40}, options);
    EXPECT_EQ(CountPixels(missing.image, Reddish), 0);
}

// The 7 px tile repeats over the 50 × 20 rectangle at (10, 5) and over nothing else; since 50 is
// not a multiple of 7, the last column of tiles is cut at the edge.
TEST(DrawHtmlRender, BodyBackgroundTilesTheRectangle) {
    ui::THTMLPictureContainer pictures;
    pictures.Add(QStringLiteral("tile"), Filled({7, 7}, Qt::red));
    THtmlOptions options;
    options.PictureContainer = &pictures;
    const Drawn d = Draw(QStringLiteral("<BODY background=\"tile\">"), {200, 40}, options, QRect(10, 5, 50, 20));
    EXPECT_EQ(Extent(d.image, Reddish), QRect(10, 5, 50, 20));
}

// Printing with ResFactor 2 draws the 20 px list picture at 40 × 40 and sizes the layout by it.
TEST(DrawHtmlRender, PrintingStretchesListPicturesByTheResolution) {
    ui::TImageList list(20, 20);
    QPixmap red(20, 20);
    red.fill(Qt::red);
    list.Add(red);
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ui::TCanvas canvas;
    canvas.Painter = &painter;
    canvas.PixelsPerInch = 192;
    THtmlOptions options;
    options.Images = &list;
    options.Print = true;
    options.ResFactor = 2.0;
    THtmlResult result;
    ui::DrawHtml(canvas, QStringLiteral("<IMG src=\"idx:0\">"), image.rect(), options, result);
    // Painting is ended before the pixels are read.
    painter.end();
    EXPECT_EQ(Extent(image, Reddish), QRect(1, 0, 40, 40));
    EXPECT_EQ(result.YSize, 40);
    EXPECT_EQ(result.XSize, 40);
}

TEST(DrawHtmlRender, HoverColoursOnlyOnTheHoveredLink) {
    THtmlOptions options;
    options.HoverUnderlineOnly = true;
    // HoverLink 2 names the second link, counted from 1 like MouseLink.
    options.HoverLink = 2;
    options.HoverColor = platform::clLime;
    options.HoverFontColor = platform::clWhite;
    const Drawn d = Draw(QStringLiteral("<A href=\"1\">XXXX</A> <A href=\"2\">XXXX</A>"), {200, 40}, options);
    const QRect lime = Extent(d.image, [](QColor c) { return c == QColor(0, 255, 0); });
    ASSERT_FALSE(lime.isNull());
    EXPECT_GT(lime.left(), d.result.XSize / 2 - 4);  // only behind the second link
}

// FocusLink 1 is the second link, counted from 0. The focus rectangle adds pixels that reach at
// least as far right, and as high, as the plain drawing's ink.
TEST(DrawHtmlRender, FocusRectangleAroundTheFocusLink) {
    THtmlOptions options;
    options.FocusLink = 1;
    const Drawn plain = Draw(QStringLiteral("<A href=\"1\">XX</A> <A href=\"2\">XX</A>"));
    const Drawn focused = Draw(QStringLiteral("<A href=\"1\">XX</A> <A href=\"2\">XX</A>"), {200, 40}, options);
    EXPECT_EQ(focused.result.FocusAnchor, QStringLiteral("2"));
    const QRect before = Extent(plain.image, NotWhite);
    const QRect after = Extent(focused.image, NotWhite);
    EXPECT_GE(after.right(), before.right());
    EXPECT_LE(after.top(), before.top());
    EXPECT_GT(CountPixels(focused.image, NotWhite), CountPixels(plain.image, NotWhite));
}

}  // namespace
