/*
 * Tests the preview's find bar against a fake pane. The bar reaches the pane only through a Host
 * of callbacks, so FakePane answers its questions and records each words request, each page shown,
 * each mark change and each refresh, while the test hands page words in through WordsArrived. A
 * find first asks for the pages whose words are unknown and counts "Suche …" until they arrive. It
 * then steps through the hits in page order, wraps both ways, and passes over pages without hits.
 */
#include "explorer/preview/preview_find_bar.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <utility>
#include <vector>

namespace {

using explorer::TPreviewFindBar;
using foundation::PageWords;

// A page of one line of words.
PageWords page(int number, std::vector<std::string> words)
{
    // The words are filled in below; the page keeps the same fixed geometry for every number.
    PageWords p{number, {200, 300, 0}, {}};
    double x = 10;
    // The words are taken by non-const reference so that each text can be moved into its word.
    for (std::string &w : words) {
        // Each word is 30 wide and 10 high on one line, 40 apart: three words span x 10 to 40, 50
        // to 80 and 90 to 120.
        p.words.push_back({{x, 10, x + 30, 20}, 0, std::move(w)});
        x += 40;
    }
    return p;
}

// The pane as the find sees it: a document of pages, words asked for and handed in by the test.
struct FakePane {
    // pageCount and currentPage answer the bar's questions and may be changed between calls; marks
    // and refreshed count the callbacks.
    int pageCount = 4, currentPage = 1, marks = 0, refreshed = 0;
    std::vector<std::pair<int, int>> asked;  // first, last page of each words request
    std::vector<int> shown;                   // pages the find went to
    TPreviewFindBar::Host host()
    {
        TPreviewFindBar::Host h;
        h.pageCount = [this] { return pageCount; };
        h.currentPage = [this] { return currentPage; };
        h.requestWords = [this](int first, int last) { asked.emplace_back(first, last); };
        // Moving currentPage as well means a later find starts from the page the bar went to last.
        h.showPage = [this](int p) {
            shown.push_back(p);
            currentPage = p;
        };
        h.marksChanged = [this] { ++marks; };
        h.closed = [] {};
        h.refresh = [this] { ++refreshed; };
        return h;
    }
};

class PreviewFindBarTest : public testing::Test {
protected:
    // The pane is declared before the bar, so the callbacks' captured this is built before the bar
    // and outlives it.
    FakePane pane;
    TPreviewFindBar bar{pane.host(), nullptr};
    // "Rechnung" stands on pages 1 and 3 only, so a find for it has two hits and page 2 has none.
    void arrive() { bar.WordsArrived({page(1, {"Rechnung", "4711"}), page(2, {"nichts"}), page(3, {"Rechnung"}),
                                      page(4, {"Ende"})}); }
};

TEST_F(PreviewFindBarTest, AFindAsksForTheUnreadPagesAndStepsThroughItsHitsBothWays)
{
    bar.Open();
    bar.Box()->setText(QStringLiteral("rechnung"));
    EXPECT_TRUE(bar.Next(false));
    EXPECT_EQ(pane.refreshed, 1) << "a changed file is read anew before the find goes on";
    // The requests run from the current page 1 in growing bunches, 1 then 2 pages, and the third
    // is cut off at the fourth and last page.
    ASSERT_EQ(pane.asked, (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {4, 4}}));
    EXPECT_EQ(bar.Count(), QStringLiteral("Suche …"));
    arrive();
    // Page 1 is already shown, so its hit becomes current without a showPage call; pane.shown
    // stays empty until the next step.
    EXPECT_EQ(bar.CurrentHitOn(1), 0) << "the first hit on the page shown";
    EXPECT_EQ(bar.Count(), QStringLiteral("1 von 2"));
    EXPECT_TRUE(bar.Next(false));
    EXPECT_EQ(pane.shown, std::vector<int>{3}) << "page 2 has no hit and is passed over";
    EXPECT_EQ(bar.Count(), QStringLiteral("2 von 2"));
    EXPECT_TRUE(bar.Next(false));
    EXPECT_EQ(pane.shown.back(), 1) << "past the last hit the find wraps";
    EXPECT_TRUE(bar.Next(true));
    EXPECT_EQ(pane.shown.back(), 3) << "backwards wraps the other way";
    EXPECT_EQ(bar.HitsOn(3).size(), 1u);
    EXPECT_TRUE(bar.HitsOn(2).empty());
}

// The page shown is read alone first, so its hits come after one page's words; the bunches then
// grow to the most one request takes, to the end and on from the first page.
TEST_F(PreviewFindBarTest, WordsAreAskedFromThePageShownInGrowingBunches)
{
    using Asked = std::vector<std::pair<int, int>>;
    // From page 50 of 100 the bunches are 1, 2, 4, 8 and 16 pages, then 81 to 100 cut at the end,
    // then 1 to 49 after wrapping. From page 1 of 300 they double up to 32 pages, then hold at 60.
    const struct {
        int pages, current;
        Asked asked;
    } cases[] = {
        {1, 1, {{1, 1}}},
        {100, 50, {{50, 50}, {51, 52}, {53, 56}, {57, 64}, {65, 80}, {81, 100}, {1, 49}}},
        {300, 1, {{1, 1}, {2, 3}, {4, 7}, {8, 15}, {16, 31}, {32, 63}, {64, 123}, {124, 183}, {184, 243}, {244, 300}}},
        {6, 6, {{6, 6}, {1, 2}, {3, 5}}},
    };
    for (const auto &c : cases) {
        FakePane fake;
        fake.pageCount = c.pages;
        fake.currentPage = c.current;
        // Each case gets its own pane and bar, so the recorded requests start empty; ListAll asks
        // even though the bar was never opened.
        TPreviewFindBar find{fake.host(), nullptr};
        find.Box()->setText(QStringLiteral("rechnung"));
        EXPECT_TRUE(find.ListAll());
        EXPECT_EQ(fake.asked, c.asked) << c.pages << " pages from page " << c.current;
    }
}

TEST_F(PreviewFindBarTest, NothingToFindAndNoHitAnywhere)
{
    // A query of blanks only finds nothing and is refused.
    bar.Box()->setText(QStringLiteral("   "));
    EXPECT_FALSE(bar.Next(false));
    pane.pageCount = 0;
    bar.Box()->setText(QStringLiteral("x"));
    EXPECT_FALSE(bar.Next(false)) << "a file without pages has nothing to find in";
    pane.pageCount = 4;
    // The words of all four pages are known before the query is typed, so the find below needs no
    // request.
    arrive();
    bar.Box()->setText(QStringLiteral("Zwetschge"));
    EXPECT_TRUE(bar.Next(false));
    EXPECT_TRUE(pane.asked.empty()) << "every page's words are known";
    EXPECT_EQ(bar.Count(), QStringLiteral("Nicht gefunden"));
    EXPECT_TRUE(pane.shown.empty());
}

// A search's query marked on the document: every hit marked, none current, the bar showing it; a
// file read anew keeps the find, one without pages closes the bar.
TEST_F(PreviewFindBarTest, AMarkedQueryHasNoCurrentHitAndSurvivesAReload)
{
    QSignalSpy used(&bar, &TPreviewFindBar::used);
    // The text shown in the box has its outer blanks trimmed and inner runs collapsed to one
    // blank; the words to mark are passed separately.
    bar.Mark(QStringLiteral("  Rechnung  Ende "), {QStringLiteral("Rechnung"), QStringLiteral("Ende")});
    EXPECT_TRUE(used.isEmpty()) << "marking is not using the bar";
    EXPECT_TRUE(bar.IsOpen());
    EXPECT_EQ(bar.Box()->text(), QStringLiteral("Rechnung Ende"));
    arrive();
    // Three hits: "Rechnung" on pages 1 and 3 and "Ende" on page 4.
    EXPECT_EQ(bar.Count(), QStringLiteral("3 Treffer"));
    EXPECT_EQ(bar.CurrentHitOn(1), -1);
    const TPreviewFindBar::Query find = bar.Current();
    // Restarting with the same query drops the known words, so the count waits again until they
    // arrive.
    bar.Restart(find);
    EXPECT_EQ(bar.Count(), QStringLiteral("Suche …")) << "the new words are asked for";
    arrive();
    EXPECT_EQ(bar.Count(), QStringLiteral("3 Treffer"));
    pane.pageCount = 0;
    // With no pages left, a restart closes the bar and empties its count.
    bar.Restart(bar.Current());
    EXPECT_FALSE(bar.IsOpen());
    EXPECT_TRUE(bar.Count().isEmpty());
}

TEST_F(PreviewFindBarTest, TheBoxTakesEnterShiftF3AndEscape)
{
    arrive();
    bar.Open();
    bar.Box()->setText(QStringLiteral("Rechnung"));
    // Return steps forward, and the first hit on the page shown becomes current.
    QTest::keyClick(bar.Box(), Qt::Key_Return);
    EXPECT_EQ(bar.CurrentHitOn(1), 0);
    // Shift+F3 steps back from page 1's hit and wraps round to page 3.
    QTest::keyClick(bar.Box(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(pane.shown.back(), 3);
    const int marks = pane.marks;
    QTest::keyClick(bar.Box(), Qt::Key_Escape);
    EXPECT_FALSE(bar.IsOpen());
    EXPECT_GT(pane.marks, marks) << "the page is marked anew";
    EXPECT_TRUE(bar.HitsOn(1).empty()) << "a closed find marks nothing";
    bar.Open();
    EXPECT_EQ(bar.HitsOn(3).size(), 1u) << "opened again, its hits are marked again";
}

}  // namespace
