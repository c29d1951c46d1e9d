// The preview's viewer keys as the main window passes them on: the outline's F4 works wherever the
// focus is in the window while a PDF is previewed, and does nothing for any other file.
#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_search.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_pane.h"
#include "explorer_window_support.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "search/ui/search_box.h"
#include "support/test_support.h"
#include "ui/tree/virtual_string_tree.h"
#include "explorer/preview/preview_side_panels.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Builds a whole explorer window over a temporary folder, with a text file and a two-page PDF in
// its docs folder.
class PreviewInWindow : public testing::Test {
protected:
    testsupport::TempDir dir;
    // These members are declared after dir because their paths are built from it; window is
    // declared last, so it is destroyed before the variables are reset and the folder goes.
    testsupport::ScopedEnv tmp{"TMPDIR", (dir / "tmp").c_str()};
    testsupport::ScopedEnv docs{"LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str()};
    std::unique_ptr<explorer::TDocExplorer> window;

    void SetUp() override {
        for (const char *folder : {"tmp", "common", "docs"})
            fs::create_directories(dir / folder);
        foundation::SetUserModeFolder(foundation::GetClientRootFolder());
        testsupport::writeFile(dir / "docs" / "a.txt", "x");
        testsupport::writeFile(dir / "docs" / "b.pdf",
                               testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                                                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
        // The seams keep the window inside the test: pages answered by the support server, the
        // cache and the index in the temporary folder, and hyphenation done in the foreground.
        explorer::TDocExplorerSeams seams;
        seams.Transport = testsupport::PagesServer();
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(dir / "index.sqlite");
        window = std::make_unique<explorer::TDocExplorer>(
            testsupport::HostArgs(QStringLiteral("Vorschau"), platform::toQString(dir / "docs")), std::move(seams));
        window->show();
        QApplication::processEvents();
    }
    void show(const char *name) {
        // The file is opened as a search hit would open it, and the events are run so that the
        // preview takes it up.
        ASSERT_TRUE(window->Search().OpenHit(platform::toQString(dir / "docs" / name), 0)) << name;
        QApplication::processEvents();
    }
};

TEST_F(PreviewInWindow, F4OpensTheOutlineWhereverTheFocusIs) {
    show("b.pdf");
    explorer::TPreviewPane &pane = *window->Pane();
    // The page count arrives only after the PDF is read; waiting for it means F4 is tried on a
    // loaded document.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.Document().PageCount() == 2; }, 60000));
    auto *search = window->findChild<search::TSearchBox *>("SEARCHBOX");
    ASSERT_NE(search, nullptr);
    // Each place's lambda opens what it needs first, such as the search box or the filter, and
    // returns the widget to give the focus to.
    const struct {
        const char *where;
        std::function<QWidget *()> focus;
    } places[] = {
        {"the file list", [&]() -> QWidget * { return window->Tree(); }},
        {"the search field", [&]() -> QWidget * { search->Open(); return search->Field(); }},
        {"the filter field", [&]() -> QWidget * { window->Views().OpenFilter(); return window->Views().FilterField(); }},
        {"the page", [&]() -> QWidget * { return pane.PageView()->Viewer(); }},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(place.where);
        QWidget *focused = place.focus();
        // The focus is set again before each press, so that both presses come from the same place
        // whatever the open outline did to the focus.
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_F4);
        EXPECT_TRUE(pane.SidePanels()->OutlineOpen());
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_F4);
        EXPECT_FALSE(pane.SidePanels()->OutlineOpen());
    }
    // Another file in the preview: F4 has nothing to open.
    show("a.txt");
    window->Tree()->setFocus();
    QTest::keyClick(window->Tree(), Qt::Key_F4);
    EXPECT_FALSE(pane.SidePanels()->OutlineOpen());
    // The window must still be shown: F4 did nothing else.
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
