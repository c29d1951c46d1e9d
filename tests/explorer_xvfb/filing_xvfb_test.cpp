// Filing from an inbox end to end on a real X server: letters the writer made, indexed by
// orvik-search, a folder marked as the inbox from the list's menu, Enter in the filing panel moves
// the selected invoice into the folder of its sender's letters under the template's name, the
// list goes on with the inbox's next file, and Ctrl+Z brings the invoice back and takes back what
// the folder model learned from the filing.

#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_facts.h"
#include "explorer/app/explorer_search.h"
#include "explorer/app/folder_list.h"
#include "explorer/app/inbox_filing.h"
#include "explorer/explorer_window_support.h"
#include "explorer/filing/filing_panel.h"
#include "explorer/filing/filing_template_dialog.h"
#include "explorer/filing/inbox_folders.h"
#include "explorer/list/preview_facts_line.h"
#include "explorer/list/list_views.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "pelmora_process.h"
#include "search/index/index_opener.h"
#include "search/index/search_index.h"
#include "platform/qt/qstr.h"
#include "support/invoice_pdf.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"
#include "ui/html_label.h"
#include "ui/menus/ox_menu_item.h"
#include "ui/menus/ox_popup_menu.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>


#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using xvfbtest::waitFor;

std::vector<std::string> invoice(const char *sender, const char *what, const char *number, const char *date) {
    return {std::string(sender) + " \xB7 Postfach 10 20 \xB7 12345 Musterstadt", "Frau Erika Mustermann",
            "Hauptstr. 5, 54321 Irgendwo", std::string("Rechnung Nr. ") + number, std::string("Rechnungsdatum: ") + date,
            what, "Gesamtbetrag 120,00 \x80"};
}

class FilingOnX : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        for (const char *folder : {"docs/Gas", "docs/Telefon", "docs/Eingang"})
            fs::create_directories(dir / folder);
        foundation::WriteUserModeString(explorer::kInboxFoldersKey, "");
        foundation::WriteUserModeString(explorer::kFilingTemplateKey, "");
        foundation::WriteUserModeInteger("Orvik.Sort", 0);
        testsupport::writeLetterPdf(dir / "docs/Gas/oktober.pdf", invoice("Gaswerke Nord", "Erdgas Abschlag Oktober Kubikmeter", "G-10", "02.10.2026"));
        testsupport::writeLetterPdf(dir / "docs/Gas/november.pdf", invoice("Gaswerke Nord", "Erdgas Abschlag November Kubikmeter", "G-11", "02.11.2026"));
        testsupport::writeLetterPdf(dir / "docs/Telefon/oktober.pdf", invoice("Fernsprech AG", "Telefon Internet Flatrate Oktober", "T-10", "05.10.2026"));
        testsupport::writeLetterPdf(dir / "docs/Telefon/november.pdf", invoice("Fernsprech AG", "Telefon Internet Flatrate November", "T-11", "05.11.2026"));
        testsupport::writeLetterPdf(dir / "docs/Eingang/a-scan.pdf", invoice("Gaswerke Nord", "Erdgas Abschlag Dezember Kubikmeter", "G-12", "02.12.2026"));
        testsupport::writeFile(dir / "docs/Eingang/b-notiz.txt", "Einkaufsliste: Milch, Brot");
        ASSERT_TRUE(xvfbtest::indexFolder(db, dir / "docs"));
        ASSERT_TRUE(xvfbtest::startPelmora(pelmora));
        explorer::TDocExplorerSeams seams;
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(db);
        window = std::make_unique<explorer::TDocExplorer>(testsupport::HostArgs(QStringLiteral("Belege"), platform::toQString(dir / "docs")),
                                                          std::move(seams));
        window->setGeometry(0, 0, 1200, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        window.reset();
        xvfbtest::endPelmora(pelmora);
    }

    testsupport::WindowTestFolders dir;
    fs::path db = dir / "data" / "index.sqlite";
    testsupport::MessageBoxAnswers boxes;
    QProcess pelmora;
    std::unique_ptr<explorer::TDocExplorer> window;
};

TEST_F(FilingOnX, EnterInThePanelFilesTheInvoiceAndCtrlZBringsItBack) {
    // The inbox marked on its row's menu.
    window->ListFolder(QStringLiteral("Eingang/"));
    ASSERT_EQ(window->FocusedFileName(), QStringLiteral("Eingang/"));
    auto *mark = window->Form().listMenu->findChild<ui::ToxMenuItem *>(QStringLiteral("MNU_INBOX"));
    ASSERT_NE(mark, nullptr);
    window->Form().listMenu->OnPopup();
    ASSERT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), QStringLiteral("Als Eingang markieren"));
    // The folder's own row says it is an inbox, and no other row does.
    const auto rowText = [&](const QString &name) {
        return window->List().DataLink().CellText(static_cast<int>(testsupport::ListedNames(*window).indexOf(name)));
    };
    EXPECT_FALSE(rowText(QStringLiteral("Eingang/")).contains(QStringLiteral("(Eingang)")));
    mark->trigger();
    window->Form().listMenu->OnPopup();
    EXPECT_EQ(mark->text(), QStringLiteral("Eingang aufheben"));
    EXPECT_TRUE(rowText(QStringLiteral("Eingang/")).contains(QStringLiteral("(Eingang)"))) << rowText("Eingang/").toStdString();
    EXPECT_FALSE(rowText(QStringLiteral("Gas/")).contains(QStringLiteral("(Eingang)")));

    const fs::path scan = fs::canonical(dir / "docs/Eingang/a-scan.pdf");
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(scan), 0));
    EXPECT_TRUE(window->findChild<ui::TSBHTM *>(QStringLiteral("HLDIRS"))->GetHtmlText().contains(QStringLiteral("(Eingang)")));
    explorer::TFilingPanel &panel = *window->Filing().Panel();
    ASSERT_TRUE(waitFor([&] { return panel.isVisible() && panel.Proposal(); }));
    const fs::path gas = fs::canonical(dir / "docs/Gas");
    EXPECT_EQ(panel.FolderChoice()->currentData().toString(), platform::toQString(gas));
    const QString name = panel.NameField()->text();
    EXPECT_TRUE(name.startsWith(QStringLiteral("2026-12-02 Gaswerke Nord Rechnung"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".pdf"))) << name.toStdString();
    // The model as the suggestion found it; the filing teaches it, Ctrl+Z takes that back.
    const fs::path model = db.parent_path() / "filing.model";
    const std::string learnedBefore = testsupport::readFile(model);
    ASSERT_FALSE(learnedBefore.empty());

    // Enter in the panel files it; the list goes on with the inbox's next file.
    panel.NameField()->setFocus();
    QTest::keyClick(panel.NameField(), Qt::Key_Return);
    const fs::path filed = gas / platform::toStdString(name);
    ASSERT_TRUE(waitFor([&] { return fs::exists(filed); })) << filed;
    EXPECT_FALSE(fs::exists(scan));
    EXPECT_EQ(window->FocusedFileName(), QStringLiteral("b-notiz.txt"));
    EXPECT_EQ(testsupport::ListedNames(*window), QStringList{QStringLiteral("b-notiz.txt")});
    ASSERT_TRUE(waitFor([&] { return testsupport::readFile(model) != learnedBefore; })) << "the filing was not learned";

    // Ctrl+Z in the list moves it back where it lay, under its old name.
    window->Views().Shown()->setFocus();
    QTest::keyClick(window->Views().Shown(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return fs::exists(scan); }));
    EXPECT_FALSE(fs::exists(filed));
    EXPECT_EQ(window->FocusedFileName(), QStringLiteral("a-scan.pdf"));
    EXPECT_TRUE(waitFor([&] { return testsupport::readFile(model) == learnedBefore; })) << "the model still knows the filing";
    // The file back is the one shown, with its filing panel and its facts, as before the filing.
    EXPECT_TRUE(waitFor([&] { return panel.isVisible() && panel.Proposal() && panel.Proposal()->path == platform::toQString(scan); }))
        << "the filing panel stays away";
    EXPECT_TRUE(waitFor([&] { return window->Facts().Line().Text().contains(QStringLiteral("Gaswerke Nord")); }))
        << "the facts line stays away: " << window->Facts().Line().Text().toStdString();
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

// With the indexer running as in Orvik: once it has read the filing, Ctrl+Z brings the file back
// before the index knows it there again; its filing panel and its facts come once it does,
// without another row chosen.
TEST_F(FilingOnX, AfterAnUndoThePanelAndTheFactsComeBackOnceTheIndexHasReadIt) {
    window.reset();
    explorer::TDocExplorerSeams seams;
    seams.PreviewCacheFolder = dir / "cache";
    seams.HyphenateInBackground = false;
    seams.IndexFile = platform::toQString(db);
    seams.Indexing = true;
    seams.IndexProgram = QStringLiteral(ORVIK_SEARCH);
    window = std::make_unique<explorer::TDocExplorer>(testsupport::HostArgs(QStringLiteral("Belege"), platform::toQString(dir / "docs")),
                                                      std::move(seams));
    window->setGeometry(0, 0, 1200, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    explorer::SetInboxFolder(platform::toQString(dir / "docs/Eingang"), true);
    const fs::path scan = fs::canonical(dir / "docs/Eingang/a-scan.pdf");
    // The index as a file's facts show it: known there or not.
    const auto indexed = [&](const fs::path &file) {
        const auto index = search::OpenIndexForReading(db, 2000);
        return index->FactsOf(file.string()).has_value();
    };
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(scan), 0));
    explorer::TFilingPanel &panel = *window->Filing().Panel();
    ASSERT_TRUE(waitFor([&] { return panel.isVisible() && panel.Proposal(); }));
    ASSERT_TRUE(waitFor([&] { return window->Facts().Line().Text().contains(QStringLiteral("Gaswerke Nord")); }));
    panel.File();
    ASSERT_TRUE(waitFor([&] { return !fs::exists(scan); }));
    ASSERT_TRUE(waitFor([&] { return !indexed(scan); })) << "the indexer did not read the filing";

    window->Views().Shown()->setFocus();
    QTest::keyClick(window->Views().Shown(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitFor([&] { return fs::exists(scan); }));
    EXPECT_EQ(window->FocusedFileName(), QStringLiteral("a-scan.pdf"));
    EXPECT_TRUE(waitFor([&] { return panel.isVisible() && panel.Proposal() && panel.Proposal()->path == platform::toQString(scan); }))
        << "the filing panel stays away";
    EXPECT_TRUE(waitFor([&] { return window->Facts().Line().Text().contains(QStringLiteral("Gaswerke Nord")); }))
        << "the facts line stays away: " << window->Facts().Line().Text().toStdString();
}

// The inbox marked in "Details" at 1400 x 900: its row says so, as in the list.
TEST_F(FilingOnX, TheMarkedInboxShowsInDetails) {
    window->setGeometry(0, 0, 1400, 900);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    explorer::SetInboxFolder(platform::toQString(dir / "docs/Eingang"), true);
    window->Views().SetView(explorer::TListView::Details);
    window->ListFolder(QStringLiteral("Eingang/"));
    QApplication::processEvents();
    QAbstractItemModel &model = *window->Views().Details()->model();
    const int row = static_cast<int>(testsupport::ListedNames(*window).indexOf(QStringLiteral("Eingang/")));
    EXPECT_EQ(model.index(row, 0).data().toString(), QStringLiteral("Eingang (Eingang)"));
    QApplication::processEvents();
    window->grab().save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/inbox-details.png");
}

}  // namespace
