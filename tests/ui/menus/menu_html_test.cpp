/*
 * Tests the HTML caption helpers. RemoveAccelerator drops the single accelerator mark.
 * MeasureMenuHtml sizes a caption into a rectangle. DrawMenuHtmlState paints a caption in its
 * enabled, disabled or selected state. Once RegisterMenuHtml is called, ordinary menu measuring
 * goes through the HTML path. The last test resets the class with SetMenuHtmlClass(nullptr), so
 * later tests measure plainly.
 */
#include "ui/menus/menu_html.h"

#include "ui/color.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QFontMetrics>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace ui;

// A '&' is removed only when a non-blank character and at least one more follow it. Doubled marks
// stay. Entities such as "&amp;" stay. Marks inside tags are removed like any other.
TEST(RemoveAccelerator, OnlyTheMarkGoes) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"&Einfügen", "Einfügen"},
        {"Ein&fügen", "Einfügen"},
        {"A & B", "A & B"},            // followed by a blank
        {"Text &x", "Text &x"},        // only one more character
        {"A&amp;B &Neu", "A&amp;B Neu"},  // entities are no marks
        {"A&&B", "A&&B"},
        {"&Drucken && Senden", "Drucken && Senden"},
        {"<b>&Neu</b>", "<b>Neu</b>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoveAccelerator(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MeasureMenuHtml, EmptyCaptionAndWidths) {
    TCanvas canvas;
    canvas.Font.setPixelSize(12);
    // The rectangle starts empty at (5,7). An empty caption keeps Left, gives zero width and takes
    // the height of one line of "gh".
    TRect r{5, 7, 5, 7};
    EXPECT_TRUE(MeasureMenuHtml(canvas, true, QString(), 0, r));
    EXPECT_EQ(r.Width(), 0);
    EXPECT_EQ(r.Left, 5);
    EXPECT_EQ(r.Height(), DefaultTextMetrics().TextExtent(canvas.Font, QStringLiteral("gh")).height());

    const QString long40 = QString(40, u'W') + QStringLiteral(" ") + QString(40, u'W');
    TRect wide{0, 0, 0, 0};
    MeasureMenuHtml(canvas, true, long40, 0, wide);  // laid out in 2000 pixels: one line
    TRect narrow{0, 0, 0, 0};
    MeasureMenuHtml(canvas, true, QStringLiteral("<b>Neu</b> und mehr"), 0, narrow);
    // Equal height to the empty caption shows that two 40-character runs joined by a blank still
    // fit on one line.
    EXPECT_EQ(wide.Height(), r.Height());
    EXPECT_GT(wide.Width(), 500);
    EXPECT_GT(narrow.Width(), 0);
}

// Renders "Einfügen" into a 120x20 white image. The font colour is red for a selected item and
// black otherwise, so tests can tell which colour the state drawing used.
QImage DrawCaption(bool enabled, bool selected) {
    QImage img(120, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TCanvas canvas;
    canvas.Painter = &p;
    canvas.Font.setPixelSize(14);
    canvas.FontColor = selected ? platform::clRed : platform::clBlack;
    DrawMenuHtmlState(canvas, enabled, QStringLiteral("Einfügen"), selected, {0, 0, 120, 20});
    p.end();
    return img;
}

bool Has(const QImage &img, QRgb c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == c)
                return true;
    return false;
}

// A disabled, unselected caption is drawn in grey 0x808080 with no black. A disabled, selected one
// uses the caller's FontColor instead of grey.
TEST(DrawMenuHtmlState, DisabledIsGreyUnlessSelected) {
    EXPECT_TRUE(Has(DrawCaption(false, false), qRgb(0x80, 0x80, 0x80)));
    EXPECT_FALSE(Has(DrawCaption(false, false), qRgb(0, 0, 0)));
    const QImage selected = DrawCaption(false, true);
    EXPECT_TRUE(Has(selected, qRgb(255, 0, 0)));  // the selection colour the caller set
    EXPECT_FALSE(Has(selected, qRgb(0x80, 0x80, 0x80)));
    EXPECT_TRUE(Has(DrawCaption(true, false), qRgb(0, 0, 0)));
}

TEST(TMenuHtml, MenusMeasureAndDrawCaptionsAsHtml) {
    RegisterMenuHtml();
    ToxPopupMenu menu;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    menu.SetFont(font);
    menu.SetOptions(ToxMenuEnums::oxmCustomFont);
    auto *item = new ToxMenuItem(QStringLiteral("<b>Neu</b>"), &menu);
    menu.addAction(item);
    bool passed = false;
    const QSize size = MeasureMenuItem(menu.InfoFor(item), passed);
    QFont bold = font;
    bold.setBold(true);
    // The tags are not measured as text.
    const int textW = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Neu"));
    // The width is the bold text width + 4 - kCheckWidth (the menu has no checks) + 2 * 12 (the
    // font's pixel size) + 5. This is the same formula as the plain measuring path, so the tags
    // add nothing.
    EXPECT_EQ(size.width(), textW + 4 - kCheckWidth + 2 * 12 + 5);
    SetMenuHtmlClass(nullptr);
}

}  // namespace
