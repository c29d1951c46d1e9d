/*
 * Tests the file name dialog and the suggestion list editor, both run modally through exec.
 * WhenModal queues the steps on a zero timer, so they run inside the dialog's event loop and drive
 * it by keys and clicks until it closes. SuggestEnv supplies the list file that the name field
 * suggests from and that the editor rewrites.
 */
#include "ui/entry/suggest_forms.h"

#include "suggest_test_env.h"
#include "ui/check_box.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/html_label.h"
#include "ui/menus/text_popup_menu.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs steps on the modal dialog once it is shown.
void WhenModal(std::function<void(QWidget *dialog)> steps) {
    // A zero-delay single shot fires only once an event loop runs, which here is inside exec, so
    // the active modal widget is the dialog. ASSERT_NE in the lambda returns only from the lambda.
    QTimer::singleShot(0, [steps = std::move(steps)] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        steps(dialog);
    });
}

class SuggestForms : public testing::Test {
protected:
    SuggestEnv env;
};

TEST_F(SuggestForms, NameFormEnterTakesTheSuggestionThenCloses) {
    env.WriteList("Rechnung Meier\r\nRechnung M\xC3\xBCller\r\n");
    ui::TFileNameEdit form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Name"));
    EXPECT_EQ(form.size(), QSize(281, 117));
    EXPECT_EQ(form.DFILENAME->geometry(), QRect(16, 32, 253, 24));
    form.SetFileName(QStringLiteral("alt"));
    WhenModal([&](QWidget *) {
        form.DFILENAME->clear();
        QTest::keyClicks(form.DFILENAME, QStringLiteral("rech"));
        // Two Downs select the second entry in byte order. The first Return takes it into the
        // field, with a trailing space, and leaves the dialog open. Only the second Return closes
        // it with kModalOk.
        ASSERT_TRUE(form.SuggestList->PopupVisible());
        QTest::keyClick(form.DFILENAME, Qt::Key_Down);
        QTest::keyClick(form.DFILENAME, Qt::Key_Down);
        QTest::keyClick(form.DFILENAME, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        QTest::keyClick(form.DFILENAME, Qt::Key_Return);
    });
    EXPECT_EQ(form.exec(), ui::kModalOk);
    EXPECT_EQ(form.FileName(), QStringLiteral("Rechnung Müller "));
}

TEST_F(SuggestForms, NameFormEscapeCancelsAlsoWithThePopupOpen) {
    env.WriteList("Rechnung Meier\r\n");
    ui::TFileNameEdit form;
    WhenModal([&](QWidget *) {
        QTest::keyClicks(form.DFILENAME, QStringLiteral("r"));
        ASSERT_TRUE(form.SuggestList->PopupVisible());
        // Escape cancels the whole dialog even while the suggestion popup is open.
        QTest::keyClick(form.DFILENAME, Qt::Key_Escape);
    });
    EXPECT_EQ(form.exec(), ui::kModalCancel);

    ui::TFileNameEdit again;
    // A click on FlatButton1 ends the dialog with kModalOk.
    WhenModal([&](QWidget *) { QTest::mouseClick(again.FlatButton1, Qt::LeftButton); });
    EXPECT_EQ(again.exec(), ui::kModalOk);
}

TEST_F(SuggestForms, NameFormLinkOpensTheEditorWithoutHintAndCheckBox) {
    env.WriteList("Rechnung Meier\r\nAngebot\r\n");
    ui::TFileNameEdit form;
    form.show();
    bool seen = false;
    // Clicking the link in HTMLabel2 opens the list editor modally. Opened this way, its hint
    // label and auto-learn check box are hidden.
    WhenModal([&](QWidget *dialog) {
        auto *editor = qobject_cast<ui::TSuggestEdit *>(dialog);
        ASSERT_NE(editor, nullptr);
        seen = true;
        EXPECT_FALSE(editor->HTMLabel1->isVisible());
        EXPECT_FALSE(editor->sCheckBox1->isVisible());
        EXPECT_EQ(editor->Lines(), (QStringList{"Rechnung Meier", "Angebot"}));
        // Here InsertBreakClick leaves no <br> in the text, unlike the later test, where the text
        // gets focus first.
        editor->InsertBreakClick(1);
        EXPECT_FALSE(editor->RTFControl->toPlainText().contains(QStringLiteral("<br>")));
        editor->RTFControl->setPlainText(QStringLiteral("Angebot\nab\nAuftrag Schulz"));
        // F3 saves the edited lines and closes the editor.
        QTest::keyClick(editor->RTFControl, Qt::Key_F3);
    });
    // The link's text starts at the label's left edge.
    QTest::mouseClick(form.HTMLabel2, Qt::LeftButton, {}, QPoint(8, form.HTMLabel2->height() / 2));
    EXPECT_TRUE(seen);
    // Two characters are too short for a list of MinChars 1 (at least 2 characters and more than 2).
    EXPECT_EQ(env.ReadList(), "Angebot\r\nAuftrag Schulz\r\n");
}

TEST_F(SuggestForms, ListEditorKeysAndStoredFlag) {
    env.WriteList("Eins eins\r\n");
    ui::TSuggestListBox box;
    box.SetEditList(std::make_unique<ui::TEditListHumanFileName>());
    // ShowAutoLearnOption makes the editor show its check box and HTMLabel1.
    box.ShowAutoLearnOption = true;
    box.MinChars = 3;
    WhenModal([](QWidget *dialog) {
        auto *editor = qobject_cast<ui::TSuggestEdit *>(dialog);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->sCheckBox1->isVisible());
        EXPECT_TRUE(editor->HTMLabel1->isVisible());
        editor->RTFControl->setPlainText(QStringLiteral("Anders"));
        editor->sCheckBox1->SetChecked(false);
        // Escape throws the edits away: the list file keeps its line, and AutoLearn stays on
        // although the box was unchecked.
        QTest::keyClick(editor->RTFControl, Qt::Key_Escape);
    });
    box.EditSuggestions();
    EXPECT_EQ(env.ReadList(), "Eins eins\r\n");
    EXPECT_TRUE(box.AutoLearn());

    WhenModal([](QWidget *dialog) {
        auto *editor = qobject_cast<ui::TSuggestEdit *>(dialog);
        ASSERT_NE(editor, nullptr);
        editor->RTFControl->setFocus();
        // With focus on the text, the break is inserted. F3 saves both the text and the unchecked
        // auto-learn option.
        editor->InsertBreakClick(1);
        editor->sCheckBox1->SetChecked(false);
        editor->resize(700, 300);
        QTest::keyClick(editor->RTFControl, Qt::Key_F3);
    });
    box.EditSuggestions();
    // The editor opens with the caret after the first character.
    EXPECT_EQ(env.ReadList(), "E <br> ins eins\r\n");
    EXPECT_FALSE(box.AutoLearn());
    // The option is also stored as a user setting, read back here with true as its default.
    EXPECT_FALSE(foundation::ReadUserModeBool("AutoCompleteOrvikFileName.AutoLearning", true));

    // The editor reopens at its stored size and keeps its minimum.
    ui::TSuggestEdit editor;
    // 700x300 is the size set in the previous editor session.
    EXPECT_EQ(editor.size(), QSize(700, 300));
    EXPECT_EQ(editor.minimumSize(), QSize(584, 161));
}

}  // namespace
