/*
 * Drives the modal message and question boxes through Qt's event loop and checks the text
 * preparation they share. Each box call blocks in its own modal loop, so every test first queues
 * its answer with WhenOpen and then opens the box. The queued callback finds the box as the active
 * modal widget, looks up its parts by object name and closes it by key, click, accept or reject.
 */
#include "ui/message_box.h"

#include "ui/handler_guard.h"
#include "ui/html_label.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// Runs answer on the box once it is open.
void WhenOpen(std::function<void(QDialog *)> answer) {
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop of the
    // box opened after this call; ASSERT_NE inside the lambda ends only the lambda, not the test.
    QTimer::singleShot(0, [answer] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        answer(box);
    });
}

TEST(PrepareBoxText, LinesBreaksAndTheCut) {
    // Line ends in CRLF form become <br>, so both spellings give the same text.
    EXPECT_EQ(ui::PrepareBoxText(QStringLiteral("a<br>b")), ui::PrepareBoxText(QStringLiteral("a\r\nb")));
    // Leading breaks are dropped whatever their form or letter case, while inner breaks stay.
    EXPECT_EQ(ui::PrepareBoxText(QStringLiteral("<BR>\r\na<br><br>b")), QStringLiteral("a<br><br>b"));
    QStringList lines;
    for (int i = 1; i <= 30; ++i)
        lines << QString::number(i);
    // Thirty lines are cut: the first 21 stay, a row of dots marks the gap, and the last line (30)
    // follows it.
    const QString cut = ui::PrepareBoxText(lines.join(QStringLiteral("\r\n")));
    QStringList expected = lines.mid(0, 21);
    expected << QStringLiteral("................") << QStringLiteral("30");
    EXPECT_EQ(cut, expected.join(QStringLiteral("<br>")));
    EXPECT_EQ(ui::PossibleErrorPrefix(), QStringLiteral("<B>Möglicher Fehler:</B><BR>"));
}

TEST(MessageBox, AnyKeyClosesTheMessageButF1) {
    bool f1Kept = false;
    WhenOpen([&](QDialog *box) {
        // A message box offers the button named FB_BREAK2, and with no help text the help button
        // stays hidden.
        EXPECT_NE(box->findChild<QPushButton *>(QStringLiteral("FB_BREAK2")), nullptr);
        EXPECT_FALSE(box->findChild<QPushButton *>(QStringLiteral("FBhelpS"))->isVisible());
        // F1 must leave the box open; this is recorded before another key closes it.
        QTest::keyClick(box, Qt::Key_F1);
        f1Kept = box->isVisible();
        // Any other key, sent to the focused button, closes the message.
        QTest::keyClick(box->focusWidget(), Qt::Key_A);
    });
    // Blocks until the queued callback closes the box, so f1Kept is set by the time it returns.
    ui::ShowMessageBox(QStringLiteral("Hallo"), QString(), QStringLiteral("Titel"));
    EXPECT_TRUE(f1Kept);
}

TEST(MessageBox, QuestionAnswersByButtonsAndKeys) {
    // Each case says how the question is answered and which result AskQuestionBox must give:
    // Return takes the default yes, Escape gives no.
    const struct {
        int answer;  // 0 Ja, 1 Nein, 2 Return, 3 Escape, 4 right arrow then Return
        bool result;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {4, false}};
    for (const auto &c : cases) {
        // Capturing c by reference holds because the callback runs inside this iteration's
        // AskQuestionBox call.
        WhenOpen([&](QDialog *box) {
            auto *ok = box->findChild<QPushButton *>(QStringLiteral("FB_OK"));
            auto *no = box->findChild<QPushButton *>(QStringLiteral("FB_BREAK1"));
            QTest::keyClick(box, Qt::Key_X);  // the question is not closed by other keys
            ASSERT_TRUE(box->isVisible());
            switch (c.answer) {
            case 0: QTest::mouseClick(ok, Qt::LeftButton); break;
            case 1: QTest::mouseClick(no, Qt::LeftButton); break;
            case 2: QTest::keyClick(box->focusWidget(), Qt::Key_Return); break;
            case 3: QTest::keyClick(box->focusWidget(), Qt::Key_Escape); break;
            case 4:
                QTest::keyClick(box->focusWidget(), Qt::Key_Right);
                // The right arrow moves focus from the yes button to the no button, so Return then
                // answers no.
                EXPECT_EQ(box->focusWidget(), no);
                QTest::keyClick(box->focusWidget(), Qt::Key_Return);
                break;
            }
        });
        // Streaming c.answer names the failing case in the test output.
        EXPECT_EQ(ui::AskQuestionBox(QStringLiteral("Löschen?")), c.result) << c.answer;
    }
}

TEST(MessageBox, HelpShowsUnderTheMessageOnce) {
    WhenOpen([](QDialog *box) {
        auto *help = box->findChild<QPushButton *>(QStringLiteral("FBhelpS"));
        // Help text makes the help button visible; one click disables it, shows the FP_help panel
        // and makes the box taller.
        ASSERT_TRUE(help->isVisible());
        const int before = box->height();
        QTest::mouseClick(help, Qt::LeftButton);
        EXPECT_FALSE(help->isEnabled());
        EXPECT_TRUE(box->findChild<QWidget *>(QStringLiteral("FP_help"))->isVisible());
        EXPECT_GT(box->height(), before);
        box->reject();
    });
    ui::ShowMessageBox(QStringLiteral("Text"), QStringLiteral("Die <b>Hilfe</b>"));
}

TEST(MessageBox, ALinkClosesAQuestionWithNo) {
    WhenOpen([](QDialog *box) {
        auto *label = box->findChild<ui::TSBHTM *>(QStringLiteral("MessageLabel"));
        ASSERT_NE(label, nullptr);
        // The click at (8, 8) lands on the link text at the label's top left and must close the
        // question with false.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        if (box->isVisible())
            box->accept();  // no link hit: the test fails below
    });
    EXPECT_FALSE(ui::AskQuestionBox(QStringLiteral("<a href=\"https://x.org/\">Weiter lesen und mehr</a>")));
}

TEST(MessageBox, ShowsExceptionsOfHandlers) {
    // Makes Guarded show a handler's exception in a message box; the label holds the exception
    // text HTML-escaped.
    ui::InstallMessageBoxForExceptions();
    QString shown;
    WhenOpen([&](QDialog *box) {
        shown = box->findChild<ui::TSBHTM *>(QStringLiteral("MessageLabel"))->GetHtmlText();
        box->reject();
    });
    ui::Guarded([] { throw std::runtime_error("a<b"); });
    EXPECT_EQ(shown, QStringLiteral("a&lt;b"));
    // Restores the hook so that later tests do not open boxes for exceptions.
    ui::ResetHandlerExceptionHook();
}

}  // namespace
