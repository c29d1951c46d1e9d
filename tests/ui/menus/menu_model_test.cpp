/*
 * Tests the menu model. It covers the default look of ToxPopupMenu, and the item tree, where each
 * item finds its parent and root through the menus. It checks inheritance of sub-menu properties:
 * each item copies its parent's value until a Parent* flag is cleared, and setting the flag back
 * fetches the inherited value again. It also covers Qt property access by name, the 128-step
 * TGradient, and TMenuStrings, which edits a caption as lines separated by "||".
 */
#include "ui/menus/caption_strings.h"
#include "ui/menus/gradient.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include "ui/font.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

using namespace ui;
using platform::clMenu;
using platform::RGB;

TEST(ToxPopupMenu, Defaults) {
    ToxPopupMenu menu;
    EXPECT_EQ(menu.Style(), ToxMenuEnums::oxmWin95);
    EXPECT_EQ(menu.Options(), ToxmOptions(ToxMenuEnums::oxmMultiLine));
    EXPECT_EQ(menu.Color(), clMenu);
    EXPECT_EQ(menu.SelectionStyle(), ToxMenuEnums::oxmNormSel);
    EXPECT_FALSE(menu.OwnerDraw());
    EXPECT_EQ(menu.Banner().Width(), 17);
    EXPECT_FALSE(menu.Banner().Vertical());
    EXPECT_EQ(menu.Banner().Color(), 8421504);
    EXPECT_EQ(menu.Banner().Gradient(), platform::clWhite);
    EXPECT_EQ(menu.Banner().FontColor(), platform::clWhite);
    EXPECT_EQ(menu.Banner().Font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(FontSize(menu.Banner().Font()), 8);
    EXPECT_TRUE(menu.Banner().Enabled());
    EXPECT_TRUE(menu.Banner().AutoSize());
    EXPECT_EQ(menu.Background().Style(), ToxMenuEnums::oxmSolid);
}

// A menu with two top-level items; the first has a sub-item with a sub-item of its own.
struct Tree {
    ToxPopupMenu menu;
    // All four items are created with the menu as their QObject parent, so the menu's destruction
    // removes them.
    ToxMenuItem *a = new ToxMenuItem(QStringLiteral("A"), &menu);
    ToxMenuItem *b = new ToxMenuItem(QStringLiteral("B"), &menu);
    ToxMenuItem *a1 = new ToxMenuItem(QStringLiteral("A1"), &menu);
    ToxMenuItem *a11 = new ToxMenuItem(QStringLiteral("A11"), &menu);
    // Only a and b go onto the menu itself. a1 and a11 hang below through Add, which gives three
    // levels for the propagation tests.
    Tree() {
        menu.addAction(a);
        menu.addAction(b);
        a->Add(a1);
        a1->Add(a11);
    }
};

TEST(ToxMenuItem, ParentsAndRootAreFoundThroughTheMenus) {
    Tree t;
    // A top-level item has no parent item. RootMenu climbs two levels from a11 to reach the menu,
    // and MenuIndex is the position among the menu's actions.
    EXPECT_EQ(t.a->ParentItem(), nullptr);
    EXPECT_EQ(t.a1->ParentItem(), t.a);
    EXPECT_EQ(t.a11->ParentItem(), t.a1);
    EXPECT_EQ(t.a11->RootMenu(), &t.menu);
    EXPECT_EQ(t.b->MenuIndex(), 1);
    EXPECT_TRUE(t.a->HasSubItems());
    EXPECT_FALSE(t.b->HasSubItems());
}

TEST(ToxMenuItem, ColourPropagationStopsAtAClearedFlagAndContinuesFromThere) {
    struct Case {
        const char *name;
        bool a1Flag;
        platform::TColor wantA, wantB, wantA1, wantA11;
    };
    const platform::TColor red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // In the second case, a1 gets its own colour before the menu colour changes. Red then stops at
    // a1, and a11 keeps the blue it inherited from a1.
    const Case cases[] = {
        {"all inherit", true, red, red, red, red},
        {"a1 keeps its own", false, red, red, blue, blue},
    };
    for (const Case &c : cases) {
        Tree t;
        if (!c.a1Flag)
            t.a1->SetSubMenuColor(blue);  // clears ParentSubMenuColor, passes blue down
        EXPECT_EQ(t.a1->ParentSubMenuColor(), c.a1Flag) << c.name;
        t.menu.SetColor(red);
        EXPECT_EQ(t.a->SubMenuColor(), c.wantA) << c.name;
        EXPECT_EQ(t.b->SubMenuColor(), c.wantB) << c.name;
        EXPECT_EQ(t.a1->SubMenuColor(), c.wantA1) << c.name;
        EXPECT_EQ(t.a11->SubMenuColor(), c.wantA11) << c.name;
        // a11's flag is never cleared, so it always follows a1, whichever value a1 holds.
        EXPECT_TRUE(t.a11->ParentSubMenuColor()) << c.name;
    }
}

TEST(ToxMenuItem, SettingAParentFlagBackFetchesTheInheritedValue) {
    Tree t;
    t.a->SetSubMenuFont3D(ToxMenuEnums::ox3Raised);
    EXPECT_EQ(t.a1->Font3D(), ToxMenuEnums::ox3Raised);  // passed down at once
    t.a1->SetFont3D(ToxMenuEnums::ox3Shadow);
    EXPECT_FALSE(t.a1->ParentFont3D());
    // Once a1 has its own value, changes further up no longer reach it.
    t.a->SetSubMenuFont3D(ToxMenuEnums::ox3Inset);
    EXPECT_EQ(t.a1->Font3D(), ToxMenuEnums::ox3Shadow);
    t.a1->SetParentFont3D(true);
    // Restoring the flag pulls the parent's current value (ox3Inset), not the one a1 had before it
    // was cleared (ox3Raised).
    EXPECT_EQ(t.a1->Font3D(), ToxMenuEnums::ox3Inset);
    EXPECT_TRUE(t.a1->ParentFont3D());
}

TEST(ToxMenuItem, FontsBannersAndBackgroundsFollowTheirParent) {
    Tree t;
    QFont font(QStringLiteral("Courier New"));
    SetFontHeight(font, -14);
    t.menu.SetFont(font);
    EXPECT_EQ(t.a->Font(), font);      // top-level items take the menu's font
    // The font travels two levels: menu, then a's SubMenuFont, then a1.
    EXPECT_EQ(t.a1->Font(), font);     // from a's SubMenuFont, itself from the menu
    t.menu.Banner().SetWidth(30);
    EXPECT_EQ(t.a->SubMenuBanner().Width(), 30);
    EXPECT_EQ(t.a11->SubMenuBanner().Width(), 30);
    // Editing an item's own sub-menu background clears its inherit flag, and the new gradient
    // passes on to a11.
    t.a1->SubMenuBackground().SetGradient(RGB(1, 2, 3));
    EXPECT_FALSE(t.a1->ParentSubMenuBackground());
    EXPECT_EQ(t.a11->SubMenuBackground().Gradient(), RGB(1, 2, 3));
    t.menu.Background().SetGradient(RGB(9, 9, 9));
    EXPECT_EQ(t.a->SubMenuBackground().Gradient(), RGB(9, 9, 9));
    // The menu's new gradient reaches a but stops at a1, whose flag was cleared above.
    EXPECT_EQ(t.a1->SubMenuBackground().Gradient(), RGB(1, 2, 3));
}

TEST(ToxPopupMenu, PropertiesCanBeSetByName) {
    ToxPopupMenu menu;
    // Colours go through the property system as int. The Background object is reached as a
    // QObject* and edited by name. The enum style is passed as a QVariant of the enum type.
    EXPECT_TRUE(menu.setProperty("Color", static_cast<int>(platform::clWhite)));
    EXPECT_EQ(menu.Color(), platform::clWhite);
    auto *background = menu.property("Background").value<QObject *>();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->setProperty("Gradient", static_cast<int>(platform::clBtnShadow)));
    EXPECT_EQ(menu.Background().Gradient(), platform::clBtnShadow);
    EXPECT_TRUE(background->setProperty("Style", QVariant::fromValue(ToxMenuEnums::oxmHorzGradient)));
    EXPECT_EQ(menu.Background().Style(), ToxMenuEnums::oxmHorzGradient);
    QFont font = menu.property("Font").value<QFont>();
    font.setFamily(QStringLiteral("Verdana"));
    EXPECT_TRUE(menu.setProperty("Font", font));
    EXPECT_EQ(menu.Font().family(), QStringLiteral("Verdana"));
}

TEST(TGradient, TableAndBands) {
    TGradient g;
    // The default gradient runs from white to black in 128 entries, index 0 to 127. Index 127: 255
    // - trunc(255 / 128 * 127) = 255 - 253 = 2.
    EXPECT_EQ(g.GetColor(0), platform::clWhite);
    EXPECT_EQ(g.GetColor(1), RGB(254, 254, 254));  // 255 - trunc(255 / 128 * 1)
    EXPECT_EQ(g.GetColor(127), RGB(2, 2, 2));      // one step short of black
    EXPECT_THROW(g.GetColor(128), EInvalidIndex);
    EXPECT_THROW(g.GetColor(-1), EInvalidIndex);
    g.SetBeginColor(RGB(0, 0, 0));
    // With both ends black, every entry is black.
    EXPECT_EQ(g.GetColor(5), RGB(0, 0, 0));

    struct Case {
        int width;
        int bandWidth;
    };
    // The band width is trunc(w + 1), where w = width / 128. For 64 pixels, w = 0.5 and bands are
    // 1 wide. For 256 pixels, w = 2 and bands are 3 wide, overlapping the next band by one pixel.
    for (const Case c : {Case{64, 1}, Case{256, 3}}) {
        TGradient grey;
        QImage img(c.width, 2, QImage::Format_RGB32);
        img.fill(Qt::red);
        QPainter p(&img);
        TCanvas canvas;
        canvas.Painter = &p;
        grey.DrawHorizontal(canvas, {0, 0, c.width, 2});
        p.end();
        // Band i starts at trunc(w * i); later bands paint over the earlier ones' extra pixel.
        const double w = c.width / 128.0;
        for (int i = 0; i < 128; ++i) {
            const int x = static_cast<int>(w * i);
            const int next = static_cast<int>(w * (i + 1));
            // For width 64, bands 0 and 1 both start at x = 0. Only band 1 is checked there, since
            // band 0 is painted over.
            if (next > x) {  // visible: not wholly covered by the next band
                const platform::TColor c8 = grey.GetColor(i);
                EXPECT_EQ(img.pixel(x, 0), qRgb(platform::GetRValue(c8), platform::GetGValue(c8), platform::GetBValue(c8)))
                    << c.width << " band " << i;
            }
        }
        // Nothing outside the rectangle's pixels stays red.
        for (int x = 0; x < c.width; ++x)
            EXPECT_NE(img.pixel(x, 1), qRgb(255, 0, 0));
        EXPECT_EQ(static_cast<int>(w + 1), c.bandWidth);
    }
}

TEST(TMenuStrings, LinesOfACaption) {
    QAction item(QStringLiteral("Erste||Zweite"));
    // TMenuStrings splits the action's text on "||". Each edit is written back into the text,
    // joined again with "||".
    TMenuStrings lines(&item);
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Get(0), QStringLiteral("Erste"));
    EXPECT_EQ(lines.Get(1), QStringLiteral("Zweite"));
    lines.Put(1, QStringLiteral("Dritte"));
    EXPECT_EQ(item.text(), QStringLiteral("Erste||Dritte"));
    lines.Insert(2, QString());
    // Inserting an empty line at the end leaves the text unchanged.
    EXPECT_EQ(item.text(), QStringLiteral("Erste||Dritte"));  // a trailing empty line is dropped
    lines.Delete(0);
    EXPECT_EQ(item.text(), QStringLiteral("Dritte"));
    lines.Clear();
    EXPECT_EQ(item.text(), QString());
    EXPECT_EQ(lines.Count(), 0);
}

}  // namespace
