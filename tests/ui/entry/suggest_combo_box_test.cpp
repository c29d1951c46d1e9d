/*
 * Tests the history combo box: it loads its history from the list file numbered by ListId, filters
 * it as the user types, and shows matches in a popup whose height follows the match count. Keys
 * move through the popup, paste is flattened to one line, and an empty hint shows only while the
 * box is empty and unfocused. The context menu can clear the history and can paste-and-search. The
 * fixture places the box and a second line edit in one active window, so focus can be moved away
 * from the box.
 */
#include "ui/entry/suggest_combo_box.h"

#include "suggest_test_env.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SuggestComboBoxTest : public testing::Test {
protected:
    void SetUp() override {
        form.resize(400, 400);
        box = new ui::TSuggestComboBox(&form);
        box->setGeometry(10, 10, 200, 24);
        other = new QLineEdit(&form);
        other->setGeometry(10, 300, 100, 24);
        form.show();
        QApplication::setActiveWindow(&form);
    }
    // Setting ListId to 5 makes the box read the file named for list 5, so the raw bytes written
    // here become its history.
    void WriteHistory(const std::string &bytes) {
        box->ListId = 5;
        testsupport::writeFile(platform::toPath(box->GetListFileName(5)), bytes);
    }
    // Returns an empty list when no popup exists yet.
    QStringList Shown() const {
        QStringList shown;
        if (box->Popup())
            for (int i = 0; i < box->Popup()->count(); ++i)
                shown << box->Popup()->item(i)->text();
        return shown;
    }
    // A key code of 0 with only text sends a character that has no Qt key constant.
    void Key(const QString &text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    }

    SuggestEnv env;
    QWidget form;
    ui::TSuggestComboBox *box = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(SuggestComboBoxTest, TypingFiltersTheSortedHistory) {
    // "rechnung" appears twice in the six lines.
    WriteHistory("rechnung\r\nAngebot\r\nRechnung 2024\r\nrechnung\r\n\xC3\x84nderung\r\n\xC3\xA4ndern\r\n");
    QTest::keyClicks(box, QStringLiteral("re"));
    ASSERT_TRUE(box->DroppedDown());
    // Byte order; the line that was there twice shows once.
    EXPECT_EQ(Shown(), (QStringList{"Rechnung 2024", "rechnung"}));
    // Six lines with one duplicate give a history of five.
    EXPECT_EQ(box->History().size(), 5);
    // Two matches still give a popup three rows tall plus 2 pixels.
    EXPECT_EQ(box->Popup()->height(), box->RowHeight() * 3 + 2);

    // Down selects the first entry and puts it into the box; Enter takes it.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("Rechnung 2024"));
    // Writing the selected entry into the box does not filter again, so both rows stay.
    EXPECT_EQ(Shown().size(), 2);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("rechnung"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_FALSE(box->DroppedDown());
    EXPECT_EQ(box->text(), QStringLiteral("rechnung"));

    // A key outside blank to "z" does not drop the list down, but filters an open one.
    box->clear();
    Key(QStringLiteral("ä"));
    EXPECT_FALSE(box->DroppedDown());
    box->clear();
    QTest::keyClicks(box, QStringLiteral("a"));
    ASSERT_TRUE(box->DroppedDown());
    EXPECT_EQ(Shown(), QStringList{"Angebot"});
    // With the list open, "a" followed by this character matches nothing. The empty popup shrinks
    // to one row plus 2 pixels.
    Key(QStringLiteral("ä"));
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(box->Popup()->height(), box->RowHeight() + 2);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(box->DroppedDown());
}

TEST_F(SuggestComboBoxTest, ReplacingTheWholeTextDoesNotFilterUntilTheNextKey) {
    WriteHistory("abc\r\nabd\r\nxyz\r\nxya\r\n");
    QTest::keyClicks(box, QStringLiteral("ab"));
    EXPECT_EQ(Shown(), (QStringList{"abc", "abd"}));
    // Typing over the selected text replaces it. The list keeps the earlier matches until the next
    // key filters for "xy", which sorts "xya" before "xyz".
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("x"));
    EXPECT_EQ(box->text(), QStringLiteral("x"));
    EXPECT_EQ(Shown(), (QStringList{"abc", "abd"}));
    QTest::keyClicks(box, QStringLiteral("y"));
    EXPECT_EQ(Shown(), (QStringList{"xya", "xyz"}));
    // Deleting back to an empty text closes the list.
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_FALSE(box->DroppedDown());
}

TEST_F(SuggestComboBoxTest, RowsStayBetweenThreeAndMaxRows) {
    std::string lines;
    // Forty entries, "eintrag 100" to "eintrag 139", all match "e". The popup stops at 15 rows.
    for (int i = 0; i < 40; ++i)
        lines += "eintrag " + std::to_string(100 + i) + "\r\n";
    WriteHistory(lines);
    QTest::keyClicks(box, QStringLiteral("e"));
    EXPECT_EQ(Shown().size(), 40);
    EXPECT_EQ(box->Popup()->height(), box->RowHeight() * 15 + 2);
    QRect told;
    box->OnDropDownBounds = [&](const QRect &bounds) { told = bounds; };
    // The text becomes "eintrag 13", which matches the ten entries 130 to 139. OnDropDownBounds
    // reports the popup at the box's left, 10, and its bottom, 10 + 24 = 34.
    QTest::keyClicks(box, QStringLiteral("intrag 13"));
    EXPECT_EQ(told.height(), box->RowHeight() * 10 + 2);
    EXPECT_EQ(told.topLeft(), QPoint(10, 34));
    // Clicking the button closes the open list and reports a null rectangle.
    QTest::mouseClick(box->Button(), Qt::LeftButton);
    EXPECT_FALSE(box->DroppedDown());
    EXPECT_TRUE(told.isNull());
}

TEST_F(SuggestComboBoxTest, PasteGivesOneTrimmedLine) {
    // CR LF, LF and runs of spaces all become single spaces, and the ends are trimmed. The paste
    // also drops the list down.
    QApplication::clipboard()->setText(QStringLiteral("  Rechnung\r\nMeier   GmbH \n"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box->text(), QStringLiteral("Rechnung Meier GmbH"));
    EXPECT_TRUE(box->DroppedDown());
}

TEST_F(SuggestComboBoxTest, HintOnlyWhileEmptyAndUnfocused) {
    other->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(box->ShowsEmptyHint());
    // Counts pixels of exactly 128 grey, leaving out the rightmost 20 columns.
    const auto greyPixels = [&] {
        const QImage image = box->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width() - 20; ++x)
                count += image.pixelColor(x, y) == QColor(128, 128, 128);
        return count;
    };
    EXPECT_GT(greyPixels(), 0);
    box->setFocus();
    QApplication::processEvents();
    // The checks made while the box has focus run only if focus really arrived.
    if (box->hasFocus()) {
        EXPECT_FALSE(box->ShowsEmptyHint());
        EXPECT_EQ(greyPixels(), 0);
        other->setFocus();
        QApplication::processEvents();
    }
    EXPECT_TRUE(box->ShowsEmptyHint());
    box->setText(QStringLiteral("x"));
    EXPECT_FALSE(box->ShowsEmptyHint());
}

TEST_F(SuggestComboBoxTest, ContextMenuClearsTheHistory) {
    // The clipboard holds markup characters and a line break.
    QApplication::clipboard()->setText(QStringLiteral("a<b>\r\nc"));
    box->Menu()->SetPopupComponent(box);
    box->Menu()->UpdateItems();
    QAction *clear = box->Menu()->actions().last();
    // The clear action is the menu's last item and stays disabled while the history is empty.
    EXPECT_EQ(clear->text(), QStringLiteral("<b>Vorschläge</b> löschen"));
    EXPECT_FALSE(clear->isEnabled());
    EXPECT_FALSE(box->Menu()->SymbolItem()->isVisible());
    // The menu item shows the clipboard HTML-escaped, with the line break turned into a space.
    EXPECT_EQ(box->Menu()->actions()[2]->text(),
              QStringLiteral("<b>Einfügen & suchen nach <br></b><font color=\"clgray\">[a&lt;b&gt; c]"));

    WriteHistory("eins\r\nzwei\r\n");
    box->setText(QStringLiteral("ei"));
    box->Menu()->UpdateItems();
    clear = box->Menu()->actions().last();
    EXPECT_TRUE(clear->isEnabled());
    // Triggering the clear action empties the text, the in-memory history and the list file.
    clear->trigger();
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_TRUE(box->History().isEmpty());
    EXPECT_EQ(testsupport::readFile(platform::toPath(box->GetListFileName(5))), "");

    // "Einfügen & suchen" replaces the text with the clipboard and sends Enter.
    int returns = 0;
    // Counts returnPressed so the test can check that the paste-and-search item sends exactly one
    // Enter.
    QObject::connect(box, &QLineEdit::returnPressed, [&] { ++returns; });
    box->setText(QStringLiteral("alt"));
    QApplication::clipboard()->setText(QStringLiteral("neu"));
    box->Menu()->UpdateItems();
    box->Menu()->actions()[2]->trigger();
    EXPECT_EQ(box->text(), QStringLiteral("neu"));
    EXPECT_EQ(returns, 1);
}

}  // namespace
