// The preview as a viewer on a real X server, with the real render server, on a TeX manual: the
// outline opens with F4 and a chapter's entry shows the chapter's page at its heading; "Alle"
// lists every hit of a word and a click on the fifth shows that hit; a groff document of 25 pages is
// scrolled through by the wheel in continuous pages.

#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_search.h"
#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/continuous_pages_view.h"
#include "explorer/preview/find_hit_list.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_outline.h"
#include "explorer/preview/preview_pane.h"
#include "foundation/folders.h"
#include "foundation/message_data.h"
#include "foundation/render_protocol.h"
#include "pelmora_process.h"
#include "platform/folders.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"
#include "ui/circular_progress.h"
#include "ui/tree/virtual_string_tree.h"
#include "explorer/preview/preview_side_panels.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

const fs::path kManual = "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf";

// Builds the host's argument list of twelve entries: "orvik", then eleven values that are "p" plus
// their position, except the sixth ("Viewer"), the tenth ("0") and the eleventh (the folder
// given). For root "/t/docs" that is orvik, p1 … p5, Viewer, p7, p8, p9, 0, /t/docs.
QStringList hostArgs(const QString &root) {
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 6 ? QStringLiteral("Viewer") : i == 10 ? QStringLiteral("0") : i == 11 ? root : "p" + QString::number(i));
    return args;
}

using xvfbtest::waitFor;

// Orvik's window in this process on a folder holding the manual, Pelmora beside it.
class ViewerOnX : public testing::Test {
protected:
    // Skips rather than fails off X. It copies the manual into the test's docs folder and only
    // then builds the window, so the folder already holds spec.pdf and a.txt when the window is
    // made. Every later step waits for the first page to be drawn before it returns.
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        ASSERT_TRUE(fs::exists(kManual)) << "shared-mime-info is among the packages the programs need";
        // std::filesystem::copy_file throws if the target exists or its folder is missing, so this
        // needs a fresh docs folder for each test.
        fs::copy_file(kManual, dir / "docs" / "spec.pdf");
        testsupport::writeFile(dir / "docs" / "a.txt", "x");
        ASSERT_TRUE(xvfbtest::startPelmora(pelmora));
        explorer::TDocExplorerSeams seams;
        // Cache and index both live under the test's own folder, so the test's preview and index
        // files stay inside its folder.
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(dir / "index.sqlite");
        window = std::make_unique<explorer::TDocExplorer>(hostArgs(platform::toQString(dir / "docs")), std::move(seams));
        window->resize(1200, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(window->Search().OpenHit(platform::toQString(dir / "docs" / "spec.pdf"), 0));
        pane = window->Pane();
        // Seventeen pages shows the copied manual, and not a.txt, is the open document.
        ASSERT_EQ(pane->Document().PageCount(), 17);
        // The page must be drawn and the spinner gone before a test starts, or its first key or
        // click would meet a pane still rendering.
        ASSERT_TRUE(waitFor([&] { return pane->PageView()->PageShown() && pane->PageView()->Spinner()->isHidden(); }));
    }
    // The window goes first, while Pelmora is still running. Pelmora then gets SIGTERM and up to
    // 20 seconds to end; if it is already stopped nothing is sent.
    void TearDown() override {
        window.reset();
        if (pelmora.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(pelmora.processId()), SIGTERM);
            pelmora.waitForFinished(20000);
        }
    }
    void screenshot(const QString &name) {
        // The folder comes from a compile-time macro and is made if absent; the PNG format follows
        // from the ".png" name given to save.
        const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        window->grab().save(folder + "/" + name);
    }

    testsupport::WindowTestFolders dir;
    QProcess pelmora;
    std::unique_ptr<explorer::TDocExplorer> window;
    // Points into the window, which owns it; it is valid from SetUp until TearDown resets the
    // window.
    explorer::TPreviewPane *pane = nullptr;
};

TEST_F(ViewerOnX, TheOutlineOfATeXManualGoesToAChapter) {
    // F4 is sent with the viewer focused, as when a user presses it while reading a page.
    pane->PageView()->Viewer()->setFocus();
    QTest::keyClick(pane->PageView()->Viewer(), Qt::Key_F4);
    ASSERT_TRUE(pane->SidePanels()->OutlineOpen());
    QTreeWidget &tree = *pane->SidePanels()->Outline()->Tree();
    // The outline fills in after F4 returns, so the test waits for items; on a timeout the
    // outline's note is printed, which tells why none came.
    ASSERT_TRUE(waitFor([&] { return tree.topLevelItemCount() > 0; })) << pane->SidePanels()->Outline()->Note()->text().toStdString();
    // "2. Unified system" is closed in the file; opened, "2.5. The magic files" is on page 8.
    QTreeWidgetItem *chapter = nullptr;
    // Matches the exact caption; if two items matched, the last would be kept.
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == QStringLiteral("2. Unified system"))
            chapter = tree.topLevelItem(i);
    ASSERT_NE(chapter, nullptr);
    EXPECT_FALSE(chapter->isExpanded());
    // With page 1 shown, the mark is on the first top-level entry before anything is clicked.
    EXPECT_EQ(pane->SidePanels()->Outline()->Marked(), tree.topLevelItem(0)) << "page 1 is the first chapter's";
    tree.setCurrentItem(chapter);
    // Right on a closed, current item opens it in a QTreeWidget, the way a keyboard user would.
    QTest::keyClick(&tree, Qt::Key_Right);
    ASSERT_TRUE(chapter->isExpanded());
    QTreeWidgetItem *magic = nullptr;
    for (int i = 0; i < chapter->childCount(); ++i)
        if (chapter->child(i)->text(0) == QStringLiteral("2.5. The magic files"))
            magic = chapter->child(i);
    ASSERT_NE(magic, nullptr);
    // Scrolled into view first, since visualItemRect of an item outside the viewport gives a point
    // the click would miss.
    tree.scrollToItem(magic);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(magic).center());
    // Page and drawing both must settle, since changing page starts a new render.
    ASSERT_TRUE(waitFor([&] { return pane->Document().CurrentPage() == 8 && pane->PageView()->Spinner()->isHidden() && pane->PageView()->PageShown(); }));
    // The mark moves on its own, after the page change, to the entry that was clicked.
    ASSERT_TRUE(waitFor([&] { return pane->SidePanels()->Outline()->Marked() == magic; }));
    // The heading (613.6 points down the page) at the top of the view, or as near as the page
    // scrolls, and in view.
    const QRectF heading = pane->PageView()->Viewer()->ViewportRect(QRectF(0, 613.6, 1, 1));
    const QScrollBar &scroll = *pane->PageView()->Viewer()->verticalScrollBar();
    EXPECT_GT(scroll.maximum(), 0) << "the page is taller than the view";
    // Two pixels of slack; otherwise the view must be scrolled to its end, where the page cannot
    // move the heading any higher.
    EXPECT_TRUE(std::abs(heading.top()) < 2 || scroll.value() == scroll.maximum()) << heading.top();
    EXPECT_TRUE(pane->PageView()->Viewer()->viewport()->rect().contains(heading.topLeft().toPoint())) << heading.top();
    screenshot(QStringLiteral("preview_outline.png"));
    // F4 is sent to the outline itself, so the panel also closes with focus on its tree and not
    // only from the viewer.
    QTest::keyClick(&tree, Qt::Key_F4);
    EXPECT_FALSE(pane->SidePanels()->OutlineOpen());
}

TEST_F(ViewerOnX, AlleListsEveryHitAndGoesToTheFifth) {
    pane->PageView()->Viewer()->setFocus();
    // Ctrl+F on the viewer opens the find bar whose box takes the typed word.
    QTest::keyClick(pane->PageView()->Viewer(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(pane->FindBar()->IsOpen());
    QTest::keyClicks(pane->FindBar()->Box(), QStringLiteral("magic"));
    QTest::mouseClick(pane->FindBar()->AllButton(), Qt::LeftButton);
    explorer::TFindHitList &list = *pane->SidePanels()->HitList();
    ASSERT_TRUE(list.isVisible());
    // The list is read after the click returns; on a timeout the count label shows how far it got.
    ASSERT_TRUE(waitFor([&] { return !list.Reading(); })) << list.CountLabel()->text().toStdString();
    ASSERT_GE(list.List()->count(), 5);
    // The label counts exactly the rows listed, as "<rows> Treffer".
    EXPECT_EQ(list.CountLabel()->text(), QString::number(list.List()->count()) + QStringLiteral(" Treffer"));
    // Hits() is zero-based, so index 4 is the fifth; it is copied before the click so its page is
    // known before the view moves.
    const explorer::TFindHitList::Hit fifth = list.Hits()[4];
    QListWidget &rows = *list.List();
    rows.scrollToItem(rows.item(4));
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualItemRect(rows.item(4)).center());
    // The spinner check keeps the test from going on while the hit's page is still being rendered.
    ASSERT_TRUE(waitFor([&] { return pane->Document().CurrentPage() == fifth.page && pane->PageView()->Spinner()->isHidden(); }));
    // The find bar counts from one, so the fifth hit reads "5 von" and then the total.
    EXPECT_TRUE(pane->FindBar()->Count().startsWith(QStringLiteral("5 von "))) << pane->FindBar()->Count().toStdString();
    // The hit marks are drawn over the page after it appears, so they are waited for separately.
    ASSERT_TRUE(waitFor([&] { return !pane->PageView()->Viewer()->Overlays().empty(); })) << "the hits are marked";
    screenshot(QStringLiteral("preview_all_hits.png"));
}

TEST_F(ViewerOnX, TwentyPagesScrolledInContinuousPages) {
    // One ms paragraph with 25 sentences, each followed by a .bp page break, gives one sentence
    // per page.
    std::string ms = ".LP\n";
    for (int page = 1; page <= 25; ++page)
        ms += "Seite " + std::to_string(page) + " des Dokuments.\n.bp\n";
    testsupport::writeFile(dir / "pages.ms", ms);
    // groff runs through the shell with its output redirected into the docs folder and its
    // messages discarded; only a zero exit passes.
    ASSERT_EQ(testsupport::runCommand("groff -Tpdf -ms '" + (dir / "pages.ms").string() + "' > '" +
                                      (dir / "docs" / "pages.pdf").string() + "' 2>/dev/null"),
              0);
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(dir / "docs" / "pages.pdf"), 0));
    // At least 25 rather than exactly, so the test still holds if groff adds a page.
    ASSERT_TRUE(waitFor([&] { return pane->Document().PageCount() >= 25 && pane->PageView()->PageShown() && pane->PageView()->Spinner()->isHidden(); }));
    // F11 from the file list.
    window->Tree()->setFocus();
    // F11 goes to the file list, not the preview, to show the key works from there.
    QTest::keyClick(window->Tree(), Qt::Key_F11);
    ASSERT_TRUE(waitFor([&] { return pane->Continuous()->Shown(); }));
    explorer::TContinuousPages &view = *pane->Continuous()->Pages();
    // Settled means no page is still being rendered and every page in the wanted range is held:
    // for a wanted range of 19 to 22, four pages must be held.
    const auto settled = [&] {
        return waitFor([&] {
            const auto [first, last] = view.Wanted();
            return view.Waiting() == 0 && static_cast<int>(view.Held().size()) == last - first + 1;
        });
    };
    ASSERT_TRUE(settled());
    // Wheel events go to the viewport, the widget a QAbstractScrollArea scrolls from.
    QWidget *wheelTarget = view.viewport();
    const QPoint middle = wheelTarget->rect().center();
    while (view.CurrentPage() < 21) {
        // An angle delta of -120 is one wheel notch down in Qt; the pixel delta is left empty.
        QWheelEvent wheel(middle, wheelTarget->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(wheelTarget, &wheel);
        // Each notch waits for the view to settle, so holding at most five pages is checked at
        // every step on the way to page 21.
        ASSERT_TRUE(settled()) << view.CurrentPage();
        ASSERT_LE(view.Held().size(), 5u) << "pages out of view are freed";
    }
    EXPECT_EQ(pane->Document().CurrentPage(), 21);
    // The pages around the view's top are drawn: page 21's picture is not blank.
    const std::vector<int> held = view.Held();
    EXPECT_NE(std::find(held.begin(), held.end(), 21), held.end());
    // The earliest held page is past 15, so pages scrolled far out of view have been let go.
    EXPECT_GT(held.front(), 15);
    screenshot(QStringLiteral("preview_continuous.png"));
    // F11 on the continuous view leaves it; the single-page view must then show the same page 21.
    QTest::keyClick(&view, Qt::Key_F11);
    EXPECT_FALSE(pane->Continuous()->Shown());
    ASSERT_TRUE(waitFor([&] { return pane->PageView()->PageShown() && pane->PageView()->Spinner()->isHidden(); }));
    EXPECT_EQ(pane->Document().CurrentPage(), 21);
}

}  // namespace
