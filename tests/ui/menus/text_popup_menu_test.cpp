/*
 * Tests TTextoxPopupMenu, the edit context menu. It checks how its cut, copy, paste, select-all
 * and symbol items turn on and off with the edit's kind, read-only state, selection and installed
 * services. Its actions work through EditAdapter on QLineEdit, QPlainTextEdit and QTextEdit. It
 * also covers symbol insertion, shortcuts left to the edit, behaviour after a standard item is
 * deleted, and TRTFoxPopupMenu sending copy and paste to the link services. Services are
 * process-wide, installed with InstallEditMenuServices, and each test resets them to nullptr.
 */
#include "ui/menus/text_popup_menu.h"

#include "ui/edit_adapter.h"
#include "ui/menus/edit_menu_services.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ui;

std::unique_ptr<QWidget> MakeEdit(int kind) {
    switch (kind) {
    case 0: return std::make_unique<QLineEdit>();
    case 1: return std::make_unique<QPlainTextEdit>();
    case 2: return std::make_unique<QTextEdit>();
    // Any kind other than 0 to 2 gives a QLabel, which has no readOnly property.
    default: return std::make_unique<QLabel>(QStringLiteral("kein Edit"));
    }
}

class FakeServices final : public EditMenuServices {
public:
    QStringList calls;
    QString chosen = QStringLiteral("©");
    void CopyAsLinks(QWidget *) override { calls << QStringLiteral("copy links"); }
    void PasteAsLinks(QWidget *) override { calls << QStringLiteral("paste links"); }
    // Calls paste at once with chosen, so the symbol path completes inside trigger().
    void ShowSymbolDialog(QWidget *, const std::function<void(const QString &)> &paste) override {
        calls << QStringLiteral("symbol");
        paste(chosen);
    }
};

struct EnabledCase {
    int kind;
    bool readOnly;
    bool selection;
    bool services;
    // cut, copy, paste, select all, symbol
    std::array<bool, 5> enabled;
};

class EditMenuStates : public testing::TestWithParam<EnabledCase> {};

TEST_P(EditMenuStates, ItemsFollowTheEdit) {
    const EnabledCase c = GetParam();
    auto widget = MakeEdit(c.kind);
    widget->show();
    EditAdapter edit(widget.get());
    edit.SetText(QStringLiteral("Hallo Welt"));
    edit.SetReadOnly(c.readOnly);
    if (c.selection)
        edit.SetSel(0, 5);
    FakeServices services;
    if (c.services)
        InstallEditMenuServices(&services);
    TTextoxPopupMenu menu;
    menu.SetPopupComponent(widget.get());
    // UpdateItems recomputes the enabled states from the edit and the services.
    menu.UpdateItems();
    const std::array<bool, 5> got{menu.CutItem()->isEnabled(), menu.CopyItem()->isEnabled(),
                                  menu.PasteItem()->isEnabled(), menu.SelectAllItem()->isEnabled(),
                                  menu.SymbolItem()->isEnabled()};
    EXPECT_EQ(got, c.enabled);
    // This reset runs even when the EXPECTs above fail, so later cases start without services.
    InstallEditMenuServices(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EditMenuStates,
    testing::Values(
        // Read-only with a selection: only copy and select all.
        EnabledCase{0, true, true, true, {false, true, false, true, false}},
        EnabledCase{1, true, true, true, {false, true, false, true, false}},
        EnabledCase{2, true, true, true, {false, true, false, true, false}},
        // Editable without a selection: paste, select all, symbol.
        EnabledCase{0, false, false, true, {false, false, true, true, true}},
        EnabledCase{2, false, false, true, {false, false, true, true, true}},
        // Editable with a selection, but no symbol dialog installed.
        EnabledCase{1, false, true, false, {true, true, true, true, false}},
        // A control without a readOnly property counts as read-only.
        EnabledCase{3, false, false, true, {false, false, false, true, false}}));

TEST(TTextoxPopupMenu, StandardItemsAndLook) {
    TTextoxPopupMenu menu;
    QStringList captions;
    for (QAction *a : menu.actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Ausschneiden", "Kopieren", "Einfügen", "-", "Alles markieren", "Symbol einfügen"}));
    EXPECT_EQ(menu.StandardCount(), 6);
    EXPECT_TRUE(menu.SeparatorItem()->isSeparator());
    EXPECT_EQ(menu.Caption(), QStringLiteral("Text bearbeiten"));
    EXPECT_TRUE(menu.Banner().Vertical());
    EXPECT_EQ(menu.Color(), platform::RGB(255, 255, 0));
    EXPECT_EQ(menu.Background().Gradient(), platform::RGB(240, 251, 255));
    EXPECT_EQ(menu.Background().Style(), ToxMenuEnums::oxmHorzGradient);
    for (QAction *a : menu.actions())
        EXPECT_TRUE(a->shortcut().isEmpty());
    // AddItem appends and InsertItem at 0 prepends. RebuildStandardItems then brings the menu back
    // to its six standard entries.
    QAction *added = menu.AddItem(QStringLiteral("Mehr"), 7, QImage(), {});
    EXPECT_EQ(menu.actions().last(), added);
    QAction *inserted = menu.InsertItem(0, QStringLiteral("Zuerst"), QImage(), 8, {});
    EXPECT_EQ(menu.actions().first(), inserted);
    menu.RebuildStandardItems();
    EXPECT_EQ(menu.actions().size(), 6);
}

TEST(TTextoxPopupMenu, ClicksWorkOnEachEditKind) {
    for (int kind : {0, 1, 2}) {
        auto widget = MakeEdit(kind);
        widget->show();
        EditAdapter edit(widget.get());
        edit.SetText(QStringLiteral("Hallo Welt"));
        TTextoxPopupMenu menu;
        menu.SetPopupComponent(widget.get());
        // Start 6, length 4 selects "Welt".
        edit.SetSel(6, 4);
        menu.CopyItem()->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Welt")) << kind;
        menu.CutItem()->trigger();
        EXPECT_EQ(edit.Text(), QStringLiteral("Hallo ")) << kind;
        edit.SetCaretPos(0);
        menu.PasteItem()->trigger();
        // Paste inserts the clipboard's "Welt" at caret 0.
        EXPECT_EQ(edit.Text(), QStringLiteral("WeltHallo ")) << kind;
        menu.SelectAllItem()->trigger();
        EXPECT_EQ(edit.SelLength(), 10) << kind;
    }
}

TEST(TTextoxPopupMenu, SymbolsReplaceTheSelectionAndKeepTheClipboard) {
    FakeServices services;
    InstallEditMenuServices(&services);
    QLineEdit line(QStringLiteral("a b"));
    TTextoxPopupMenu menu;
    menu.SetPopupComponent(&line);
    QApplication::clipboard()->setText(QStringLiteral("kopiert"));
    line.setSelection(1, 1);
    // The blank at index 1 is replaced by the symbol, while the clipboard keeps its earlier text.
    menu.SymbolItem()->trigger();
    EXPECT_EQ(line.text(), QStringLiteral("a©b"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kopiert"));
    InstallEditMenuServices(nullptr);
}

TEST(TTextoxPopupMenu, AfterAStandardItemIsFreedTheMenuLeavesThemAlone) {
    QLineEdit line(QStringLiteral("Hallo"));
    line.setReadOnly(true);
    TTextoxPopupMenu menu;
    menu.SetPopupComponent(&line);
    delete menu.CopyItem();
    // Once one standard item is deleted, the menu stops managing all the others.
    EXPECT_TRUE(menu.StandardItemsGone());
    menu.UpdateItems();
    // The edit is read-only, yet paste stays enabled, because UpdateItems left it as it was.
    EXPECT_TRUE(menu.PasteItem()->isEnabled());  // not updated any more
    line.setSelection(0, 5);
    menu.SelectAllItem()->trigger();
    EXPECT_EQ(line.selectedText(), QStringLiteral("Hallo"));
    line.setSelection(0, 1);
    menu.SelectAllItem()->trigger();
    // A selection of "H" survives select all, which shows the click now does nothing. The first
    // trigger above could not show this, since everything was already selected.
    EXPECT_EQ(line.selectedText(), QStringLiteral("H"));  // the click does nothing
    menu.SetStandardItemsVisible(false);
    // SetStandardItemsVisible no longer affects the remaining items either.
    EXPECT_TRUE(menu.CutItem()->isVisible());
}

TEST(TTextoxPopupMenu, ShortcutsTypedInTheEditStayWithTheEdit) {
    QLineEdit line(QStringLiteral("Hallo"));
    TTextoxPopupMenu menu;
    menu.AttachTo(&line);
    line.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
    line.setFocus();
    line.selectAll();
    QApplication::clipboard()->clear();
    // The menu's items carry no shortcuts, so Ctrl+C and Ctrl+X are handled by the line edit
    // itself, and the menu never opens.
    QTest::keyClick(&line, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hallo"));
    QTest::keyClick(&line, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(line.text(), QString());
    EXPECT_FALSE(menu.isVisible());
}

TEST(TRTFoxPopupMenu, CopyAndPasteGoThroughLinksWhenInstalled) {
    QTextEdit rich;
    rich.setPlainText(QStringLiteral("x"));
    rich.selectAll();
    TRTFoxPopupMenu menu;
    menu.SetPopupComponent(&rich);
    FakeServices services;
    InstallEditMenuServices(&services);
    menu.CopyItem()->trigger();
    menu.PasteItem()->trigger();
    // With services installed, copy and paste call the link functions in that order and nothing
    // else.
    EXPECT_EQ(services.calls, (QStringList{"copy links", "paste links"}));
    InstallEditMenuServices(nullptr);
    QApplication::clipboard()->clear();
    menu.CopyItem()->trigger();  // without services: a plain copy
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("x"));
}

TEST(TTextoxPopupMenu, RightClickOpensItForTheEdit) {
    QPlainTextEdit edit(QStringLiteral("Hallo"));
    edit.resize(200, 100);
    TTextoxPopupMenu menu;
    menu.AttachTo(&edit);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    // AttachTo listens for customContextMenuRequested. Emitting it pops the menu for this edit
    // with fresh item states: no selection disables cut, and an editable widget enables paste.
    emit edit.customContextMenuRequested(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_EQ(menu.PopupComponent(), &edit);
    EXPECT_FALSE(menu.CutItem()->isEnabled());
    EXPECT_TRUE(menu.PasteItem()->isEnabled());
    menu.hide();
}

}  // namespace
