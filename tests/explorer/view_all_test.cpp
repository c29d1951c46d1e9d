/*
 * Tests the view that lists the files of several labelled document folders as one data set, with
 * each row holding its file name, its folder and its label. The fixture builds folders in a
 * temporary directory and opens the view with fixed answers for the preview transport, the
 * password prompt, the dialogs and the print spooler. The view's preview timer is stopped on
 * opening, so a preview happens only when a test calls TimerViewTimer itself. Rows are read back
 * through the data set and compared as whole vectors.
 */
#include "explorer/all_documents/view_all.h"

#include "explorer/preview/image_view.h"
#include "recording_shell.h"

#include "foundation/dataset/field.h"
#include "foundation/queue_thread.h"
#include "foundation/worker_thread_pool.h"
#include "platform/clock.h"
#include "platform/qt/qstr.h"
#include "support/test_support.h"
#include "ui/html_label.h"
#include "ui/tree/virtual_string_tree.h"
#include "explorer/preview/preview_messages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <ostream>


namespace {

using explorer::TViewAll;

class ViewAllTest : public testing::Test {
protected:
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    foundation::JobQueue queue;
    testsupport::TempDir dir;
    explorertest::RecordingShell shell;

    // Creates the folder with its parents and returns it with a trailing slash, because the tests
    // build full paths by plain concatenation of CurrentDir and FILENAME.
    QString folder(const std::string &name)
    {
        std::filesystem::create_directories(dir / name);
        return platform::toQString((dir / name).string()) + "/";
    }
    // The transport returns an empty optional, so no page stream ever arrives. The password prompt
    // only counts calls and declines. The spooler only records file names.
    std::unique_ptr<TViewAll> open(explorer::TDocumentFolders folders)
    {
        explorer::TViewAllOptions options;
        options.Pane.Transport = [](const foundation::TStreamStorage &, int, int, std::stop_token) {
            return std::optional<foundation::TStreamStorage>();
        };
        options.Pane.CacheFolder = dir / "cache";
        // AES-256's password check is slow under the sanitizers and slower on a busy machine: a
        // budget no machine reaches, so the encrypted file is judged by its opening, not cut short.
        options.Pane.PageCountBudget = std::chrono::minutes(5);
        options.Pane.AskPassword = [this](const QString &, bool) -> std::optional<QString> {
            ++passwordQuestions;
            return std::nullopt;
        };
        options.PlacementFolder = platform::toQString(dir.path().string());
        options.Services.dialogs = &dialogs;
        options.Services.printPool = &pool;
        options.Services.printPauseMs = 0;
        // The spooler runs on a thread of the print pool, so it takes the mutex that
        // waitForPrinted also takes before it reads printed.
        options.Services.spooler = [this](const std::string &, const std::string &file) {
            std::lock_guard lock(mutex);
            printed << platform::toQString(file);
            return true;
        };
        auto view = std::make_unique<TViewAll>(std::move(folders), options);
        view->show();
        // Stopped so that no timed preview runs between a test's steps; the tests call
        // TimerViewTimer instead.
        view->Pane()->Timer().stop();
        return view;
    }
    // The defaulted == lets EXPECT_EQ compare whole vectors of rows, and PrintTo makes gtest print
    // a row as "name | dir | location" on failure.
    struct Row {
        QString fileName, currentDir, location;
        bool operator==(const Row &) const = default;
        friend void PrintTo(const Row &row, std::ostream *out)
        {
            *out << row.fileName.toStdString() << " | " << row.currentDir.toStdString() << " | "
                 << row.location.toStdString();
        }
    };
    // Walks the data set from First to Eof and then calls First again, so the view's cursor is
    // back on the first record for the checks that follow.
    static std::vector<Row> rows(TViewAll &view)
    {
        std::vector<Row> out;
        auto &ds = view.DataSet();
        for (ds.First(); !ds.Eof(); ds.Next())
            out.push_back({platform::toQString(ds.FieldByName("FILENAME").AsString()),
                           platform::toQString(ds.FieldByName("CurrentDir").AsString()),
                           platform::toQString(ds.FieldByName("Location").AsString())});
        ds.First();
        return out;
    }
    // Declines every question and name prompt, drops messages, and answers the print prompt with a
    // fixed choice, so F7 prints without a dialog.
    struct PrintOnly final : explorer::TFileCommandDialogs {
        bool AskQuestion(const QString &) override { return false; }
        void ShowMessage(const QString &) override {}
        bool AskName(QWidget *, QString &) override { return false; }
        std::optional<explorer::TPrintChoice> AskPrint(QWidget *) override { return explorer::TPrintChoice{"P", 1}; }
    } dialogs;
    int passwordQuestions = 0;
    std::mutex mutex;
    QStringList printed;
    foundation::TWorkerThreadPool pool{1};  // last: ends before what its jobs use
    // Polls up to 5000 times at 2 ms, about ten seconds, until at least count files are printed.
    // On timeout it returns what was printed, so the comparison shows the shortfall.
    QStringList waitForPrinted(qsizetype count)
    {
        for (int i = 0; i < 5000; ++i) {
            {
                std::lock_guard lock(mutex);
                if (printed.size() >= count) return printed;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::lock_guard lock(mutex);
        return printed;
    }
};

// Names sort without regard to letter case: Alpha, beta, Rechnung, sub/zeta. The three
// Rechnung.pdf rows come a, b, c. A nested file keeps its path below the folder, the empty folder
// a/empty gives no row, and the label "Zwei<br>B" shows as "Zwei B".
TEST_F(ViewAllTest, ThreeFoldersWithEqualNames)
{
    const QString a = folder("a"), b = folder("b"), c = folder("c");
    std::filesystem::create_directory(dir / "b" / "sub");
    for (const char *f : {"a/Rechnung.pdf", "b/Rechnung.pdf", "c/Rechnung.pdf", "b/sub/zeta.txt", "a/Alpha.txt",
                          "c/beta.txt"})
        testsupport::writeFile(dir / f, "x");
    std::filesystem::create_directory(dir / "a" / "empty");
    auto view = open({{a, "Eins"}, {b, "Zwei<br>B"}, {c, "Drei"}});
    const std::vector<Row> expected{
        {"Alpha.txt", a, "Eins"},     {"beta.txt", c, "Drei"},      {"Rechnung.pdf", a, "Eins"},
        {"Rechnung.pdf", b, "Zwei B"}, {"Rechnung.pdf", c, "Drei"}, {"sub/zeta.txt", b, "Zwei B"},
    };
    EXPECT_EQ(rows(*view), expected);
    EXPECT_EQ(view->CountLabel()->GetHtmlText(), " | <b>6</b> Dateien        <P align=\"right\">  </P>");

    // Open and print take every selected row from its own folder.
    view->Tree()->selectAll();
    // With every row selected, the shell records each full path in row order, as built from
    // CurrentDir plus FILENAME.
    view->FOPENClick();
    QStringList all;
    for (const Row &r : expected) all << r.currentDir + r.fileName;
    EXPECT_EQ(shell.opened.join(u'\n').toStdString(), all.join(u'\n').toStdString());
    // F7 sent to the tree prints. The printing runs on the pool, so the result is polled, not read
    // at once.
    QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QApplication::sendEvent(view->Tree(), &f7);
    EXPECT_EQ(waitForPrinted(all.size()).join(u'\n').toStdString(), all.join(u'\n').toStdString());
    // The copy puts the same paths on the clipboard, one per line.
    view->FCOPYClick();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->text().toStdString(), all.join(u'\n').toStdString());

    // Typing finds rows by name in any letter case.
    QTest::keyClicks(view->Tree(), "S");
    EXPECT_EQ(view->CurrentPath(), b + "sub/zeta.txt");
    // The search is restarted from the top row, so "r" lands on the first Rechnung.pdf, the one in
    // folder a.
    view->Tree()->setCurrentIndex(view->Tree()->model()->index(0, 0));
    QTest::keyClicks(view->Tree(), "r");
    EXPECT_EQ(view->CurrentPath(), a + "Rechnung.pdf");

    // The preview follows the focused row.
    view->Tree()->setCurrentIndex(view->Tree()->model()->index(0, 0));
    // Calls by hand what the stopped timer would have called.
    view->Pane()->TimerViewTimer();
    EXPECT_EQ(view->Pane()->LastPreviewedPath(), a + "Alpha.txt");
}

// The arrow keys pass over an encrypted PDF: its preview says why there is none and asks for no
// password until the message is clicked.
TEST_F(ViewAllTest, AnEncryptedPdfIsPassedOverWithoutAQuestion)
{
    // Returns without failing when qpdf is not installed.
    if (!testsupport::requireTools({"qpdf"})) return;
    const QString a = folder("a");
    testsupport::writeFile(dir / "a" / "a.pdf",
                           testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
    // The folder now holds a.pdf, its AES-256 copy b.pdf, and c.txt, so Down goes a to b to c and
    // Up returns to b.
    ASSERT_EQ(testsupport::runCommand("cd '" + (dir / "a").string() + "' && qpdf --encrypt geheim own 256 -- a.pdf b.pdf"), 0);
    testsupport::writeFile(dir / "a" / "c.txt", "Text");
    auto view = open({{a, "Eins"}});
    explorer::TPreviewPane *pane = view->Pane();
    view->Tree()->setFocus();
    for (const char *file : {"b.pdf", "c.txt"}) {
        QTest::keyClick(view->Tree(), Qt::Key_Down);
        ASSERT_EQ(view->CurrentPath(), a + file);
        // Each step previews by hand and stops the timer again, so no timed preview runs besides
        // these.
        pane->TimerViewTimer();
        pane->Timer().stop();
    }
    QTest::keyClick(view->Tree(), Qt::Key_Up);
    pane->TimerViewTimer();
    pane->Timer().stop();
    EXPECT_EQ(passwordQuestions, 0);
    EXPECT_EQ(pane->EmptyLabel()->GetHtmlText(), explorer::EncryptedPreviewMessage());
    // Only this click on the empty label's message leads to the first password question.
    QTest::mouseClick(pane->EmptyLabel(), Qt::LeftButton, {},
                      QPoint(pane->EmptyLabel()->width() - 4, pane->EmptyLabel()->height() - 4));
    EXPECT_EQ(passwordQuestions, 1);
}

// Dot files and everything in dot folders (a trash folder inside a document folder) stay out.
TEST_F(ViewAllTest, HiddenFilesAndFoldersStayOut)
{
    const QString a = folder("a");
    // The lock file, the trash folder's contents and the dot file in sub are all left out. Only
    // Brief.pdf and sub/x.txt remain.
    for (const char *f : {"a/Brief.pdf", "a/.~lock.Brief.pdf#", "a/.Trash-0/files/alt.pdf", "a/sub/.swp", "a/sub/x.txt"}) {
        std::filesystem::create_directories((dir / f).parent_path());
        testsupport::writeFile(dir / f, "x");
    }
    auto view = open({{a, "Eins"}});
    const std::vector<Row> expected{{"Brief.pdf", a, "Eins"}, {"sub/x.txt", a, "Eins"}};
    EXPECT_EQ(rows(*view), expected);
}

TEST_F(ViewAllTest, EmptyListSaysLeerAndCountsZero)
{
    // With no folders the data set is empty, the count shows 0, the preview says "Leer!" and
    // opening does nothing.
    auto view = open({});
    EXPECT_TRUE(view->DataSet().IsEmpty());
    EXPECT_EQ(view->CountLabel()->GetHtmlText(), " | <b>0</b> Dateien        <P align=\"right\">  </P>");
    view->Pane()->TimerViewTimer();
    EXPECT_EQ(view->Pane()->EmptyLabel()->GetHtmlText(), "Leer!");
    view->FOPENClick();
    EXPECT_TRUE(shell.opened.isEmpty());
}

TEST_F(ViewAllTest, LongPathsAreKeptWhole)
{
    // Thirty levels of a 28-letter name: the deep file's name relative to d is 30 × 28 + 29
    // slashes + "/datei.txt" = 879 characters. The second file's own name is 250 + 4 = 254
    // characters.
    std::string deep = "d";
    for (int i = 0; i < 30; ++i) deep += "/verzeichnis_mit_langem_namen";
    const QString root = folder(deep);
    testsupport::writeFile(platform::toPath(root) / "datei.txt", "x");
    const QString name = QString("x").repeated(250) + ".txt";
    testsupport::writeFile(dir / "d" / platform::toStdString(name), "x");
    auto view = open({{folder("d"), "D"}});
    const std::vector<Row> got = rows(*view);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(platform::toPath(got[0].currentDir + got[0].fileName)));
    EXPECT_TRUE(std::filesystem::exists(platform::toPath(got[1].currentDir + got[1].fileName)));
    // "verzeichnis…" sorts before "xxx…", so row 0 is the deep file, whose stored name is longer
    // than 255 characters.
    EXPECT_GT(got[0].fileName.size(), 255);
}

}  // namespace

// With the focus in the preview, the view's keys give way to the preview's: Ctrl+F opens its find
// bar and Escape closes the bar first, the view only after.
TEST_F(ViewAllTest, ThePreviewsKeysComeFirstWhileItHasTheFocus)
{
    const QString a = folder("a");
    testsupport::writeFile(dir / "a" / "a.pdf",
                           testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}));
    auto view = open({{a, "Eins"}});
    explorer::TPreviewPane *pane = view->Pane();
    // a.pdf is the only file and thus the current row; one preview loads it, and the timer is
    // stopped again.
    pane->TimerViewTimer();
    pane->Timer().stop();
    ASSERT_EQ(pane->Document().PageCount(), 1);
    // Key events go to the focus widget only in an active window, so the test waits for the window
    // to become active.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    pane->PageView()->Viewer()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), pane->PageView()->Viewer());
    QTest::keyClick(pane->PageView()->Viewer(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(pane->FindBar()->IsOpen());
    // Puts the focus back on the viewer, whatever took it when the bar opened, so the Escape
    // starts from the viewer.
    pane->PageView()->Viewer()->setFocus();
    QTest::keyClick(pane->PageView()->Viewer(), Qt::Key_Escape);
    EXPECT_FALSE(pane->FindBar()->IsOpen());
    EXPECT_TRUE(view->isVisible());
    // With the find bar already closed, the second Escape reaches the view and hides it.
    QTest::keyClick(pane->PageView()->Viewer(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
}
