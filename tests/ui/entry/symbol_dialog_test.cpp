/*
 * Tests the symbol dialog. It covers the default symbol set split into grid cells, the grid and
 * window sizes, and cell size and symbol groups read from the user-mode settings. It also checks
 * the keys and clicks that pick a cell, and inserting the chosen symbol through the text popup
 * menu. Run schedules the test steps on a zero-delay timer so they execute inside the dialog's
 * modal exec(). The SuggestEnv member gives each test a private settings folder.
 */
#include "ui/entry/symbol_dialog.h"

#include "suggest_test_env.h"
#include "ui/entry/suggest_forms.h"
#include "ui/entry/text_entry_services.h"
#include "ui/menus/edit_menu_services.h"
#include "ui/menus/text_popup_menu.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

namespace {

class SymbolDialog : public testing::Test {
protected:
    // Shows the dialog modally, runs steps on it and returns its result and the text passed.
    std::pair<int, std::optional<QString>> Run(const std::function<void(ui::TSymbolDlg &)> &steps) {
        ui::TSymbolDlg dialog;
        std::optional<QString> chosen;
        dialog.OnSymbolChosen = [&](const QString &text) { chosen = text; };
        // A zero-delay timer fires only once exec() has started its event loop, so the steps see
        // the dialog already shown and modal.
        QTimer::singleShot(0, [&] {
            steps(dialog);
            // The steps close the dialog; one left open is a failure, not a hang.
            if (dialog.isVisible()) {
                ADD_FAILURE() << "dialog still open";
                // done(-1) makes exec() return, so the test goes on instead of blocking.
                dialog.done(-1);
            }
        });
        const int result = dialog.exec();
        return {result, chosen};
    }
    SuggestEnv env;
};

TEST_F(SymbolDialog, DefaultGridAndFormSize) {
    const QStringList cells = ui::SymbolCells(ui::DefaultSymbolString());
    // Some cells hold more than one character, as cells 52 and 53 show, so the cell count is not
    // the string length.
    ASSERT_EQ(cells.size(), 62);
    EXPECT_EQ(cells[0], QStringLiteral("„"));
    EXPECT_EQ(cells[17], QStringLiteral("›"));
    EXPECT_EQ(cells[18], QStringLiteral("¢"));
    EXPECT_EQ(cells[47], QStringLiteral("¿"));
    EXPECT_EQ(cells[52], QStringLiteral("m²"));
    EXPECT_EQ(cells[53], QStringLiteral("m³"));
    EXPECT_EQ(cells[54], QString(QChar(0x8D)));
    EXPECT_EQ(cells[61], QStringLiteral("Ø"));

    const auto [result, chosen] = Run([](ui::TSymbolDlg &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Symbol einfügen"));
        // 62 cells over 9 columns need 7 rows (9 × 7 = 63), so the last row holds 8 cells. Cell 61
        // sits at row 6, column 7 (6 × 9 + 7), and item(6, 8) is empty.
        EXPECT_EQ(dialog.Grid->columnCount(), 9);
        EXPECT_EQ(dialog.Grid->rowCount(), 7);
        EXPECT_EQ(dialog.Grid->item(6, 7)->text(), QStringLiteral("Ø"));
        EXPECT_EQ(dialog.Grid->item(6, 8), nullptr);
        EXPECT_EQ(dialog.Grid->columnWidth(0), 30);
        EXPECT_EQ(dialog.Grid->rowHeight(0), 30);
        EXPECT_EQ(dialog.size(), QSize(320, 304));
        QTest::keyClick(dialog.Grid, Qt::Key_Escape);
    });
    // Escape closes the dialog as a cancel, and no symbol reaches OnSymbolChosen.
    EXPECT_EQ(result, ui::kModalCancel);
    EXPECT_FALSE(chosen);
    // Both settings are in the file after the first showing.
    EXPECT_EQ(foundation::ReadUserModeInteger("TSymbolDlg.Grid.XY", 0), 30);
    EXPECT_EQ(platform::toQString(foundation::ReadUserModeString("TSymbolDlg.ASCII.Chars", "")), ui::DefaultSymbolString());
}

TEST_F(SymbolDialog, CellSizesAndGroupsFromTheSettings) {
    // Stored cell sizes are clamped to 20..50: 10 rises to 20, 99 falls to 50, and 40 stays as it
    // is.
    for (const auto &[stored, expected] : {std::pair{10, 20}, std::pair{99, 50}, std::pair{40, 40}}) {
        foundation::WriteUserModeInteger("TSymbolDlg.Grid.XY", stored);
        Run([size = expected](ui::TSymbolDlg &dialog) {
            EXPECT_EQ(dialog.CellSize(), size);
            EXPECT_EQ(dialog.Grid->columnWidth(0), size);
            dialog.reject();
        });
    }
    // Parentheses group characters into one cell, and an unclosed group runs to the end.
    // "ab(cd)e(fgh" gives the cells a, b, cd, e, fgh.
    foundation::WriteUserModeString("TSymbolDlg.ASCII.Chars", "ab(cd)e(fgh");
    Run([](ui::TSymbolDlg &dialog) {
        // 11 characters: 4 columns.
        EXPECT_EQ(dialog.Grid->columnCount(), 4);
        QStringList cells;
        for (int i = 0; i < 5; ++i)
            cells << dialog.Grid->item(i / 4, i % 4)->text();
        EXPECT_EQ(cells, (QStringList{"a", "b", "cd", "e", "fgh"}));
        dialog.reject();
    });
}

TEST_F(SymbolDialog, EnterF3AndDoubleClickPassTheCurrentCell) {
    const auto pick = [](int how) {
        return [how](ui::TSymbolDlg &dialog) {
            // Row 1, column 2 of the 9-column default grid is cell 1 × 9 + 2 = 11, the index
            // expected below.
            dialog.Grid->setCurrentCell(1, 2);
            switch (how) {
            case 0: QTest::keyClick(dialog.Grid, Qt::Key_Return); break;
            case 1: QTest::keyClick(dialog.Grid, Qt::Key_F3); break;
            case 2: {
                const QRect cell = dialog.Grid->visualItemRect(dialog.Grid->item(1, 2));
                QTest::mouseDClick(dialog.Grid->viewport(), Qt::LeftButton, {}, cell.center());
                break;
            }
            // how == 3 presses the OK button instead of a key or a double click.
            default: QTest::mouseClick(dialog.fok, Qt::LeftButton); break;
            }
        };
    };
    const QString expected = ui::SymbolCells(ui::DefaultSymbolString())[11];
    for (int how = 0; how < 4; ++how) {
        const auto [result, chosen] = Run(pick(how));
        EXPECT_EQ(result, ui::kModalOk) << how;
        ASSERT_TRUE(chosen) << how;
        EXPECT_EQ(*chosen, expected) << how;
    }
    // The cancel button closes the dialog without passing a symbol.
    const auto [result, chosen] = Run([](ui::TSymbolDlg &dialog) { QTest::mouseClick(dialog.FCancel, Qt::LeftButton); });
    EXPECT_EQ(result, ui::kModalCancel);
    EXPECT_FALSE(chosen);
}

TEST_F(SymbolDialog, EditMenuInsertsTheChosenSymbol) {
    ui::InstallTextEntryServices();
    QLineEdit edit;
    edit.setText(QStringLiteral("5 x"));
    // The selection covers the "x" at position 2, so the chosen symbol replaces it.
    edit.setSelection(2, 1);
    ui::TTextoxPopupMenu menu;
    menu.SetPopupComponent(&edit);
    // InsertSymbol runs the dialog modally, so the picking is queued first and finds the dialog as
    // the active modal widget.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<ui::TSymbolDlg *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // The multiplication sign.
        dialog->Grid->setCurrentCell(5, 3);
        // Return passes cell 5 × 9 + 3 = 48 of the default grid to the menu, which writes it over
        // the selection.
        QTest::keyClick(dialog->Grid, Qt::Key_Return);
    });
    menu.InsertSymbol();
    // The edit-menu services are set to null so later tests do not see this test's state.
    ui::InstallEditMenuServices(nullptr);
    EXPECT_EQ(edit.text(), QStringLiteral("5 ×"));
}

}  // namespace
