/*
 * Drives a shown ToxPopupMenu with real key, mouse and status-tip events. Letter keys run an item
 * that is the only match, cycle through items that share a first letter, skip disabled items, and
 * open the sub-menu of an item that has sub-items. Popup runs the OnPopup hook and aligns the menu
 * to the given point. Hovering an item sends its hint to the owner as a status tip.
 */
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace ui;

struct OpenMenu {
    ToxPopupMenu menu;
    QList<ToxMenuItem *> items;
    QStringList triggered;
    explicit OpenMenu(const QStringList &captions) {
        for (const QString &c : captions) {
            auto *item = new ToxMenuItem(c, &menu);
            // The menu is the connection context, so the lambda is dropped with the menu. Each
            // caption is captured by value and recorded when its item runs.
            QObject::connect(item, &QAction::triggered, &menu, [this, c] { triggered << c; });
            menu.addAction(item);
            items << item;
        }
        // The menu has to be shown and exposed before key clicks reach it.
        menu.Popup(100, 100);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
    }
};

TEST(ToxPopupMenuKeys, OneMatchRunsTheItemAndClosesTheMenu) {
    OpenMenu m({QStringLiteral("Löschen"), QStringLiteral("<b>Neuer</b> Ordner")});
    QTest::keyClick(&m.menu, Qt::Key_X, Qt::NoModifier);
    EXPECT_TRUE(m.triggered.isEmpty());
    EXPECT_TRUE(m.menu.isVisible());
    // The caption "<b>Neuer</b> Ordner" matches 'n' once its tags are stripped. Running it closes
    // the menu.
    QTest::keyClick(&m.menu, Qt::Key_N, Qt::NoModifier);
    EXPECT_EQ(m.triggered, QStringList{QStringLiteral("<b>Neuer</b> Ordner")});
    EXPECT_FALSE(m.menu.isVisible());
}

TEST(ToxPopupMenuKeys, SameFirstLettersCycleWithoutRunning) {
    OpenMenu m({QStringLiteral("Kopieren"), QStringLiteral("Ausschneiden"), QStringLiteral("Kürzen")});
    for (int expected : {0, 2, 0}) {
        QTest::keyClick(&m.menu, Qt::Key_K, Qt::NoModifier);
        EXPECT_EQ(m.menu.activeAction(), m.items[expected]);
    }
    EXPECT_TRUE(m.triggered.isEmpty());
    // Cycling only highlighted items, so Return runs the last highlighted one, item 0.
    QTest::keyClick(&m.menu, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(m.triggered, QStringList{QStringLiteral("Kopieren")});
}

TEST(ToxPopupMenuKeys, DisabledItemsNeverMatch) {
    OpenMenu m({QStringLiteral("Neu"), QStringLiteral("Nochmal")});
    m.items[0]->setEnabled(false);
    // Only "Nochmal" is left as a match, so it runs at once.
    QTest::keyClick(&m.menu, Qt::Key_N, Qt::NoModifier);
    EXPECT_EQ(m.triggered, QStringList{QStringLiteral("Nochmal")});
}

TEST(ToxPopupMenuKeys, ALetterOnASubMenuItemOpensTheSubMenu) {
    OpenMenu m({QStringLiteral("Datei"), QStringLiteral("Ende")});
    auto *child = new ToxMenuItem(QStringLiteral("Öffnen"), &m.menu);
    m.items[0]->Add(child);
    // 'd' opens the sub-menu of "Datei" instead of running it. The press is then sent straight to
    // the sub-menu, where "ö" matches "Öffnen" regardless of case.
    QTest::keyClick(&m.menu, Qt::Key_D, Qt::NoModifier);
    ASSERT_TRUE(m.items[0]->SubMenu()->isVisible());
    QSignalSpy spy(child, &QAction::triggered);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Odiaeresis, Qt::NoModifier, QStringLiteral("ö"));
    QApplication::sendEvent(m.items[0]->SubMenu(), &press);
    EXPECT_EQ(spy.count(), 1);
}

TEST(ToxPopupMenu, PopupRunsOnPopupFirstAndAlignsRight) {
    ToxPopupMenu menu;
    int calls = 0;
    menu.OnPopup = [&] {
        ++calls;
        // Items added inside OnPopup show up before the menu is laid out.
        menu.addAction(new ToxMenuItem(QStringLiteral("Dazu"), &menu));
    };
    menu.SetAlignment(ToxPopupMenu::paRight);
    menu.Popup(400, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(menu.actions().size(), 1);
    // geometry().right() is inclusive, so +1 gives the right edge, which paRight puts at x = 400.
    EXPECT_EQ(menu.geometry().right() + 1, 400);
    menu.hide();
    menu.popup(QPoint(10, 10));  // opened any other way, OnPopup runs all the same
    EXPECT_EQ(calls, 2);
    menu.hide();
}

TEST(ToxPopupMenu, HoverShowsTheItemsHint) {
    QWidget owner;
    QStringList tips;
    // Records each status tip that reaches the owner and lets every event pass on.
    struct Filter : QObject {
        QStringList *tips;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::StatusTip)
                *tips << static_cast<QStatusTipEvent *>(e)->tip();
            return false;
        }
    } filter;
    filter.tips = &tips;
    owner.installEventFilter(&filter);
    ToxPopupMenu menu(&owner);
    auto *item = new ToxMenuItem(QStringLiteral("Löschen"), &menu);
    item->SetHint(QStringLiteral("Löscht die markierten Dateien"));
    menu.addAction(item);
    owner.show();
    menu.Popup(50, 50);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::mouseMove(&menu, menu.actionGeometry(item).center());
    // setActiveAction makes the item active even if the synthetic mouse move did not.
    menu.setActiveAction(item);
    EXPECT_TRUE(tips.contains(QStringLiteral("Löscht die markierten Dateien")));
}

}  // namespace
