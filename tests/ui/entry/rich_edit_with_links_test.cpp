/*
 * Tests the link-aware rich edit in four parts: the free link finder and hint-colour helper, click
 * reporting through OnHyperlinkClicked, link marking that stays out of the document, and the
 * widget's hint, key, clear and border behaviour. The fixture fills a 400x200 edit with two lines
 * and records the last reported click in an optional. PointAt turns a character position into a
 * viewport point through the edit's cursor rectangle, so the tests can click by position instead
 * of by pixel.
 */
#include "ui/entry/rich_edit_with_links.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <optional>

namespace {

using ui::TTextLink;

TEST(FindTextLinks, Table) {
    struct Case {
        const char *line;
        std::vector<TTextLink> links;
    };
    const Case cases[] = {
        {"kein Link hier", {}},
        {"http://example.org", {{0, 18}}},
        {"siehe www.example.org.", {{6, 15}}},
        {"(HTTPS://a.b/c?x=1), ok", {{1, 17}}},
        {"file://[SERVER]Kunden\\Meier*GmbH\\x.pdf weiter", {{0, 38}}},
        {"mailto:a@b.de und ftp.host.de", {{0, 13}, {18, 11}}},
        {"xhttp://nicht am Wortanfang", {}},
        {"nur http: allein", {}},
        {"<http://a.b>", {{1, 10}}},
    };
    // Streaming the input line into the expectation names the failing case in the test output.
    for (const Case &c : cases)
        EXPECT_EQ(ui::FindTextLinks(QString::fromUtf8(c.line)), c.links) << c.line;
}

TEST(RichEditHintColor, InvertedAndLightened) {
    // For white, each of the three channels of the hint colour comes out as 212.
    const platform::TColor white = ui::RichEditHintColor(platform::clWhite);
    EXPECT_EQ(platform::GetRValue(white), 212);
    EXPECT_EQ(platform::GetGValue(white), 212);
    EXPECT_EQ(platform::GetBValue(white), 212);
    // Black inverts to white, which cannot get lighter.
    EXPECT_EQ(ui::RichEditHintColor(platform::clBlack), platform::clWhite);
}

// The first line's link covers positions 7 to 31. The second line's link starts 13 characters into
// the second block.
class RichEditLinks : public testing::Test {
protected:
    void SetUp() override {
        edit.resize(400, 200);
        edit.setPlainText(QStringLiteral("Vorher http://example.org/seite danach\nzweite Zeile www.test.de"));
        edit.show();
        // The callback overwrites clicked, so a test resets it before each click to tell a new
        // report from an old one.
        edit.OnHyperlinkClicked = [this](int cpMin, int cpMax, const QString &text) {
            clicked = Click{cpMin, cpMax, text};
        };
    }

    // A point in the viewport on the character at pos.
    QPoint PointAt(int pos) {
        // cursorRect gives the caret in front of the character at pos. The 3-pixel shift moves the
        // point onto that character instead of the boundary with the one before it.
        QTextCursor cursor(edit.document());
        cursor.setPosition(pos);
        const QRect caret = edit.cursorRect(cursor);
        return QPoint(caret.left() + 3, caret.center().y());
    }

    struct Click {
        int cpMin, cpMax;
        QString text;
    };
    ui::TRichEditWithLinks edit;
    std::optional<Click> clicked;
};

TEST_F(RichEditLinks, ClickInsideALinkPassesItsTextAndRange) {
    // Positions 7, 15 and 30 are the first, a middle and the last character of the 24-character
    // link. Each reports the same range, with cpMax one past the last character (7 + 24 = 31).
    for (int pos : {7, 15, 30}) {
        clicked.reset();
        QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointAt(pos));
        ASSERT_TRUE(clicked) << pos;
        EXPECT_EQ(clicked->cpMin, 7);
        EXPECT_EQ(clicked->cpMax, 31);
        EXPECT_EQ(clicked->text, QStringLiteral("http://example.org/seite"));
    }
    const int second = edit.document()->findBlockByNumber(1).position() + 13;
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointAt(second + 2));
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->text, QStringLiteral("www.test.de"));
    EXPECT_EQ(clicked->cpMin, second);
}

TEST_F(RichEditLinks, NoClickOutsideALinkOrWithASelection) {
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, PointAt(2));
    EXPECT_FALSE(clicked);
    // Position 10 lies on the link, but a right-button click must not report it.
    QTest::mouseClick(edit.viewport(), Qt::RightButton, {}, PointAt(10));
    EXPECT_FALSE(clicked);

    // A drag selection that ends on the link.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, PointAt(1));
    // The event is built by hand so that its buttons argument reports the left button as held. The
    // edit then extends the selection from 1 to 12 instead of treating the move as a hover.
    QMouseEvent move(QEvent::MouseMove, PointAt(12), edit.viewport()->mapToGlobal(PointAt(12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit.viewport(), &move);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, PointAt(12));
    ASSERT_TRUE(edit.textCursor().hasSelection());
    EXPECT_FALSE(clicked);
}

TEST_F(RichEditLinks, MarkingLinksNeitherModifiesNorEntersTheUndoStack) {
    // SetUp's text already holds a link. A clean modified flag and zero undo steps show that the
    // marking did not go through document edits.
    EXPECT_FALSE(edit.document()->isModified());
    EXPECT_EQ(edit.document()->availableUndoSteps(), 0);
    // The link is drawn as one: its characters carry the link format in the layout only.
    const QTextBlock block = edit.document()->firstBlock();
    bool underlined = false;
    // Looks for one underlined layout range covering exactly the link, 7 to 31.
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
        underlined |= range.start == 7 && range.length == 24 && range.format.fontUnderline();
    EXPECT_TRUE(underlined);

    // Typing a link gives the same undo steps as typing into a plain edit.
    QTextEdit plain;
    // Both edits are cleared and get the same keystrokes. Equal undo counts afterwards mean the
    // marking added no undo steps of its own.
    for (QTextEdit *target : {static_cast<QTextEdit *>(&edit), &plain}) {
        target->clear();
        target->document()->clearUndoRedoStacks();
        target->document()->setModified(false);
        target->setFocus();
        QTest::keyClicks(target, QStringLiteral("x http://a.de y"));
    }
    EXPECT_EQ(edit.document()->availableUndoSteps(), plain.document()->availableUndoSteps());
    // A non-empty format list shows that the typed link was marked.
    EXPECT_FALSE(edit.document()->firstBlock().layout()->formats().isEmpty());
}

TEST(RichEditWithLinks, HintFollowsTheTrimmedText) {
    ui::TRichEditWithLinks edit;
    edit.resize(200, 100);
    QPalette palette = edit.viewport()->palette();
    palette.setColor(QPalette::Base, Qt::white);
    edit.viewport()->setPalette(palette);
    edit.setPalette(palette);
    edit.show();
    // Counts pixels of exactly 212 grey, the hint colour for white, in the top 20 rows on a white
    // base.
    const auto hintPixels = [&] {
        const QImage image = edit.viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y) == QColor(212, 212, 212);
        return count;
    };
    EXPECT_EQ(hintPixels(), 0);
    edit.SetEmptyHint(QStringLiteral("Notiz eingeben"));
    EXPECT_GT(hintPixels(), 0);
    // Text made only of spaces still counts as empty, so the hint stays painted.
    edit.setPlainText(QStringLiteral("   "));
    EXPECT_FALSE(edit.HasText());
    EXPECT_GT(hintPixels(), 0);
    edit.setPlainText(QStringLiteral(" a"));
    EXPECT_TRUE(edit.HasText());
    EXPECT_EQ(hintPixels(), 0);
}

TEST(RichEditWithLinks, KeysFrameAndClear) {
    QWidget form;
    auto *edit = new ui::TRichEditWithLinks(&form);
    auto *next = new QTextEdit(&form);
    edit->setGeometry(0, 0, 200, 100);
    next->setGeometry(0, 100, 200, 100);
    form.show();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    std::vector<int> blockKeys;
    edit->OnBlockKeyDown = [&](int key) { blockKeys.push_back(key); };
    QTest::keyClick(edit, Qt::Key_PageDown);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Home);
    // PageDown and End are passed to OnBlockKeyDown; Home is not.
    EXPECT_EQ(blockKeys, (std::vector<int>{Qt::Key_PageDown, Qt::Key_End}));

    // Ctrl+Tab puts a tab character into the text instead of moving focus to the second edit.
    QTest::keyClick(edit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("\t"));
    EXPECT_TRUE(edit->document()->isModified());
    // Clear empties the text and also resets the modified flag.
    edit->Clear();
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_FALSE(edit->document()->isModified());

    edit->SetBorderWidth(1);
    const QImage image = edit->grab().toImage();
    // One pixel on the left edge and one on the top edge must both have the border colour.
    EXPECT_EQ(image.pixelColor(0, 50), QColor(240, 202, 166));
    EXPECT_EQ(image.pixelColor(100, 0), QColor(240, 202, 166));
}

}  // namespace
