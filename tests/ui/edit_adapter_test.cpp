/*
 * Drives an EditAdapter through selection, replacement, clipboard, read-only and caret geometry on
 * a line edit, a plain text edit and a rich text edit alike. It also checks that a label and a
 * destroyed widget both count as no edit.
 */
#include "ui/edit_adapter.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Kind 0 makes a line edit, 1 a plain text edit, and any other value a rich text edit.
std::unique_ptr<QWidget> MakeEdit(int kind) {
    switch (kind) {
    case 0: return std::make_unique<QLineEdit>();
    case 1: return std::make_unique<QPlainTextEdit>();
    default: return std::make_unique<QTextEdit>();
    }
}

class EditAdapterKinds : public testing::TestWithParam<int> {};

TEST_P(EditAdapterKinds, SelectionReplaceAndClipboard) {
    auto widget = MakeEdit(GetParam());
    widget->resize(200, 80);
    widget->show();
    ui::EditAdapter edit(widget.get());
    ASSERT_TRUE(edit.IsEdit());
    edit.SetText(QStringLiteral("Hallo Welt"));
    EXPECT_EQ(edit.Text(), QStringLiteral("Hallo Welt"));
    EXPECT_EQ(edit.SelLength(), 0);

    edit.SetSel(6, 4);
    EXPECT_EQ(edit.SelStart(), 6);
    EXPECT_EQ(edit.SelLength(), 4);
    EXPECT_EQ(edit.SelText(), QStringLiteral("Welt"));
    // The caret sits at the end of the selection, 6 + 4 = 10.
    EXPECT_EQ(edit.CaretPos(), 10);

    edit.ReplaceSel(QStringLiteral("Erde"));
    EXPECT_EQ(edit.Text(), QStringLiteral("Hallo Erde"));
    EXPECT_EQ(edit.SelLength(), 0);

    edit.SetSel(0, 5);
    edit.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Hallo"));
    // Cut removes the copied "Hallo", and pasting at 5, the end of " Erde", appends it.
    edit.Cut();
    EXPECT_EQ(edit.Text(), QStringLiteral(" Erde"));
    edit.SetCaretPos(5);
    edit.Paste();
    EXPECT_EQ(edit.Text(), QStringLiteral(" ErdeHallo"));
    edit.SelectAll();
    EXPECT_EQ(edit.SelLength(), 10);
    // A length of -1 selects from 3 to the end.
    edit.SetSel(3, -1);
    EXPECT_EQ(edit.SelText(), QStringLiteral("deHallo"));

    EXPECT_FALSE(edit.IsReadOnly());
    edit.SetReadOnly(true);
    EXPECT_TRUE(edit.IsReadOnly());

    edit.SetCaretPos(0);
    const QRect atStart = edit.CaretRect();
    edit.SetCaretPos(5);
    EXPECT_GT(edit.CaretRect().left(), atStart.left());
    EXPECT_TRUE(widget->rect().contains(atStart.center()));
}

INSTANTIATE_TEST_SUITE_P(LinePlainRich, EditAdapterKinds, testing::Values(0, 1, 2));

TEST(EditAdapter, OtherWidgetsAreNoEdit) {
    QLabel label(QStringLiteral("x"));
    ui::EditAdapter edit(&label);
    EXPECT_FALSE(edit.IsEdit());
    EXPECT_TRUE(edit.IsReadOnly());
    EXPECT_EQ(edit.SelLength(), 0);
    // Paste into a label changes nothing, and Text stays empty even though the label shows "x".
    edit.Paste();
    EXPECT_EQ(edit.Text(), QString());
}

TEST(EditAdapter, DeletedWidgetIsNoEdit) {
    auto line = std::make_unique<QLineEdit>();
    ui::EditAdapter edit(line.get());
    // The adapter must notice that the widget was destroyed after the adapter was built.
    line.reset();
    EXPECT_FALSE(edit.IsEdit());
}

}  // namespace
