// The main window's search over all documents: the key map shared with the preview's find, a hit
// opened in its folder, Escape in the field, and the indexing process started again when it dies.
#include "explorer/app/doc_explorer.h"
#include "explorer/app/explorer_search.h"
#include "explorer/list/folder_rows.h"
#include "explorer/list/list_views.h"
#include "explorer/preview/preview_pane.h"
#include "explorer_window_support.h"
#include "facts/document_facts.h"
#include "foundation/document_protocol.h"
#include "foundation/folders.h"
#include "foundation/queue_thread.h"
#include "foundation/render_protocol.h"
#include "foundation/user_mode.h"
#include "platform/qt/qstr.h"
#include "search/index/sqlite_search_index.h"
#include "search/ui/index_process.h"
#include "search/ui/search_box.h"
#include "support/busy_database.h"
#include "support/test_support.h"
#include "ui/entry/rich_edit_with_links.h"
#include "ui/html_label.h"
#include "ui/tree/virtual_string_tree.h"

#include <QApplication>
#include <QImage>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using explorer::TDocExplorer;
using explorer::TFindKeys;

class SearchInWindow : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp{"TMPDIR", (dir / "tmp").c_str()};
    testsupport::ScopedEnv docs{"LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str()};
    foundation::JobQueue queue;  // the preview's page requests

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
        index.PutFile({fs::canonical(dir / "docs" / "Archiv" / "zaehler.txt").string(), {8, 1}}, "zaehler.txt",
                      {{0, "Zählerstand in Kilowattstunden"}});
        index.Commit();
    }
    QString recognitionProgram;
    QString indexProgram;  // the indexer, when the window runs one
    // No render server unless a test gives one.
    explorer::TRenderTransport transport = [](const foundation::TStreamStorage &, int, int, std::stop_token) {
        return std::optional<foundation::TStreamStorage>();
    };

    std::unique_ptr<TDocExplorer> open() {
        explorer::TDocExplorerSeams seams;
        seams.Transport = transport;
        seams.PreviewCacheFolder = dir / "cache";
        seams.HyphenateInBackground = false;
        seams.IndexFile = platform::toQString(dir / "index.sqlite");
        seams.RecognitionProgram = recognitionProgram;
        seams.Indexing = !indexProgram.isEmpty();
        seams.IndexProgram = indexProgram;
        auto window = std::make_unique<TDocExplorer>(testsupport::HostArgs(QStringLiteral("Suche"), platform::toQString(dir / "docs")), std::move(seams));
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
    ASSERT_TRUE(testsupport::WaitForSearch(*search));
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

// Enter on a hit moves the focus to the list; Escape from there, or from wherever the focus went
// (Details, the preview), closes the results and gives the field the focus. Down brings the results
// back, Escape there goes back to the field, Escape in the field closes the search, and only then
// does Escape close the window.
TEST_F(SearchInWindow, EscapeAfterAHitGoesBackToTheSearchField) {
    auto window = open();
    search::TSearchBox *search = box(*window);
    const struct {
        const char *name;
        explorer::TListView view;
        std::function<QWidget *()> widget;
    } places[] = {
        {"the list", explorer::TListView::List, [&] { return window->Views().Shown(); }},
        {"Details", explorer::TListView::Details, [&] { return window->Views().Shown(); }},
        {"the preview", explorer::TListView::List, [&] { return static_cast<QWidget *>(window->Pane()->TextViewer()); }},
    };
    for (const auto &place : places) {
        window->Views().SetView(place.view);
        QTest::keyClick(window->Views().Shown(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(search->IsOpen()) << place.name;
        search->Field()->setText(QStringLiteral("zählerst"));
        ASSERT_TRUE(testsupport::WaitForSearch(*search));
        QTest::keyClick(search->Field(), Qt::Key_Return);
        ASSERT_EQ(window->FocusedFileName(), "zaehler.txt") << place.name;
        EXPECT_EQ(window->focusWidget(), window->Views().Shown()) << "the hit did not focus " << place.name;
        QWidget *focused = place.widget();
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        ASSERT_TRUE(window->isVisible()) << "Escape in " << place.name << " closed the window";
        EXPECT_TRUE(search->IsOpen()) << place.name;
        EXPECT_TRUE(search->Results()->isHidden()) << place.name;
        EXPECT_EQ(window->focusWidget(), search->Field()) << place.name;
        EXPECT_EQ(search->Field()->text(), QStringLiteral("zählerst"));

        ASSERT_TRUE(testsupport::WaitForSearch(*search, [&] { QTest::keyClick(search->Field(), Qt::Key_Down); }));
        EXPECT_FALSE(search->Results()->isHidden()) << place.name;
        EXPECT_EQ(window->focusWidget(), search->Results()) << place.name;
        QTest::keyClick(search->Results(), Qt::Key_Escape);
        EXPECT_TRUE(search->Results()->isHidden()) << place.name;
        EXPECT_EQ(window->focusWidget(), search->Field()) << place.name;

        QTest::keyClick(search->Field(), Qt::Key_Escape);
        EXPECT_FALSE(search->IsOpen()) << place.name;
        EXPECT_EQ(window->focusWidget(), window->Views().Shown()) << place.name;
        ASSERT_TRUE(window->isVisible()) << place.name;
    }
    QTest::keyClick(window->Views().Shown(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// The field sits at the top of the list pane, and the list right below the search, whatever the
// pane's height, the view and whether results show.
TEST_F(SearchInWindow, TheFieldStaysAtTheTopOfTheListPane) {
    auto window = open();
    search::TSearchBox *search = box(*window);
    QWidget *pane = window->Tree()->parentWidget();
    QTest::keyClick(window->Tree(), Qt::Key_F, Qt::ControlModifier);
    using explorer::TListView;
    const struct {
        const char *typed;
        QSize size;
        TListView view;
    } cases[] = {
        {"kilowatt", {700, 500}, TListView::List},   {"kilowatt", {900, 1400}, TListView::List},
        {"giraffe", {900, 1400}, TListView::List},   {"", {900, 1400}, TListView::List},
        {"kilowatt", {900, 1400}, TListView::Details}, {"kilowatt", {900, 1400}, TListView::Icons},
        {"kilowatt", {700, 500}, TListView::List},
    };
    for (const auto &c : cases) {
        window->Views().SetView(c.view);
        window->resize(c.size);
        search->Field()->setText(QString::fromUtf8(c.typed));
        ASSERT_TRUE(testsupport::WaitForSearch(*search));
        // The box lays itself out, then the pane.
        QApplication::processEvents();
        QApplication::processEvents();
        const std::string what = std::string(c.typed) + " at " + std::to_string(c.size.height()) + " view " +
                                 std::to_string(static_cast<int>(c.view));
        EXPECT_LE(search->Field()->mapTo(pane, QPoint()).y(), 2) << what;
        EXPECT_LE(window->Views().Shown()->geometry().top() - search->geometry().bottom(), 8) << what;
    }
}

// Another program changes the shown folder (a viewer's lock file, a new file) while the search
// field has the focus: the list follows, and the focus, the typed word and Return stay with the field.
TEST_F(SearchInWindow, AFolderChangedOutsideLeavesTheFocusInTheSearchField) {
    testsupport::writeFile(dir / "docs" / "Archiv" / "b.txt", "b");
    auto window = open();
    search::TSearchBox *search = box(*window);
    window->Search().OpenHit(platform::toQString(fs::canonical(dir / "docs" / "Archiv" / "b.txt")), 0);
    QTest::keyClick(window->Tree(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(window->focusWidget(), search->Field());
    QTest::keyClicks(search->Field(), "kilo");
    testsupport::writeFile(dir / "docs" / "Archiv" / ".~lock.b.txt#", "viewer");
    testsupport::writeFile(dir / "docs" / "Archiv" / "c.txt", "c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::ListedNames(*window).contains(QStringLiteral("c.txt")); }, 10000))
        << "the list did not follow the folder";
    EXPECT_EQ(window->FocusedFileName(), "b.txt") << "the focused row changed";
    ASSERT_EQ(window->focusWidget(), search->Field()) << "the folder's change took the focus";
    QTest::keyClicks(window->focusWidget(), "watt");
    EXPECT_EQ(search->Field()->text(), QStringLiteral("kilowatt"));
    ASSERT_TRUE(testsupport::WaitForSearch(*search, [&] { QTest::keyClick(window->focusWidget(), Qt::Key_Return); }));
    EXPECT_EQ(window->FocusedFileName(), "zaehler.txt");
}

TEST_F(SearchInWindow, AHitOutsideTheDocumentFoldersIsNotOpened) {
    auto window = open();
    const QString before = window->CurrentFolder();
    EXPECT_FALSE(window->Search().OpenHit(platform::toQString(dir / "tmp" / "fremd.txt"), 0));
    EXPECT_EQ(window->CurrentFolder(), before);
}

// The window closed while its search waits for a database another program keeps busy: the query
// stops and nothing of it is left behind (the sanitizers watch).
TEST_F(SearchInWindow, ClosingTheWindowWithAQueryWaitingIsClean) {
    auto window = open();
    search::TSearchBox *search = box(*window);
    const testsupport::BusyDatabase busy(dir / "index.sqlite");
    search->Open();
    search->Field()->setText(QStringLiteral("kilowatt"));
    search->SearchNow();
    ASSERT_TRUE(search->Searching());
    window.reset();
}

// Ctrl+F opens the find of the focused half; F3 and Shift+F3 go to the find used last.
TEST_F(SearchInWindow, CtrlFByFocusAndF3ToTheFindUsedLast) {
    auto window = open();
    QStringList calls;
    window->Search().FindKeys().Preview.open = [&] { calls << "preview open"; };
    window->Search().FindKeys().Preview.next = [&](bool backwards) {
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
    ASSERT_TRUE(testsupport::WaitForSearch(*box(*window)));
    QTest::keyClick(window->Tree(), Qt::Key_F3);
    EXPECT_EQ(calls.size(), 3) << "F3 went to the preview after the search field was used";
    EXPECT_EQ(window->FocusedFileName(), "zaehler.txt");
}

// A hit on a PDF's page: that page is shown with the query's words marked by the preview's find,
// whose bar shows the query while the focus and F3 stay with the search field.
TEST_F(SearchInWindow, AHitsPageShowsTheQueryMarkedByThePreviewsFind) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"};
    for (int i = 0; i < 2; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    testsupport::writeFile(dir / "docs" / "Archiv" / "strom.pdf", testsupport::pdfOfObjects(objects));
    {
        search::TSQLiteSearchIndex index(dir / "index.sqlite", search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        index.PutFile({fs::canonical(dir / "docs" / "Archiv" / "strom.pdf").string(), {1, 1}}, "strom.pdf",
                      {{1, "Deckblatt"}, {2, "Stromrechnung Dezember"}});
        index.Commit();
    }
    transport = testsupport::PagesServer();
    auto window = open();
    search::TSearchBox *search = box(*window);
    search->Open();
    search->Field()->setText(QStringLiteral("rechnung dez"));
    ASSERT_TRUE(testsupport::WaitForSearch(*search));
    ASSERT_EQ(search->Hits().size(), 1u);
    QTest::keyClick(search->Field(), Qt::Key_Return);
    EXPECT_EQ(window->FocusedFileName(), "strom.pdf");
    explorer::TPreviewPane &pane = *window->Pane();
    EXPECT_EQ(pane.Document().CurrentPage(), 2);
    EXPECT_TRUE(pane.FindBar()->IsOpen());
    EXPECT_EQ(pane.FindBar()->Box()->text(), QStringLiteral("rechnung dez"));
    EXPECT_NE(window->focusWidget(), pane.FindBar()->Box()) << "the find bar took the focus";
    EXPECT_EQ(window->Search().FindKeys().Last(), TFindKeys::TWhich::Search);

    // The same file's first page from another hit: the page changes and the marks follow the query.
    EXPECT_TRUE(window->Search().OpenHit(platform::toQString(dir / "docs" / "Archiv" / "strom.pdf"), 1,
                                      explorer::FindQueryOf(QStringLiteral("deckblatt"))));
    EXPECT_EQ(pane.Document().CurrentPage(), 1);
    EXPECT_EQ(pane.FindBar()->Box()->text(), QStringLiteral("deckblatt"));
}

// The name of a PDF and several of its pages hold the words: one row for the file, on its best
// page, with the count of the other matching pages. The find bar the hit opened closes with
// Escape from the list before the window does.
TEST_F(SearchInWindow, OneRowPerFileWithItsBestPageAndTheOthersCounted) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
    for (int i = 0; i < 4; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    testsupport::writeFile(dir / "docs" / "Archiv" / "strom.pdf", testsupport::pdfOfObjects(objects));
    {
        search::TSQLiteSearchIndex index(dir / "index.sqlite", search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        index.PutFile({fs::canonical(dir / "docs" / "Archiv" / "strom.pdf").string(), {1, 1}}, "strom.pdf",
                      {{1, "Deckblatt"}, {2, "Stromrechnung Dezember"}, {3, "Stromrechnung Dezember"}, {4, "Stromrechnung Januar"}});
        index.Commit();
    }
    transport = testsupport::PagesServer();
    auto window = open();
    search::TSearchBox *search = box(*window);
    search->Open();
    const struct {
        const char *typed;
        const char *row;
    } cases[] = {
        {"strom", "strom.pdf  –  %1  ·  Seite 2  + 2 Seiten  ·  %2\n«Stromrechnung» Dezember"},
        {"dezember", "strom.pdf  –  %1  ·  Seite 2  + 1 Seite  ·  %2\nStromrechnung «Dezember»"},
        {"deckblatt", "strom.pdf  –  %1  ·  Seite 1  ·  %2\n«Deckblatt»"},
    };
    const QString folder = platform::toQString(fs::canonical(dir / "docs" / "Archiv"));
    // The file's size as the list shows it.
    const QString size = explorer::FormatFileSize(static_cast<std::int64_t>(fs::file_size(dir / "docs" / "Archiv" / "strom.pdf")));
    for (const auto &c : cases) {
        search->Field()->setText(QString::fromUtf8(c.typed));
        ASSERT_TRUE(testsupport::WaitForSearch(*search));
        ASSERT_EQ(search->Results()->count(), 1) << c.typed;
        EXPECT_EQ(search->Results()->item(0)->text(), QString::fromUtf8(c.row).arg(folder, size));
    }
    search->Field()->setText(QStringLiteral("strom"));
    ASSERT_TRUE(testsupport::WaitForSearch(*search));
    QTest::keyClick(search->Field(), Qt::Key_Return);
    EXPECT_EQ(window->Pane()->Document().CurrentPage(), 2);
    ASSERT_TRUE(window->Pane()->FindBar()->IsOpen());
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    QTest::keyClick(search->Field(), Qt::Key_Escape);
    ASSERT_FALSE(search->IsOpen());
    EXPECT_EQ(window->focusWidget(), window->Tree());
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible()) << "Escape closed the window over the open find bar";
    EXPECT_FALSE(window->Pane()->FindBar()->IsOpen());
    EXPECT_EQ(window->focusWidget(), window->Tree()) << "closing the find bar moved the focus";
    QTest::keyClick(window->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

// Fields in the search field ask for the documents' facts, alone or with words, and a hit opens as
// any other.
TEST_F(SearchInWindow, FieldsFindDocumentsByTheirFacts) {
    testsupport::writeFile(dir / "docs" / "Archiv" / "mahnung.txt", "Mahnung");
    {
        search::TSQLiteSearchIndex index(dir / "index.sqlite", search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        const std::string mahnung = fs::canonical(dir / "docs" / "Archiv" / "mahnung.txt").string();
        index.PutFile({mahnung, {7, 1}}, "mahnung.txt", {{0, "Mahnung Telekom"}});
        facts::TDocumentFacts f;
        f.kind = facts::TFact{"Mahnung", "", 0, std::nullopt, "", 0.9};
        f.date = facts::TFact{"2026-11-02", "", 0, std::nullopt, "", 0.85};
        f.amount = facts::TFact{"80.50", "EUR", 0, std::nullopt, "", 0.95};
        index.PutFacts(mahnung, f);
        index.Commit();
    }
    auto window = open();
    search::TSearchBox *search = box(*window);
    search->Open();
    const QString folder = platform::toQString(fs::canonical(dir / "docs" / "Archiv"));
    for (const char *typed : {"art:mahnung", "datum:2026-11 betrag:>80", "telekom betrag:80..81"}) {
        search->Field()->setText(QString::fromUtf8(typed));
        ASSERT_TRUE(testsupport::WaitForSearch(*search));
        ASSERT_EQ(search->Hits().size(), 1u) << typed;
        EXPECT_TRUE(search->Results()->item(0)->text().startsWith(QStringLiteral("mahnung.txt  –  ") + folder)) << typed;
    }
    for (const char *typed : {"art:rechnung", "datum:2026-12", "betrag:>100", "kilowatt art:mahnung"}) {
        search->Field()->setText(QString::fromUtf8(typed));
        ASSERT_TRUE(testsupport::WaitForSearch(*search));
        EXPECT_TRUE(search->Hits().empty()) << typed;
    }
    search->Field()->setText(QStringLiteral("art:mahnung"));
    ASSERT_TRUE(testsupport::WaitForSearch(*search));
    QTest::keyClick(search->Field(), Qt::Key_Return);
    EXPECT_EQ(window->FocusedFileName(), "mahnung.txt");
}

// As the indexer stamps a file.
search::TFileStamp stampOf(const fs::path &file) {
    struct stat st {};
    EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
    return {st.st_size, std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
}

// A PDF the index read no text from offers "Text erkennen" in the status line, and its link runs the
// command on that file; once the file changed the offer is gone until the index reads it again.
// Other reasons offer nothing.
TEST_F(SearchInWindow, AFileTheIndexReadNoTextFromOffersTextRecognition) {
    const fs::path archive = fs::canonical(dir / "docs" / "Archiv");
    testsupport::writeFile(archive / "scan.pdf", "%PDF-1.4 scan");
    testsupport::writeFile(archive / "geheim.pdf", "%PDF-1.4 geheim");
    {
        search::TSQLiteSearchIndex index(dir / "index.sqlite", search::TSQLiteSearchIndex::TMode::Write);
        index.Begin();
        index.PutFile({(archive / "scan.pdf").string(), stampOf(archive / "scan.pdf"), search::TFileFault::NoText}, "scan.pdf", {});
        index.PutFile({(archive / "geheim.pdf").string(), stampOf(archive / "geheim.pdf"), search::TFileFault::Password},
                      "geheim.pdf", {});
        index.Commit();
    }
    // orvik-ocr played by a script: it notes its arguments and adds a text layer (a byte).
    const fs::path args = dir / "ocr-args";
    const fs::path script = dir / "ocr.sh";
    testsupport::writeFile(script, "#!/bin/sh\necho \"$@\" > '" + args.string() + "'\nprintf x >> \"$3\"\n");
    fs::permissions(script, fs::perms::owner_all);
    recognitionProgram = platform::toQString(script);
    auto window = open();
    auto *status = window->findChild<ui::TSBHTM *>("HTMLabel3");
    ASSERT_NE(status, nullptr);
    const QString offer = QStringLiteral("kein Text – Texterkennung nötig <A href=\"TextErkennen\">Text erkennen</A>");

    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(archive / "geheim.pdf"), 0));
    EXPECT_FALSE(status->GetHtmlText().contains(QStringLiteral("Text erkennen"))) << status->GetHtmlText().toStdString();
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(archive / "scan.pdf"), 0));
    EXPECT_TRUE(status->GetHtmlText().contains(offer)) << status->GetHtmlText().toStdString();
    QTest::keyClick(window->Tree(), Qt::Key_Home);
    if (window->FocusedFileName() == "scan.pdf")
        QTest::keyClick(window->Tree(), Qt::Key_End);
    ASSERT_NE(window->FocusedFileName(), "scan.pdf");
    EXPECT_FALSE(status->GetHtmlText().contains(QStringLiteral("Text erkennen"))) << "the offer follows the focused row";
    ASSERT_TRUE(window->Search().OpenHit(platform::toQString(archive / "scan.pdf"), 0));
    ASSERT_TRUE(status->GetHtmlText().contains(offer));

    // The command's closing message is answered.
    QStringList messages;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&messages] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible())
                if (auto *label = box->findChild<ui::TSBHTM *>("MessageLabel")) {
                    messages << label->GetHtmlText();
                    box->accept();
                }
    });
    closer.start(20);
    status->OnAnchorClick(QStringLiteral("TextErkennen"));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("Der Text wurde erkannt."))) << messages.join(u'|').toStdString();
    EXPECT_EQ(testsupport::readFile(args), "--in-place --progress " + (archive / "scan.pdf").string() + "\n");
    EXPECT_EQ(window->FocusedFileName(), "scan.pdf");
    EXPECT_FALSE(status->GetHtmlText().contains(QStringLiteral("Text erkennen"))) << "changed since the index read it";
}

// Without its indexer the status line names the missing program and how to get it.
TEST_F(SearchInWindow, AMissingIndexerIsNamedInTheStatusLine) {
    indexProgram = platform::toQString(dir / "bin" / "orvik-search");
    auto window = open();
    auto *status = window->findChild<ui::TSBHTM *>("HTMLabel3");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->GetHtmlText().contains(QStringLiteral("Index aus: Das Programm ") + indexProgram +
                                               QStringLiteral(" fehlt; bitte ./run.sh erneut ausführen.")))
        << status->GetHtmlText().toStdString();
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
