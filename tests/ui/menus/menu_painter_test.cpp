/*
 * Tests how menu items are measured and painted. MeasureMenuItem derives sizes from font metrics,
 * a check column that one checked item adds for the whole menu, the banner, and the Win97 style.
 * The menu then lays items out at those sizes. DrawMenuItem paints separators, captions offset by
 * the check column, shortcuts (drawn even when OnDrawCaption takes over the caption) and grayed
 * text. The file also checks DrawFrame3D, AdjustLuminance, FitTextWithEllipsis, SplitCaptionLines
 * and the look of TTextoxPopupMenu.
 */
#include "ui/menus/menu_painter.h"

#include "ui/color.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/menus/text_popup_menu.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace ui;

QRgb Rgb(platform::TColor c) {
    // ColorToRGB turns system colour constants such as clBtnShadow into plain RGB, so they can be
    // compared with image pixels.
    const platform::TColor v = ColorToRGB(c);
    return qRgb(platform::GetRValue(v), platform::GetGValue(v), platform::GetBValue(v));
}

// A white picture with a canvas on it.
struct Picture {
    QImage image;
    QPainter painter;
    TCanvas canvas;
    // The painter stays active on the image from construction until Done ends it. Read the image
    // only through Done's result.
    Picture(int w, int h) : image(w, h, QImage::Format_RGB32) {
        image.fill(Qt::white);
        painter.begin(&image);
        canvas.Painter = &painter;
    }
    QImage Done() {
        painter.end();
        return image;
    }
};

// The size the measuring must give for a one-line caption, from the font's metrics.
QSize Expected(const QString &caption, const QFont &font, int extraW, int extraH, bool checks) {
    const QFontMetrics fm(font);
    // TextShowMnemonic keeps '&' out of the width. The height is the larger of the text's bounding
    // box and the font height, so short captions still get a full line.
    const QRect t = fm.boundingRect(QRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
    const int textH = std::max(t.height(), fm.height());
    // For example, with a 12 px font and no checks, the width is textW + 4 - kCheckWidth + 24 + 5.
    // With checks, the kCheckWidth term drops out, so the check column stays.
    int w = t.width() + extraW + 4 - (checks ? 0 : kCheckWidth) + 2 * font.pixelSize() + 5;
    return {w, textH + extraH + 4};
}

struct Menu {
    ToxPopupMenu menu;
    QFont font;
    Menu() {
        font = QFont(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        menu.SetFont(font);
        // With oxmCustomFont the menu's own 12 px font is used, which is the font Expected is
        // computed from.
        menu.SetOptions(ToxMenuEnums::oxmCustomFont | ToxMenuEnums::oxmMultiLine);
    }
    ToxMenuItem *Add(const QString &caption) {
        auto *item = new ToxMenuItem(caption, &menu);
        menu.addAction(item);
        return item;
    }
    QSize Measure(QAction *a) {
        bool passed = false;
        // The passed out-value is ignored here; one test further down checks it.
        return MeasureMenuItem(menu.InfoFor(a), passed);
    }
};

TEST(MeasureMenuItem, SizesFollowTheCaptionChecksAndBanner) {
    Menu m;
    ToxMenuItem *hello = m.Add(QStringLiteral("Hallo"));
    ToxMenuItem *sep = m.Add(QStringLiteral("-"));
    EXPECT_EQ(m.Measure(hello), Expected(QStringLiteral("Hallo"), m.font, 0, 0, false));
    // A "-" caption is a separator, with a fixed height of 8 whatever the font.
    EXPECT_EQ(m.Measure(sep).height(), 8);

    // One checked item gives every item of the menu its check column.
    ToxMenuItem *checked = m.Add(QStringLiteral("An"));
    checked->SetChecked(true);
    EXPECT_EQ(m.Measure(hello), Expected(QStringLiteral("Hallo"), m.font, 0, 0, true));

    // A horizontal banner makes the first item taller; a vertical one widens the first column.
    m.menu.SetOptions(m.menu.Options() | ToxMenuEnums::oxmBanner);
    // A horizontal banner adds its default width of 17 to the height of the first item only. The
    // third item, "An", keeps its plain size.
    EXPECT_EQ(m.Measure(hello), Expected(QStringLiteral("Hallo"), m.font, 0, 17, true));
    EXPECT_EQ(m.Measure(checked), Expected(QStringLiteral("An"), m.font, 0, 0, true));
    m.menu.Banner().SetVertical(true);
    bool passed = false;
    // A vertical banner adds the 17 to the width instead, and the height gets nothing.
    EXPECT_EQ(MeasureMenuItem(m.menu.InfoFor(hello), passed), Expected(QStringLiteral("Hallo"), m.font, 17, 0, true));
    EXPECT_FALSE(passed);

    // Win97 reserves a square as wide as the item is high and never a check column.
    m.menu.SetOptions(ToxMenuEnums::oxmCustomFont);
    m.menu.SetStyle(ToxMenuEnums::oxmWin97);
    const QSize base = Expected(QStringLiteral("Hallo"), m.font, 0, 0, false);
    EXPECT_EQ(m.Measure(hello), QSize(base.width() + base.height(), base.height()));
}

TEST(MeasureMenuItem, TheMenuLaysItemsOutAtTheMeasuredSizes) {
    Menu m;
    ToxMenuItem *a = m.Add(QStringLiteral("Kurz"));
    ToxMenuItem *sep = m.Add(QStringLiteral("-"));
    ToxMenuItem *b = m.Add(QStringLiteral("Ein längerer Eintrag"));
    m.menu.adjustSize();
    // Every item gets the width of the widest measured item plus kSystemExtraWidth. The window
    // adds a frame on each side.
    const int width = std::max(m.Measure(a).width(), m.Measure(b).width()) + ToxMenuBase::kSystemExtraWidth;
    EXPECT_EQ(m.menu.ItemRect(a), (TRect{0, 0, width, m.Measure(a).height()}));
    EXPECT_EQ(m.menu.ItemRect(sep).Height(), 8);
    // Items stack from y = 0 with no gaps, so b starts below a's height plus the 8-pixel
    // separator.
    EXPECT_EQ(m.menu.ItemRect(b).Top, m.Measure(a).height() + 8);
    EXPECT_EQ(m.menu.width(), width + 2 * ToxMenuBase::kFrameWidth);
}

TEST(DrawMenuItem, SeparatorIsAShadowLineAboveAHighlightLine) {
    Menu m;
    ToxMenuItem *sep = m.Add(QStringLiteral("-"));
    Picture p(40, 8);
    DrawMenuItem(m.menu.InfoFor(sep), p.canvas, {0, 0, 40, 8}, false, false);
    const QImage img = p.Done();
    for (int x : {0, 20, 39}) {
        // In an 8-pixel-high rectangle, the shadow line lies on row 3 and the highlight on row 4.
        // Rows 2 and 5 keep the white ground across the full width.
        EXPECT_EQ(img.pixel(x, 3), Rgb(platform::clBtnShadow));
        EXPECT_EQ(img.pixel(x, 4), Rgb(platform::clBtnHighlight));
        EXPECT_EQ(img.pixel(x, 2), qRgb(255, 255, 255));
        EXPECT_EQ(img.pixel(x, 5), qRgb(255, 255, 255));
    }
}

TEST(DrawMenuItem, CaptionStartsAfterTheCheckColumnOnlyWhenTheMenuHasChecks) {
    Menu m;
    ToxMenuItem *a = m.Add(QStringLiteral("Eins"));
    ToxMenuItem *b = m.Add(QStringLiteral("Zwei"));
    TRect seen;
    int shortcuts = 0;
    // Returning true tells DrawMenuItem the caption is drawn. The lambda only records the
    // rectangle it was given.
    m.menu.OnDrawCaption = [&](QAction *, TCanvas &, bool, const QString &, const TRect &r) {
        seen = r;
        return true;
    };
    Picture p(120, 20);
    DrawMenuItem(m.menu.InfoFor(a), p.canvas, {0, 0, 120, 20}, false, false);
    EXPECT_EQ(seen.Left, 4);
    EXPECT_EQ(seen.Top, 2);
    b->SetChecked(true);
    DrawMenuItem(m.menu.InfoFor(a), p.canvas, {0, 0, 120, 20}, false, false);
    // The check is on item b, but item a's caption still moves right by kCheckWidth, because the
    // column belongs to the whole menu.
    EXPECT_EQ(seen.Left, kCheckWidth + 4);
    (void)shortcuts;
}

TEST(DrawMenuItem, APainterThatAnswersStillLeavesTheShortcutToTheMenu) {
    Menu m;
    ToxMenuItem *a = m.Add(QStringLiteral("Kopieren"));
    a->SetShortCut(QKeySequence(QStringLiteral("Ctrl+C")));
    m.menu.OnDrawCaption = [](QAction *, TCanvas &, bool, const QString &, const TRect &) { return true; };
    Picture p(200, 20);
    DrawMenuItem(m.menu.InfoFor(a), p.canvas, {0, 0, 200, 20}, false, false);
    const QImage img = p.Done();
    const int keysWidth = QFontMetrics(m.font).horizontalAdvance(QStringLiteral("Ctrl+C"));
    // x0 is where the right-aligned "Ctrl+C" should begin: the right edge less the text,
    // kCheckWidth and a 4-pixel margin. One pixel of slack is allowed on its left.
    const int x0 = 200 - keysWidth - kCheckWidth - 4;
    int inkLeft = 0, inkRight = 0;
    const QRgb ground = Rgb(platform::clMenu);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            if (img.pixel(x, y) != ground)
                ++(x < x0 - 1 ? inkLeft : inkRight);
    // All ink must lie at or right of the shortcut, since the handler drew no caption.
    EXPECT_EQ(inkLeft, 0);  // no caption drawn by the menu
    EXPECT_GT(inkRight, 0);
}

TEST(DrawMenuItem, GrayedTextIsEngravedOrFlatWhenSelected) {
    Menu m;
    ToxMenuItem *a = m.Add(QStringLiteral("Einfügen"));
    a->setEnabled(false);
    const auto colours = [&](bool selected) {
        Picture p(120, 20);
        // The item is disabled. Unselected, it is engraved in shadow and highlight colours.
        // Selected, it is drawn flat in the shadow colour on the selection colour, with no
        // highlight pixels.
        DrawMenuItem(m.menu.InfoFor(a), p.canvas, {0, 0, 120, 20}, selected, true);
        const QImage img = p.Done();
        std::set<QRgb> out;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 120; ++x)
                out.insert(img.pixel(x, y));
        return out;
    };
    const std::set<QRgb> engraved = colours(false);
    EXPECT_TRUE(engraved.count(Rgb(platform::clBtnShadow)));
    EXPECT_TRUE(engraved.count(Rgb(platform::clBtnHighlight)));
    const std::set<QRgb> flat = colours(true);
    EXPECT_TRUE(flat.count(Rgb(platform::clBtnShadow)));
    EXPECT_TRUE(flat.count(Rgb(platform::clHighlight)));
    EXPECT_FALSE(flat.count(Rgb(platform::clBtnHighlight)));
}

TEST(DrawFrame3D, RingsCornersAndTheReturnedRectangle) {
    Picture p(8, 8);
    TRect r{0, 0, 5, 4};
    // The frame is one pixel wide, with black on top and left and red on bottom and right. Corners
    // (4,0) and (0,3) take the bottom-right colour. The rectangle shrinks by one on every side to
    // {1,1,4,3}, and (5,4), outside it, stays white.
    DrawFrame3D(p.canvas, r, platform::clBlack, 1, platform::clRed);
    EXPECT_EQ(r, (TRect{1, 1, 4, 3}));
    const QImage img = p.Done();
    EXPECT_EQ(img.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(0, 2), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(4, 0), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(0, 3), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(4, 3), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(5, 4), qRgb(255, 255, 255));

    Picture q(8, 8);
    TRect same{1, 1, 7, 7};
    // With width -2, two rings are drawn and the rectangle comes back unchanged. A clNone side
    // draws nothing.
    DrawFrame3D(q.canvas, same, platform::clNone, -2, platform::clBlack);
    EXPECT_EQ(same, (TRect{1, 1, 7, 7}));
    const QImage two = q.Done();
    EXPECT_EQ(two.pixel(1, 1), qRgb(255, 255, 255));  // clNone draws nothing
    EXPECT_EQ(two.pixel(6, 6), qRgb(0, 0, 0));
    EXPECT_EQ(two.pixel(5, 5), qRgb(0, 0, 0));        // second ring

    // A lightness pseudo-colour changes the pixels under the line.
    Picture l(4, 4);
    l.image.fill(qRgb(128, 128, 128));
    TRect lr{0, 0, 4, 4};
    DrawFrame3D(l.canvas, lr, 0x30000000 | (256 + 20), 1, platform::clNone);
    const QImage lighter = l.Done();
    // The left column moves from 128 to 148 grey. The clNone bottom-right corner (3,3) keeps the
    // original 128.
    EXPECT_EQ(lighter.pixel(0, 1), qRgb(148, 148, 148));
    EXPECT_EQ(lighter.pixel(3, 3), qRgb(128, 128, 128));
}

TEST(AdjustLuminance, StepsAndCache) {
    const platform::TColor grey = platform::RGB(128, 128, 128);  // lightness 120
    EXPECT_EQ(AdjustLuminance(grey, 0), grey);
    // A step of 0 returns the input unchanged, and so does the colour -1.
    EXPECT_EQ(AdjustLuminance(-1, 20), -1);
    EXPECT_EQ(AdjustLuminance(grey, 20), platform::RGB(148, 148, 148));
    EXPECT_EQ(AdjustLuminance(grey, 20), platform::RGB(148, 148, 148));  // from the cache
    EXPECT_EQ(AdjustLuminance(grey, 4), platform::RGB(191, 191, 191));    // 120 + 4 * (120 div 8)
    EXPECT_EQ(AdjustLuminance(grey, -4), platform::RGB(63, 63, 63));      // 120 - 4 * (120 div 8)
    // Large negative steps end at black.
    EXPECT_EQ(AdjustLuminance(grey, -300), platform::RGB(0, 0, 0));
    // After many other colours pass through the cache, the same input still gives one stable
    // result.
    for (int i = 0; i < 40; ++i)  // more colours than slots
        AdjustLuminance(platform::RGB(static_cast<std::uint8_t>(i), 0, 0), 30);
    EXPECT_EQ(AdjustLuminance(grey, 30), AdjustLuminance(grey, 30));
}

TEST(FitTextWithEllipsis, CutsToTheWidth) {
    TCanvas canvas;
    canvas.Font.setPixelSize(12);
    // A width of 0 returns the text untouched. A width too narrow for any character leaves only
    // "...".
    EXPECT_EQ(FitTextWithEllipsis(canvas, QStringLiteral("Text bearbeiten"), 0), QStringLiteral("Text bearbeiten"));
    EXPECT_EQ(FitTextWithEllipsis(canvas, QStringLiteral("Text bearbeiten"), 1), QStringLiteral("..."));
    const QString cut = FitTextWithEllipsis(canvas, QStringLiteral("Text bearbeiten"), 60);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
    EXPECT_LE(QFontMetrics(canvas.Font).horizontalAdvance(cut), 60);
}

TEST(SplitCaptionLines, CountsLines) {
    QString text = QStringLiteral("a||b||c");
    // Each "||" becomes CRLF in place, and the count is the number of lines.
    EXPECT_EQ(SplitCaptionLines(text), 3);
    EXPECT_EQ(text, QStringLiteral("a\r\nb\r\nc"));
}

TEST(TTextoxPopupMenu, LooksAsDesigned) {
    TTextoxPopupMenu menu;
    menu.adjustSize();
    QAction *paste = menu.PasteItem();
    const TRect r = menu.ItemRect(paste);
    EXPECT_EQ(r.Left, 0);
    Picture p(menu.ClientRect().Width(), menu.ClientRect().Height());
    DrawMenuItem(menu.InfoFor(paste), p.canvas, r, false, false);
    const QImage img = p.Done();
    // A grey strip 17 pixels wide down the left side, then the gradient from light blue to yellow.
    EXPECT_EQ(img.pixel(0, r.Top + 1), qRgb(128, 128, 128));
    EXPECT_EQ(img.pixel(16, r.Top + 1), qRgb(128, 128, 128));
    const QRgb left = img.pixel(17, r.Bottom - 1);
    const QRgb right = img.pixel(r.Right - 1, r.Bottom - 1);
    EXPECT_GT(qBlue(left), 200);
    EXPECT_GT(qRed(right), 240);
    EXPECT_GT(qGreen(right), 240);
    EXPECT_LT(qBlue(right), 20);
}

}  // namespace
