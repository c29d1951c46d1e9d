// The main window's search over all documents: the key map shared with the preview's find, a hit
// opened in its folder, Escape in the field, and the indexing process started again when it dies.
#include "explorer/doc_explorer.h"
#include "explorer/preview_pane.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "search/index/sqlite_search_index.h"
#include "search/ui/index_process.h"
#include "search/ui/search_box.h"
#include "support/test_support.h"
#include "ui/tree/virtual_string_tree.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using explorer::TDocExplorer;
using explorer::TFindKeys;

QStringList hostArgs(const QString &root) {
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 6 ? QStringLiteral("Suche") : i == 10 ? QStringLiteral("0") : i == 11 ? root : "p" + QString::number(i));
    return args;
}

class SearchInWindow : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp{"TMPDIR", (dir / "tmp").c_str()};
    testsupport::ScopedEnv docs{"LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str()};

    void SetUp() override {
        fs::create_directories(dir / "tmp");
        fs::create_directories(dir / "common");
        fs::create_directories(dir / "docs" / "Archiv");
        testsupport::writeFile(dir / "docs" / "a.txt", "x");
        testsupport::writeFile(dir / "docs" / "Archiv" / "zaehler.txt", "Kilowatt");
        foundation::SetUserModeFolder(foundation::GetClientRootFolder());
        // The index as the indexer leaves it: the file under its real path.
        search::TSQLiteSearchIndex index(dir / "index.sqlite", search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        index.PutFile({fs::canonical(dir / "docs" / "Archiv" / "zaehler.txt").string(), {8, 1}, ""}, "zaehler.txt",
                      {{0, "Zählerstand in Kilowattstunden"}});
        index.Commit();
    }
    std::unique_ptr<TDocExplorer> open() {
        explorer::TDocExplorerSeams seams;
        seams.Transport = [](const foundation::TStreamStorage &, int, int) { return std::optional<foundation::TStreamStorage>(); };
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(dir / "index.sqlite");
        auto window = std::make_unique<TDocExplorer>(hostArgs(platform::toQString(dir / "docs")), std::move(seams));
        window->show();
        QApplication::processEvents();
        return window;
    }
    static search::TSearchBox *box(TDocExplorer &window) { return window.findChild<search::TSearchBox *>("SEARCHBOX"); }
};

TEST_F(SearchInWindow, TypedWordOpensTheHitAndEscapeClosesOnlyTheField) {
    auto window = open();
    search::TSearchBox *search = box(*window);
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->isVisible());
    QTest::keyClick(window->Tree(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(search->isVisible());
    search->Field()->setText(QStringLiteral("zählerst"));
    search->SearchNow();
    ASSERT_EQ(search->Hits().size(), 1u);
    EXPECT_NE(search->Results()->item(0)->text().indexOf(QStringLiteral("«Zählerstand»")), -1)
        << search->Results()->item(0)->text().toStdString();
    QTest::keyClick(search->Field(), Qt::Key_Return);
    EXPECT_EQ(fs::canonical(platform::toStdString(window->CurrentFolder())), fs::canonical(dir / "docs" / "Archiv"));
    EXPECT_EQ(window->FocusedFileName(), "zaehler.txt");
    EXPECT_EQ(window->Pane()->LastPreviewedPath(), window->FocusedPath()) << "the preview follows at once";

    QTest::keyClick(search->Field(), Qt::Key_Escape);
    EXPECT_FALSE(search->isVisible());
    EXPECT_TRUE(search->Field()->text().isEmpty());
    EXPECT_TRUE(window->isVisible()) << "Escape in the field closed the window";
    // Elsewhere Escape still closes the window.
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SearchInWindow, AHitOutsideTheDocumentFoldersIsNotOpened) {
    auto window = open();
    const QString before = window->CurrentFolder();
    EXPECT_FALSE(window->OpenSearchHit(platform::toQString(dir / "tmp" / "fremd.txt"), 0));
    EXPECT_EQ(window->CurrentFolder(), before);
}

// Ctrl+F opens the find of the focused half; F3 and Shift+F3 go to the find used last.
TEST_F(SearchInWindow, CtrlFByFocusAndF3ToTheFindUsedLast) {
    auto window = open();
    QStringList calls;
    window->FindKeys().Preview.open = [&] { calls << "preview open"; };
    window->FindKeys().Preview.next = [&](bool backwards) {
        calls << (backwards ? "preview back" : "preview next");
        return true;
    };
    QTest::keyClick(window->Pane(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(box(*window)->isVisible());
    QTest::keyClick(window->Tree(), Qt::Key_F3);
    QTest::keyClick(window->Tree(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(calls, (QStringList{"preview open", "preview next", "preview back"}));

    QTest::keyClick(window->Tree(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(box(*window)->isVisible());
    QTest::keyClicks(box(*window)->Field(), "kilowatt");
    box(*window)->SearchNow();
    QTest::keyClick(window->Tree(), Qt::Key_F3);
    EXPECT_EQ(calls.size(), 3) << "F3 went to the preview after the search field was used";
    EXPECT_EQ(window->FocusedFileName(), "zaehler.txt");
}

// A fake indexer: dies by a signal on its first run, then reports progress and stops on an error.
TEST(IndexProcess, RestartedWhenItDiesNotWhenItStopsOnAnError) {
    testsupport::TempDir dir;
    const fs::path script = dir / "indexer.sh";
    const fs::path runs = dir / "runs";
    testsupport::writeFile(script, "#!/bin/sh\necho run >> '" + runs.string() +
                                       "'\n"
                                       "if [ $(wc -l < '" + runs.string() + "') -eq 1 ]; then kill -SEGV $$; fi\n"
                                       "echo 'progress 1 2'\necho 'orvik-search: Datenträger voll – Index angehalten' >&2\nexit 2\n");
    fs::permissions(script, fs::perms::owner_all);
    search::TIndexProcess process;
    QSignalSpy progress(&process, &search::TIndexProcess::progress);
    QSignalSpy message(&process, &search::TIndexProcess::message);
    process.Start(platform::toQString(script), {platform::toQString(dir.path())}, {});
    for (int i = 0; i < 600 && message.isEmpty(); ++i)
        QTest::qWait(50);
    ASSERT_EQ(message.size(), 1);
    EXPECT_EQ(message.first().first().toString(), QStringLiteral("Datenträger voll – Index angehalten"));
    ASSERT_GE(progress.size(), 1);
    EXPECT_EQ(progress.first().at(0).toLongLong(), 1);
    EXPECT_EQ(progress.first().at(1).toLongLong(), 2);
    EXPECT_EQ(testsupport::readFile(runs), "run\nrun\n") << "started again once after it died, not after its error";
    QTest::qWait(1500);
    EXPECT_EQ(testsupport::readFile(runs), "run\nrun\n");
}

}  // namespace
