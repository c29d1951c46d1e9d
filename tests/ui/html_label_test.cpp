/*
 * Tests the HTML label TSBHTM: vertical auto-sizing to its text, and hit testing and following of
 * links. The fixture installs a RecordingShell as the shell services before each test and removes
 * it afterwards. RecordingShell records open and select requests as strings, so link clicks are
 * checked without opening anything.
 */
#include "ui/html_label.h"

#include "ui/shell_services.h"

#include "recording_shell.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using ui::TSBHTM;

using uitest::RecordingShell;

class HtmlLabel : public testing::Test {
protected:
    void SetUp() override { ui::InstallShellServices(&shell); }
    void TearDown() override { ui::InstallShellServices(nullptr); }
    RecordingShell shell;
};

TEST_F(HtmlLabel, GrowsToItsTextAndKeepsOneLinePerAssignment) {
    TSBHTM label;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    label.setFont(font);
    label.resize(300, 10);
    label.SetAlign(TSBHTM::alTop);
    label.SetAutoSizeType(TSBHTM::asVertical);
    label.SetAutoSizing(true);
    // With no text, auto-sizing leaves a height of 6. The line heights below are measured above
    // that.
    EXPECT_EQ(label.height(), 6);
    label.SetHTMLText(QStringList{QStringLiteral("Eins\r\n<br>Zwei")});
    // The CR LF between the lines is dropped, leaving only the <br> as the line break.
    EXPECT_EQ(label.GetHtmlText(), QStringLiteral("Eins<br>Zwei"));
    label.UpdateAutoSize();
    const int twoLines = label.height();
    label.SetHTMLText(QStringLiteral("Eins"));
    label.UpdateAutoSize();
    // Vertical auto-sizing changes only the height, so the width stays 300.
    EXPECT_EQ(label.width(), 300);
    EXPECT_GT(twoLines, label.height());
    // The height beyond the fixed 6 grows by one line height per line, so two lines take twice one
    // line.
    EXPECT_EQ(twoLines - 6, 2 * (label.height() - 6));
}

TEST_F(HtmlLabel, LinksAreHitAndFollowed) {
    TSBHTM label;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    label.setFont(font);
    label.resize(400, 40);
    int clicks = 0;
    label.OnLinkClick = [&] { ++clicks; };
    const struct {
        const char *href;
        const char *call;
    } cases[] = {
        {"fileselect:///home/a/b.pdf", "select /home/a/b.pdf"},
        {"SHOpenFolderAndSelectItems:///tmp/x", "select /tmp/x"},
        {"file:///tmp/a b.pdf", "open \"/tmp/a b.pdf\" choose"},
        {"https://example.org/", "open \"https://example.org/\" choose"},
        {"Schreiben mailto:a@b.de", "open \"Schreiben mailto:a@b.de\" choose"},
        {"/bare/path", nullptr},
    };
    label.show();
    for (const auto &c : cases) {
        // The calls are cleared per case, so each check sees only the calls from its own click.
        shell.calls.clear();
        label.SetHTMLText(QStringLiteral("<a href=\"%1\">Verweis</a> und Text").arg(QString::fromUtf8(c.href)));
        // (10, 8) falls on the link text at the start. (390, 8) lies past the text, where no link
        // is hit and HoverLink returns -1.
        const QString hit = label.HitTest(QPoint(10, 8));
        EXPECT_EQ(hit, QString::fromUtf8(c.href));
        EXPECT_GT(label.HoverLink(), 0);
        EXPECT_TRUE(label.HitTest(QPoint(390, 8)).isEmpty());
        EXPECT_EQ(label.HoverLink(), -1);
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 8));
        // fileselect and SHOpenFolderAndSelectItems targets are selected, other targets are opened
        // with a choice, and a bare path makes no shell call.
        if (c.call != nullptr)
            EXPECT_EQ(shell.calls, QStringList{QString::fromUtf8(c.call)}) << c.href;
        else
            EXPECT_TRUE(shell.calls.isEmpty()) << c.href;
    }
    // 5 of the 6 clicks reach OnLinkClick.
    EXPECT_EQ(clicks, 5);
}

}  // namespace
