#include "explorer/preview_page_bar.h"

#include "ui/html_label.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

using explorer::TPreviewPageBar;

// Every button of the bar as wide as its caption asks, and inside the bar.
void expectNoCaptionCut(const TPreviewPageBar &bar, int width)
{
    for (const QToolButton *b : {bar.FROTATE(), bar.FFLIP(), bar.F100(), bar.FWHOLE(), bar.FPAGE1(), bar.FPAGEPRIOR(),
                                 bar.FPAGENEXT(), bar.FPAGELAST()}) {
        if (b->isHidden()) continue;
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " cut at a bar of " << width;
        const QRect shown(b->mapTo(&bar, QPoint(0, 0)), b->size());
        EXPECT_TRUE(bar.rect().contains(shown)) << b->text().toStdString() << " outside a bar of " << width;
    }
    const ui::TSBHTM *label = bar.HLPageCount();
    if (!label->isHidden()) EXPECT_TRUE(bar.rect().contains(QRect(label->mapTo(&bar, QPoint(0, 0)), label->size())));
}

// The bar as narrow as the pane beside the list gets it in a small window, and as wide as in a
// large one: the page buttons move to a row of their own rather than squeeze a caption.
TEST(PreviewPageBar, NoCaptionIsCutAtAnyWidth)
{
    for (const bool unknown : {false, true}) {
        TPreviewPageBar bar(QStringLiteral("999"), nullptr);
        bar.Update(unknown ? 1 : 12, 3, unknown, true);
        bar.show();
        for (const int width : {bar.minimumSizeHint().width(), 300, 360, 420, 520, 800}) {
            bar.resize(width, 200);
            QCoreApplication::processEvents();
            expectNoCaptionCut(bar, width);
        }
        EXPECT_FALSE(bar.TwoRows()) << "a wide bar keeps one row";
        bar.resize(bar.minimumSizeHint().width(), 200);
        QCoreApplication::processEvents();
        EXPECT_TRUE(bar.TwoRows()) << "a narrow bar takes two";
    }
}

TEST(PreviewPageBar, ButtonsFollowTheCountAndThePage)
{
    TPreviewPageBar bar(QStringLiteral("999"), nullptr);
    const struct {
        int count, page;
        bool unknown;
        bool first, prior, next, last, label;
    } cases[] = {
        {0, 0, false, false, false, false, false, false},
        {1, 1, false, false, false, false, false, false},
        {12, 1, false, false, false, true, true, true},
        {12, 12, false, true, true, false, false, true},
        {12, 5, false, true, true, true, true, true},
        // Not counted in time: page 1 only, and the label says why.
        {1, 1, true, false, false, false, false, true},
    };
    for (const auto &c : cases) {
        bar.Update(c.count, c.page, c.unknown, true);
        const std::string name = std::to_string(c.count) + "/" + std::to_string(c.page);
        EXPECT_EQ(bar.FPAGE1()->isEnabled(), c.first) << name;
        EXPECT_EQ(bar.FPAGEPRIOR()->isEnabled(), c.prior) << name;
        EXPECT_EQ(bar.FPAGENEXT()->isEnabled(), c.next) << name;
        EXPECT_EQ(bar.FPAGELAST()->isEnabled(), c.last) << name;
        EXPECT_EQ(!bar.HLPageCount()->isHidden(), c.label) << name;
        if (c.unknown)
            EXPECT_EQ(bar.HLPageCount()->GetHtmlText(), QString::fromUtf8(TPreviewPageBar::kCountUnknown));
        else if (c.count > 1)
            EXPECT_EQ(bar.FPAGELAST()->text(), QString::number(c.count)) << name;
    }
}

TEST(PreviewPageBar, ThePageBoxAsksForTheTypedPageWithinTheDocument)
{
    TPreviewPageBar bar(QStringLiteral("999"), nullptr);
    bar.resize(600, 30);
    bar.show();
    bar.Update(12, 3, false, true);
    QSignalSpy asked(&bar, &TPreviewPageBar::pageAsked);
    for (const auto &[typed, page] : {std::pair{"7", 7}, std::pair{"40", 12}, std::pair{"0", 1}}) {
        bar.EditPageNumber();
        ASSERT_TRUE(bar.PageBox()->isVisible());
        bar.PageBox()->setText(QString::fromLatin1(typed));
        QTest::keyClick(bar.PageBox(), Qt::Key_Return);
        EXPECT_FALSE(bar.PageBox()->isVisible());
        ASSERT_FALSE(asked.isEmpty()) << typed;
        EXPECT_EQ(asked.takeLast().at(0).toInt(), page) << typed;
    }
    bar.EditPageNumber();
    QTest::keyClick(bar.PageBox(), Qt::Key_Escape);
    EXPECT_FALSE(bar.PageBox()->isVisible());
    EXPECT_TRUE(asked.isEmpty()) << "Escape asks for nothing";
    bar.FPAGELAST()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.takeFirst().at(0).toInt(), TPreviewPageBar::kLastPage);
}

}  // namespace
