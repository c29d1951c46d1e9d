/*
 * Checks the column-chooser popup of a tree header and the saving and restoring of the header
 * layout. ColumnTree binds a three-row tree, gives it the given columns and a shown header, and
 * ties the link's header popup to that tree. Each test then changes the header through
 * QHeaderView, calls Populate or opens the menu, and reads the resulting ToxMenuItem actions. The
 * layout tests point LARKSPAN_COMMON_DOCUMENTS at a temporary folder, so saved files land under
 * LK-ClientRoot/default there.
 */
#include "tree_fixture.h"

#include "support/test_support.h"
#include "ui/handler_guard.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/tree/header_popup_menu.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace ui;

namespace {

// A bound tree in column mode: a visible header with the given columns.
struct ColumnTree : treetest::BoundTree {
    explicit ColumnTree(const QStringList &captions) : BoundTree(treetest::names(3)) {
        QList<TVirtualTreeColumn> columns;
        for (const QString &caption : captions)
            columns.append({caption, caption + QStringLiteral(" (Hinweis)"), -1});
        tree->SetColumns(columns);
        tree->setHeaderHidden(false);
        // The link supplies the popup; SetPopupComponent binds it to this tree, whose header
        // Populate reads.
        menu = link->HeaderPopup();
        menu->SetPopupComponent(tree.get());
    }
    QHeaderView &header() const { return *tree->header(); }
    QStringList captions() const {
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->text();
        return out;
    }
    // Actions are read in menu order, so an index matches a column only while display order and
    // logical order agree and no column is left out.
    ToxMenuItem *item(int index) const { return qobject_cast<ToxMenuItem *>(menu->actions().at(index)); }

    TVTHeaderPopupMenu *menu = nullptr;
};

}  // namespace

TEST(HeaderPopupMenu, OneCheckItemPerColumnAndTheLastVisibleStays) {
    ColumnTree t({"Name", "Datum"});
    EXPECT_EQ(t.menu->Caption(), "Spalten");
    EXPECT_EQ(t.menu->parent(), t.tree.get());
    t.header().hideSection(1);
    // Populate builds one checkable item per column, with the column index as its Tag and the
    // column's visibility as its check mark.
    ASSERT_TRUE(t.menu->Populate());
    ASSERT_EQ(t.captions(), (QStringList{"Name", "Datum"}));
    EXPECT_EQ(t.item(0)->Tag(), 0);
    EXPECT_EQ(t.item(0)->Hint(), "Name (Hinweis)");
    EXPECT_TRUE(t.item(0)->Checked());
    EXPECT_FALSE(t.item(0)->isEnabled());  // the one visible column
    EXPECT_FALSE(t.item(1)->Checked());
    EXPECT_TRUE(t.item(1)->isEnabled());
    // Populating again frees the old items.
    t.header().showSection(1);
    // A second Populate replaces the items, so the count stays at two and the enabled state
    // follows the header again.
    ASSERT_TRUE(t.menu->Populate());
    ASSERT_EQ(t.menu->actions().size(), 2);
    EXPECT_TRUE(t.item(0)->isEnabled());
}

TEST(HeaderPopupMenu, EventAnswersDisableOrLeaveOutItems) {
    ColumnTree t({"Name", "Datum", "Größe"});
    t.header().hideSection(2);
    std::vector<int> asked;
    // The event is asked once per column, in order, with apNormal; setting apHidden leaves the
    // item out, while apDisabled keeps it but greys it.
    t.menu->OnAddHeaderPopupItem = [&](TVTHeaderPopupMenu &, int column, TVTHeaderPopupMenu::TAddPopupItemType &cmd) {
        asked.push_back(column);
        EXPECT_EQ(cmd, TVTHeaderPopupMenu::apNormal);
        if (column == 1)
            cmd = TVTHeaderPopupMenu::apHidden;
        if (column == 2)
            cmd = TVTHeaderPopupMenu::apDisabled;
    };
    ASSERT_TRUE(t.menu->Populate());
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(t.captions(), (QStringList{"Name", "Größe"}));
    // The left-out column still counts as visible: "Name" is not the last one.
    EXPECT_TRUE(t.item(0)->isEnabled());
    EXPECT_FALSE(t.item(1)->isEnabled());
}

TEST(HeaderPopupMenu, DisplayOrderOrIndexOrder) {
    ColumnTree t({"A", "B", "C"});
    // Moving logical column 2 to the front changes only the display order; Populate follows that
    // order unless poOriginalOrder asks for index order.
    t.header().moveSection(2, 0);
    ASSERT_TRUE(t.menu->Populate());
    EXPECT_EQ(t.captions(), (QStringList{"C", "A", "B"}));
    t.menu->VTOptions = TVTHeaderPopupMenu::poOriginalOrder;
    ASSERT_TRUE(t.menu->Populate());
    EXPECT_EQ(t.captions(), (QStringList{"A", "B", "C"}));
}

TEST(HeaderPopupMenu, ClickingAnItemTogglesTheColumn) {
    ColumnTree t({"Name", "Datum", "Größe"});
    std::vector<std::pair<int, bool>> changes;
    // Called with the column's visibility as it was before the click.
    t.menu->OnColumnChange = [&](TVTHeaderPopupMenu &, int column, bool visible) {
        changes.emplace_back(column, visible);
    };
    ASSERT_TRUE(t.menu->Populate());
    // Triggering an item toggles both the column and its check mark.
    t.item(2)->trigger();
    EXPECT_TRUE(t.header().isSectionHidden(2));
    EXPECT_FALSE(t.item(2)->Checked());
    // The highest visible column takes the width left.
    EXPECT_EQ(t.tree->AutoSizeColumn(), 1);
    // Only the auto-size column stretches; the others stay resizable by the user.
    EXPECT_EQ(t.header().sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(t.header().sectionResizeMode(0), QHeaderView::Interactive);
    t.item(2)->trigger();
    EXPECT_FALSE(t.header().isSectionHidden(2));
    EXPECT_EQ(t.tree->AutoSizeColumn(), 2);
    // The event hears the visibility before the click.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{2, true}, {2, false}}));
}

TEST(HeaderPopupMenu, LayoutItemsOnlyForALayoutFileWithoutAutoSave) {
    ColumnTree t({"Name", "Datum"});
    ASSERT_TRUE(t.menu->Populate());
    EXPECT_EQ(t.captions().size(), 2);
    // Layout items appear once LayoutName is set and AutoSaveLayout is off: a separator, then save
    // and restore.
    t.link->LayoutName = "\\Liste.layout\\";
    ASSERT_TRUE(t.menu->Populate());
    EXPECT_EQ(t.captions(), (QStringList{"Name", "Datum", "-", "Sichern", "Wiederherstellen"}));
    EXPECT_TRUE(t.menu->actions().at(2)->isSeparator());
    t.link->AutoSaveLayout = true;
    ASSERT_TRUE(t.menu->Populate());
    EXPECT_EQ(t.captions().size(), 2);
    // Switched off: no items and no menu.
    t.link->HeaderPopupDisabled = true;
    // With the popup switched off, Populate reports false and leaves the menu empty, and Popup
    // then shows nothing.
    EXPECT_FALSE(t.menu->Populate());
    EXPECT_TRUE(t.menu->actions().isEmpty());
    t.menu->Popup(50, 50);
    EXPECT_FALSE(t.menu->isVisible());
}

TEST(HeaderPopupMenu, RightClickOnTheHeaderOpensIt) {
    ColumnTree t({"Name", "Datum"});
    // A mouse context-menu event on the header viewport, given the same point in local and global
    // form, opens the menu; the wait for it lasts up to five seconds.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), t.header().viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(t.header().viewport(), &click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.menu->isVisible(); }, 5000));
    EXPECT_EQ(t.captions(), (QStringList{"Name", "Datum"}));
    t.menu->hide();
}

TEST(HeaderLayout, SavedAndRestoredWithEveryColumnVisibleAgain) {
    testsupport::TempDir documents;
    // Saved layouts go below this variable's folder; the backslashes around LayoutName do not
    // reach the file name, which is Dateiliste.hdr.
    testsupport::ScopedEnv env("LARKSPAN_COMMON_DOCUMENTS", documents.path().c_str());
    ColumnTree t({"Name", "Datum", "Größe"});
    t.link->LayoutName = "\\Dateiliste.hdr\\";
    t.link->RestoreLayout();  // no file yet: nothing happens
    t.header().resizeSection(0, 120);
    t.header().moveSection(2, 0);
    t.header().hideSection(1);
    // Saves the order, the widths and the hidden column as they are at this point.
    t.link->SaveLayout();
    const std::filesystem::path file = documents.path() / "LK-ClientRoot" / "default" / "Dateiliste.hdr";
    ASSERT_TRUE(std::filesystem::exists(file));

    t.header().moveSection(0, 2);
    t.header().resizeSection(0, 60);
    // Restore brings back the saved order and the width of column 0, but shows every column, sets
    // all of them to Interactive and bounds section sizes to 20..2000.
    t.link->RestoreLayout();
    EXPECT_EQ(t.header().logicalIndex(0), 2);
    EXPECT_EQ(t.header().sectionSize(0), 120);
    EXPECT_FALSE(t.header().isSectionHidden(1));  // every column visible again
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(t.header().sectionResizeMode(c), QHeaderView::Interactive) << c;
    EXPECT_EQ(t.header().minimumSectionSize(), 20);
    EXPECT_EQ(t.header().maximumSectionSize(), 2000);

    // A damaged file leaves the header as it is.
    testsupport::writeFile(file, "kein Kopf");
    t.link->RestoreLayout();
    EXPECT_EQ(t.header().logicalIndex(0), 2);
}

TEST(HeaderLayout, AutoSavedAfterTheUserResizesAColumn) {
    testsupport::TempDir documents;
    testsupport::ScopedEnv env("LARKSPAN_COMMON_DOCUMENTS", documents.path().c_str());
    ColumnTree t({"Name", "Datum"});
    t.link->LayoutName = "auto.hdr";
    t.link->AutoSaveLayout = true;
    const std::filesystem::path file = documents.path() / "LK-ClientRoot" / "default" / "auto.hdr";
    t.header().resizeSection(0, 100);  // by code: no save
    QApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(file));

    // The user drags the right edge of the first column 40 pixels to the right.
    QWidget *grip = t.header().viewport();
    // The grip is the last pixel of section 0 in viewport coordinates, found from its position and
    // its size.
    const int edge = t.header().sectionViewportPosition(0) + t.header().sectionSize(0) - 1;
    const int y = t.header().height() / 2;
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(edge, y));
    for (int dx = 5; dx <= 40; dx += 5)
        QTest::mouseMove(grip, QPoint(edge + dx, y));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(edge + 40, y));
    // Only the user's drag writes the file, and 100 plus the 40 dragged pixels gives 140.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(file); }, 5000));
    EXPECT_EQ(t.header().sectionSize(0), 140);

    // Dragged far past the tree's right side, the edge stops at the client width.
    const int start = t.header().sectionSize(0) - 1;
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(start, y));
    for (int x = start + 50; x <= 1000; x += 50)
        QTest::mouseMove(grip, QPoint(x, y));
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(1000, y));
    // The drag moves in 50-pixel steps out to x = 1000, and the section ends up exactly as wide as
    // the tree's viewport.
    EXPECT_EQ(t.header().sectionSize(0), t.tree->viewport()->width());
}
