/*
 * Tests the preview's page bar on its own. Update takes the page count, the current page and
 * whether the count is unknown, and from these it enables the first, prior, next and last buttons
 * and shows or hides the page label. The page box sends pageAsked with the typed number clamped
 * into the document, and the last-page button sends kLastPage.
 */
#include "explorer/preview/preview_page_bar.h"

#include "ui/html_label.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

using explorer::TPreviewPageBar;

TEST(PreviewPageBar, ButtonsFollowTheCountAndThePage)
{
    TPreviewPageBar bar(QStringLiteral("999"), nullptr);
    const struct {
        int count, page;
        bool unknown;
        // label means that the page label is not hidden.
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
    // One bar serves every case, so each Update must undo what the case before left.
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
    // On 12 pages, "40" is clamped down to 12 and "0" up to 1.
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
    // Escape hides the box without asking for any page.
    QTest::keyClick(bar.PageBox(), Qt::Key_Escape);
    EXPECT_FALSE(bar.PageBox()->isVisible());
    EXPECT_TRUE(asked.isEmpty()) << "Escape asks for nothing";
    bar.FPAGELAST()->click();
    ASSERT_EQ(asked.size(), 1);
    // The last-page button sends the kLastPage marker, not the count.
    EXPECT_EQ(asked.takeFirst().at(0).toInt(), TPreviewPageBar::kLastPage);
}

}  // namespace
