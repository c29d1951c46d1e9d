/*
 * Tests the explorer's file commands (copy, paste, rename, new folder, delete, undo, filing,
 * showing a folder, opening and printing) against a real temporary folder. ListWindow acts as the
 * command host: it lists that folder into a virtual data set shown in a tree. FakeDialogs gives
 * scripted answers and records every question, message and offered name. Each test builds
 * TFileCommands over the window and a services bundle whose download, trash, remove and spool
 * hooks it may replace. It then runs a command and checks the files on disk, the listed rows, the
 * focused row and the exact dialog texts. Clipboard and event-loop steps use the running
 * application object.
 */
#include "explorer/files/file_commands.h"

#include "foundation/dataset/data_source.h"
#include "foundation/dataset/virtual_data_set.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "foundation/worker_thread_pool.h"
#include "platform/qt/qstr.h"
#include "platform/file_fault.h"
#include "platform/scope_exit.h"
#include "platform/trash.h"
#include "recording_shell.h"
#include "support/test_support.h"
#include "ui/entry/suggest_forms.h"
#include "ui/shell_services.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTimer>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

// Stands in for every dialog. Tests compare the recorded questions, messages and offered names
// word for word, so any change to a command's text shows up here.
struct FakeDialogs final : explorer::TFileCommandDialogs {
    // Every AskQuestion returns this one value. Tests flip it between runs to decline or agree.
    bool answer = true;
    std::optional<QString> typedName;  // nullopt: the name form is cancelled
    // Left as nullopt, AskPrint reports the print dialog as cancelled, and Print spools nothing.
    std::optional<explorer::TPrintChoice> printChoice;
    // Each list only grows. Tests clear it by hand between steps when they count entries.
    QStringList questions, messages, namesOffered;

    bool AskQuestion(const QString &html) override
    {
        questions << html;
        return answer;
    }
    void ShowMessage(const QString &html) override { messages << html; }
    // Records the name as offered, before editing. For a.pdf the offer is "a", so tests can check
    // that the extension is held back from the form.
    bool AskName(QWidget *, QString &name) override
    {
        namesOffered << name;
        // A cancelled form leaves the caller's name untouched and returns false.
        if (!typedName) return false;
        name = *typedName;
        return true;
    }
    std::optional<explorer::TPrintChoice> AskPrint(QWidget *) override { return printChoice; }
};

// A list window over a real folder: folder rows first ("name/"), then files, each sorted.
class ListWindow final : public explorer::TFileCommandHost {
public:
    // Builds a data set with an auto-increment ID and a FILENAME string field. It binds the data
    // set through the data link to a tree that shows "[FILENAME]" per row. It then lists the
    // folder, shows the tree and pumps events, so the rows exist before any test selects or
    // focuses one.
    explicit ListWindow(QString folder) : folder_(std::move(folder))
    {
        ds.FieldDefs().Add("ID", foundation::ftAutoInc);
        ds.FieldDefs().Add("FILENAME", foundation::ftString, 255);
        ds.Open();
        source.SetDataSet(&ds);
        tree = std::make_unique<ui::TVirtualStringTree>();
        ui::TVTSDataLink::SetupTree(tree.get());
        tree->resize(300, 400);
        link = std::make_unique<ui::TVTSDataLink>(&source, tree.get());
        link->SetTemplate("[FILENAME]");
        fill();
        tree->show();
        QApplication::processEvents();
    }
    // Drops the data link in the destructor body, while the tree, data source and data set it was
    // built over still exist.
    ~ListWindow() override { link.reset(); }

    QWidget *Window() override { return tree.get(); }
    QString CurrentFolder() override { return folder_; }
    foundation::TVirtualDataSet &DataSet() override { return ds; }
    ui::TVTSDataLink &DataLink() override { return *link; }
    // Records which name the command asked to focus, refills from disk, and focuses that row. It
    // falls back to the first row when the name is empty or no longer listed. Tests read `listed`
    // to see both that a command re-listed and what it wanted focused.
    void ListFolder(const QString &selectName) override
    {
        listed << selectName;
        fill();
        // Locate is given the name exactly as shown, so a folder must be asked for with its
        // trailing "/".
        if (selectName.isEmpty() || !ds.Locate("FILENAME", platform::toStdString(selectName), 0)) ds.First();
    }
    // These three only count or record calls, so tests can see whether and how often a command
    // reported back.
    void StartSummary() override { ++summaries; }
    void FilesDeleted(int removedFiles) override { deleted << removedFiles; }
    void RefreshList() override { ++refreshes; }

    // Selects the rows of these names (the focused row counts as selected too).
    void select(const QStringList &names)
    {
        tree->clearSelection();
        for (int row = 0; row < tree->model()->rowCount(); ++row) {
            // rows() is read again on each pass, and its order is the model's row order, so index
            // row selects the same entry.
            if (names.contains(rows()[row]))
                tree->selectionModel()->select(tree->model()->index(row, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // Moves the data set's cursor, which the link shows as the focused row. Commands treat that
    // row as part of the selection.
    void focus(const QString &name) { ds.Locate("FILENAME", platform::toStdString(name), 0); }
    // Reads every record's FILENAME through the link, in list order, so row-order checks see what
    // the tree shows.
    QStringList rows()
    {
        QStringList out;
        ui::TSelectionList all;
        link->GetAllRecords(all, "FILENAME");
        for (int i = 0; i < all.Count(); ++i) out << all.GetItem(i).Text;
        return out;
    }

    foundation::TVirtualDataSet ds;
    foundation::TDataSource source;
    std::unique_ptr<ui::TVirtualStringTree> tree;
    std::unique_ptr<ui::TVTSDataLink> link;
    QStringList listed;
    QList<int> deleted;
    int summaries = 0, refreshes = 0;

private:
    // Lists folders first, then files, each sorted as byte strings. Because '.' sorts before '[',
    // "c.pdf" comes before "c[1].pdf" and "c[2].pdf", the order the rename test expects.
    void fill()
    {
        std::vector<std::string> folders, files;
        for (const auto &entry : fs::directory_iterator(platform::toPath(folder_)))
            (entry.is_directory() ? folders : files).push_back(entry.path().filename().string());
        std::sort(folders.begin(), folders.end());
        std::sort(files.begin(), files.end());
        foundation::TControlsDisabler disabled(ds);
        ds.EmptyDataSet();
        for (const std::string &name : folders) append(name + "/");
        for (const std::string &name : files) append(name);
        // Leaves the cursor on the first row. ListFolder then moves it to the requested name if it
        // is listed.
        ds.First();
    }
    void append(const std::string &name)
    {
        ds.Append();
        ds.FieldByName("FILENAME").SetAsString(name);
        ds.Post();
    }

    QString folder_;
};

// Each test gets a fresh temporary folder, with TMPDIR pointed at it for the fixture's lifetime.
// docs ends in "/", so paths are built by plain string concatenation.
class FileCommandsTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    testsupport::ScopedEnv tmp{"TMPDIR", dir.path().c_str()};
    std::string docs = (dir / "docs").string() + "/";
    FakeDialogs dialogs;
    // Tests read its calls as "verb|path|mode" strings to see what the commands asked the shell to
    // do.
    explorertest::RecordingShell shell;

    // Every test starts with the rows sub/, a.pdf, b.txt and c.pdf in that order.
    void SetUp() override
    {
        fs::create_directories(docs + "sub");
        writeFile(docs + "a.pdf", "A");
        writeFile(docs + "b.txt", "B");
        writeFile(docs + "c.pdf", "C");
    }

    // Base services for every test: the download does nothing and the trash hook always reports
    // that no trash took the file. Tests that need a working trash or a counted removal copy this
    // and replace the hook.
    explorer::TFileCommandServices services()
    {
        explorer::TFileCommandServices s;
        s.dialogs = &dialogs;
        s.download = [] {};
        // Never the user's real trash: a test that wants one gives its own.
        s.trashFile = [](const std::string &) { return std::optional<platform::TTrashedFile>(); };
        return s;
    }
    QString q(const std::string &s) { return platform::toQString(s); }
};

// Copy must write three clipboard forms: a URL list, the "x-special/gnome-copied-files" block, and
// plain text. Each lists only the selected files, in row order.
TEST_F(FileCommandsTest, CopyPutsOnlyTheSelectedFilesOnTheClipboardAndPasteTakesThemBack)
{
    ListWindow w(q(docs));
    explorer::TFileCommands commands(w, services());
    // The folder row is selected on purpose, to show that it is dropped rather than copied.
    w.select({"sub/", "a.pdf", "c.pdf"});
    w.focus("a.pdf");
    commands.Copy();

    const QMimeData *data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2) << "the folder row stays out";
    EXPECT_EQ(urls[0].toLocalFile(), q(docs + "a.pdf"));
    EXPECT_EQ(urls[1].toLocalFile(), q(docs + "c.pdf"));
    // The block is "copy" on its own line, then one encoded file URL per line, with no trailing
    // newline.
    EXPECT_EQ(data->data("x-special/gnome-copied-files"),
              "copy\n" + QUrl::fromLocalFile(q(docs + "a.pdf")).toEncoded() + "\n" +
                  QUrl::fromLocalFile(q(docs + "c.pdf")).toEncoded());
    EXPECT_EQ(data->text(), q(docs + "a.pdf\n" + docs + "c.pdf"));

    // Pasting into the same folder adds copies under free names; the last one is focused.
    commands.Paste();
    // a.pdf and c.pdf already exist in docs, so each copy takes the first free "[n]" name, which
    // here is "[1]".
    EXPECT_EQ(readFile(docs + "a[1].pdf"), "A");
    EXPECT_EQ(readFile(docs + "c[1].pdf"), "C");
    // One ListFolder call for the whole paste, naming the last file pasted, so the list is
    // refreshed once and that copy is focused.
    EXPECT_EQ(w.listed, QStringList{"c[1].pdf"});
    EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "c[1].pdf");
    // The paste starts exactly one summary.
    EXPECT_EQ(w.summaries, 1);

    // Nothing selected but a folder: the clipboard keeps what it had.
    w.select({});
    w.focus("sub/");
    commands.Copy();
    // Still the two URLs from the first Copy: an empty copy must not clear the clipboard.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->urls().size(), 2);
}

// A web address on the clipboard makes Paste run the download hook once. The hook leaves the
// fetched file and a hand-off file in the temp folder. The hand-off file names the downloaded path
// followed by CRLF.
TEST_F(FileCommandsTest, PasteOfAnAddressFetchesItThroughTheDownloadProgram)
{
    ListWindow w(q(docs));
    auto s = services();
    int runs = 0;
    s.download = [&] {
        ++runs;
        const std::string temp = foundation::GetTempDirFolder();
        writeFile(temp + "report.pdf", "fetched");
        // The hand-off file's content is the only way the paste learns where the download went.
        writeFile(temp + explorer::kHttpHandOffFile, temp + "report.pdf\r\n");
    };
    explorer::TFileCommands commands(w, s);

    // The clipboard takes ownership of the mime data, so it is not deleted here.
    auto *web = new QMimeData;
    web->setUrls({QUrl("https://example.org/files/report.pdf")});
    QApplication::clipboard()->setMimeData(web);
    commands.Paste();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(readFile(docs + "report.pdf"), "fetched");
    // The fetched file is moved out of the temp folder, not copied: nothing of it stays behind.
    EXPECT_FALSE(fs::exists(foundation::GetTempDirFolder() + "report.pdf")) << "the download is ours to delete";
    EXPECT_EQ(w.listed, QStringList{"report.pdf"});

    // Plain text is neither a file list nor an address: nothing happens, not even a refresh.
    QApplication::clipboard()->setText("https://example.org/not-offered-as-an-address.pdf");
    commands.Paste();
    EXPECT_EQ(runs, 1);
    // The list size is still 1, so this paste did not call ListFolder.
    EXPECT_EQ(w.listed.size(), 1);
}

// A paste onto a full disk: the window keeps running its event loop while the copy retries, then
// the message names the file and why, and nothing of it is left in the folder. Once on a real
// 2 MB tmpfs (needs root), once with a disk made full by the fault hook.
TEST_F(FileCommandsTest, PasteOntoAFullDiskSaysSoAndLeavesNoHalfFile)
{
    const std::string big = (dir / "big.pdf").string();
    // 3 MiB of data, more than the 2 MB tmpfs can hold, so the real round fails part way through
    // the write.
    writeFile(big, std::string(3 << 20, 'x'));
    // The fault-hook round runs first and always. The tmpfs round runs only as root and when the
    // mount succeeds; otherwise it is skipped with a note.
    for (const bool tmpfs : {false, true}) {
        std::string folder = docs;
        std::unique_ptr<platform::ScopedFileFault> full;
        // Runs when each pass of the loop ends, including the `continue` taken when mounting
        // failed. In that case umount fails quietly, with its stderr discarded.
        platform::ScopeExit unmount([&] {
            if (tmpfs) testsupport::runCommand("umount '" + folder + "' 2>/dev/null");
        });
        if (tmpfs) {
            folder = (dir / "tmpfs").string() + "/";
            fs::create_directories(folder);
            if (::geteuid() != 0 ||
                testsupport::runCommand("mount -t tmpfs -o size=2m tmpfs '" + folder + "' 2>/dev/null") != 0) {
                std::cerr << "skipped the real tmpfs: mounting needs root\n";
                continue;
            }
        } else {
            full = std::make_unique<platform::ScopedFileFault>(
                platform::FailTimes(folder + "big.pdf", -1, {platform::FileOp::Write}, ENOSPC));
        }
        ListWindow w(q(folder));
        dialogs.messages.clear();
        auto *files = new QMimeData;
        files->setUrls({QUrl::fromLocalFile(q(big))});
        QApplication::clipboard()->setMimeData(files);
        QStringList order;
        // Queued before Paste, so it can run only if Paste turns the event loop while retrying.
        // The expected order ("event loop" before "message") proves the window kept processing
        // events before the failure was shown.
        QTimer::singleShot(0, [&] { order << "event loop"; });
        // Forwards every dialog call to FakeDialogs. It also appends "message" to the shared order
        // list, so the message's timing can be compared with the queued timer.
        struct Recording final : explorer::TFileCommandDialogs {
            FakeDialogs &inner;
            QStringList &order;
            Recording(FakeDialogs &d, QStringList &o) : inner(d), order(o) {}
            bool AskQuestion(const QString &html) override { return inner.AskQuestion(html); }
            void ShowMessage(const QString &html) override
            {
                order << "message";
                inner.ShowMessage(html);
            }
            bool AskName(QWidget *w, QString &name) override { return inner.AskName(w, name); }
            std::optional<explorer::TPrintChoice> AskPrint(QWidget *w) override { return inner.AskPrint(w); }
        } recording(dialogs, order);
        auto s = services();
        s.dialogs = &recording;
        explorer::TFileCommands recorded(w, s);
        recorded.Paste();
        EXPECT_EQ(order, (QStringList{"event loop", "message"})) << tmpfs;
        ASSERT_EQ(dialogs.messages.size(), 1) << tmpfs;
        // The message names the source file after the bold header, then ": " and the reason, which
        // is left unchecked because it comes from the system.
        EXPECT_TRUE(dialogs.messages[0].startsWith("<b>Nicht eingefügt:</b><br>" + q(big) + ": ")) << dialogs.messages[0].toStdString();
        EXPECT_FALSE(fs::exists(folder + "big.pdf")) << "no half file";
        // A failed paste re-lists nothing.
        EXPECT_TRUE(w.listed.isEmpty());
    }
}

// A long paste shows its progress; Cancel stops it at once and removes the file being written,
// keeps the files copied before it and copies none after it. The big source is sparse (a
// quarter of a terabyte of holes), so the copy is still running whenever the dialog shows.
TEST_F(FileCommandsTest, ACancelledPasteLeavesNoPartialFile)
{
    const std::string source = (dir / "from").string() + "/";
    fs::create_directories(source);
    writeFile(source + "first.pdf", "first");
    writeFile(source + "huge.bin", "");
    // 1 << 38 bytes is 256 GiB of holes. Copying that cannot finish before the first poll finds
    // the progress dialog, so the cancel always lands in the middle of huge.bin.
    fs::resize_file(source + "huge.bin", std::uintmax_t{1} << 38);
    writeFile(source + "last.pdf", "last");
    ListWindow w(q(docs));
    auto *files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(q(source + "first.pdf")), QUrl::fromLocalFile(q(source + "huge.bin")),
                    QUrl::fromLocalFile(q(source + "last.pdf"))});
    QApplication::clipboard()->setMimeData(files);

    bool partialSeen = false;
    QString label;
    QTimer poll;
    // Every 20 ms, while Paste turns the event loop, this looks for a visible, not yet cancelled
    // progress dialog. It records whether the partial huge.bin is already in docs, keeps the
    // label, and clicks the dialog's button to cancel.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(top);
            if (!progress || !progress->isVisible() || progress->wasCanceled()) continue;
            partialSeen = fs::exists(docs + "huge.bin");
            label = progress->labelText();
            auto *cancel = progress->findChild<QPushButton *>();
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    poll.start(20);
    explorer::TFileCommands commands(w, services());
    commands.Paste();
    poll.stop();

    // Three files are being pasted, so the label uses the plural text.
    EXPECT_EQ(label, "Dateien werden eingefügt …");
    EXPECT_TRUE(partialSeen) << "the dialog shows while the copy is being written";
    EXPECT_FALSE(fs::exists(docs + "huge.bin")) << "no partial file";
    EXPECT_EQ(readFile(docs + "first.pdf"), "first");
    EXPECT_FALSE(fs::exists(docs + "last.pdf")) << "nothing is copied after the cancel";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "a cancel is no failure";
    // Only first.pdf was copied before the cancel, and it is the name focused afterwards.
    EXPECT_EQ(w.listed, QStringList{"first.pdf"});
}

// PasteEntries turns clipboard data into the paths or address to paste. Local files win and web
// addresses are then ignored. Without files, only the first http(s) address is kept.
TEST(PasteEntries, FilesFirstThenOneWebAddress)
{
    auto make = [](auto fill) {
        auto data = std::make_unique<QMimeData>();
        fill(*data);
        return data;
    };
    using Entries = std::vector<std::string>;
    // No mime data at all gives an empty list.
    EXPECT_EQ(explorer::PasteEntries(nullptr), Entries{});
    // The https entry is dropped because local files are present. File URLs come back as plain
    // paths, non-ASCII and spaces included.
    EXPECT_EQ(explorer::PasteEntries(make([](QMimeData &d) {
                  d.setUrls({QUrl("https://h/x.pdf"), QUrl::fromLocalFile("/d/ä b.pdf"), QUrl::fromLocalFile("/d/c")});
              }).get()),
              (Entries{"/d/ä b.pdf", "/d/c"}));
    // ftp is not taken. The scheme is case-insensitive and comes back lowercased, as QUrl
    // normalises it. Only the first web address is kept, so the https one is dropped.
    EXPECT_EQ(explorer::PasteEntries(make([](QMimeData &d) {
                  d.setUrls({QUrl("ftp://h/x.pdf"), QUrl("HTTP://h/a.pdf"), QUrl("https://h/b.pdf")});
              }).get()),
              Entries{"http://h/a.pdf"});
    // A path typed as plain text is not a file list.
    EXPECT_EQ(explorer::PasteEntries(make([](QMimeData &d) { d.setText("/d/a.pdf"); }).get()), Entries{});
    EXPECT_EQ(explorer::PasteEntries(make([](QMimeData &d) {
                  // The GNOME block's first line ("cut" here) is not an entry. The percent-encoded
                  // file URLs after it are decoded to paths.
                  d.setData("x-special/gnome-copied-files", "cut\nfile:///d/a%20b.pdf\nfile:///d/c.pdf");
              }).get()),
              (Entries{"/d/a b.pdf", "/d/c.pdf"}));
    // text/x-moz-url holds UTF-16 bytes: the URL, a newline, then a title. Only the URL is taken.
    EXPECT_EQ(explorer::PasteEntries(make([](QMimeData &d) {
                  const QString moz = "https://h/m.pdf\nTitle";
                  d.setData("text/x-moz-url", QByteArray(reinterpret_cast<const char *>(moz.utf16()), moz.size() * 2));
              }).get()),
              Entries{"https://h/m.pdf"});
}

// Each case starts in its own folder holding the renamed file plus `present`. The new name keeps
// only the old file's last extension ("a.tar.gz" as "b" gives "b.gz"). Characters such as ":" are
// dropped and surrounding blanks trimmed. A taken name gets the next free "[n]": with b.pdf and
// b[1].pdf present, "b" gives "b[2].pdf".
TEST_F(FileCommandsTest, RenameKeepsEveryOtherFile)
{
    struct Case {
        const char *old, *typed;
        std::vector<const char *> present;  // other files in the folder
        const char *expected;               // "" when nothing was renamed
    } cases[] = {
        {"a.pdf", "b", {"b.pdf", "b[1].pdf"}, "b[2].pdf"},
        {"a.pdf", "x:y", {}, "xy.pdf"},
        {"a.pdf", "  neu  ", {}, "neu.pdf"},
        {"a.pdf", "A", {}, "A.pdf"},
        {"a.pdf", "A", {"A.pdf"}, "A[1].pdf"},  // a case-only change beside another file
        {"a.pdf", "a", {}, "a.pdf"},            // unchanged
        {"a.tar.gz", "b", {}, "b.gz"},
        {"readme", "liesmich", {"liesmich"}, "liesmich[1]"},
        {".profile", "x", {}, "x"},
        {"a.pdf", ":*?", {}, ""},
        {"a.pdf", "   ", {}, ""},
    };
    for (const Case &c : cases) {
        testsupport::TempDir folder;
        const std::string f = folder.path().string() + "/";
        writeFile(f + c.old, "mine");
        // Each other file holds its own name as content, so any overwrite shows up below.
        for (const char *other : c.present) writeFile(f + other, other);
        QString cleaned;
        const QString name = explorer::RenameFileUnique(q(f), c.old, c.typed, &cleaned);
        EXPECT_EQ(name, c.expected) << c.old << " -> " << c.typed;
        for (const char *other : c.present) EXPECT_EQ(readFile(f + other), other) << c.old << " -> " << c.typed;
        // An empty expected name means the rename was refused and the old file must be untouched.
        if (*c.expected) {
            EXPECT_EQ(readFile(f + c.expected), "mine");
            // The unchanged case ("a" for a.pdf) keeps its old name, so the old file must still
            // exist.
            if (std::string(c.expected) != c.old) {
                EXPECT_FALSE(fs::exists(f + c.old));
            }
        } else {
            EXPECT_EQ(readFile(f + c.old), "mine");
        }
    }
    // A file that has gone meanwhile: no rename.
    EXPECT_EQ(explorer::RenameFileUnique(q(docs), "gone.pdf", "x"), "");
    EXPECT_FALSE(fs::exists(docs + "x.pdf"));
}

// RenameNoReplace and RenameByLink both refuse a taken target. They fail with errno EEXIST and
// leave both files as they were. On success, the old name is gone.
TEST_F(FileCommandsTest, RenameNoReplaceRefusesATakenName)
{
    writeFile(docs + "x.pdf", "X");
    // errno is cleared first so that EEXIST is shown to come from this call.
    errno = 0;
    EXPECT_FALSE(explorer::RenameNoReplace(docs + "a.pdf", docs + "x.pdf"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(docs + "x.pdf"), "X");
    EXPECT_EQ(readFile(docs + "a.pdf"), "A");
    EXPECT_TRUE(explorer::RenameNoReplace(docs + "a.pdf", docs + "y.pdf"));
    EXPECT_EQ(readFile(docs + "y.pdf"), "A");

    writeFile(docs + "b.pdf", "B2");
    errno = 0;
    EXPECT_FALSE(explorer::RenameByLink(docs + "y.pdf", docs + "b.pdf"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(readFile(docs + "b.pdf"), "B2");
    EXPECT_TRUE(explorer::RenameByLink(docs + "b.pdf", docs + "w.pdf"));
    EXPECT_EQ(readFile(docs + "w.pdf"), "B2");
    EXPECT_FALSE(fs::exists(docs + "b.pdf"));

    // A second name of the same file is still a taken name.
    fs::create_hard_link(docs + "y.pdf", docs + "z.pdf");
    // z.pdf and y.pdf name the same file. z.pdf still counts as taken, so the rename goes to
    // z[1].pdf instead of collapsing the two names.
    EXPECT_EQ(explorer::RenameFileUnique(q(docs), "y.pdf", "z"), "z[1].pdf");
    EXPECT_EQ(readFile(docs + "z.pdf"), "A");
    EXPECT_FALSE(fs::exists(docs + "y.pdf"));
}

// Rename offers the focused file's name without its extension. It renames to a free name, then
// re-lists and refreshes once. It reports files that are gone or names that are too long, and it
// ignores folder rows.
TEST_F(FileCommandsTest, RenameCommandUpdatesTheFocusedRow)
{
    ListWindow w(q(docs));
    explorer::TFileCommands commands(w, services());
    w.focus("a.pdf");
    // A cancelled name form must leave the file and the list untouched: no refresh.
    dialogs.typedName = std::nullopt;  // cancelled
    commands.Rename();
    EXPECT_EQ(dialogs.namesOffered, QStringList{"a"});
    EXPECT_TRUE(fs::exists(docs + "a.pdf"));
    EXPECT_EQ(w.refreshes, 0);

    // c.pdf and c[1].pdf are both taken, so typing "c" for a.pdf ends at c[2].pdf.
    writeFile(docs + "c[1].pdf", "taken");
    dialogs.typedName = "c";
    commands.Rename();
    EXPECT_EQ(readFile(docs + "c[2].pdf"), "A");
    EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "c[2].pdf");
    EXPECT_EQ(w.rows(), (QStringList{"sub/", "b.txt", "c.pdf", "c[1].pdf", "c[2].pdf"})) << "moved to its sorted place";
    EXPECT_EQ(w.listed, QStringList{"c[2].pdf"});
    EXPECT_EQ(w.refreshes, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The file went behind the list's back: the row keeps its name and the message says why.
    w.focus("b.txt");
    fs::remove(docs + "b.txt");
    dialogs.typedName = "d";
    commands.Rename();
    EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "b.txt");
    EXPECT_FALSE(fs::exists(docs + "d.txt"));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "<b>Name nicht geändert:</b><br>b.txt<br>Die Datei ist nicht mehr da.");

    // A name longer than the file system takes is refused with its reason.
    w.focus("c.pdf");
    // 300 characters plus ".pdf" is more than the 255 bytes common file systems allow for one
    // name.
    dialogs.typedName = QString(300, u'n');
    commands.Rename();
    EXPECT_TRUE(fs::exists(docs + "c.pdf"));
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[1], "<b>Name nicht geändert:</b><br>c.pdf<br>Der neue Name ist zu lang.");

    // A folder row is not renamed.
    w.focus("sub/");
    dialogs.namesOffered.clear();
    commands.Rename();
    // A folder row never opens the name form at all.
    EXPECT_TRUE(dialogs.namesOffered.isEmpty());
}

// A new folder takes the first free name, a file's name counting as taken, and is focused; a
// folder that refuses it says why and nothing is made.
TEST_F(FileCommandsTest, NewFolderTakesAFreeNameAndSaysWhyWhenRefused)
{
    // The first new folder gets the plain name "Neuer Ordner" and is focused with its trailing
    // "/".
    ListWindow w(q(docs));
    explorer::TFileCommands commands(w, services());
    commands.NewFolder();
    EXPECT_TRUE(fs::is_directory(docs + "Neuer Ordner"));
    EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "Neuer Ordner/");

    // A file already holds "Neuer Ordner[1]", so the next folder skips to "[2]" and leaves the
    // file alone.
    writeFile(docs + "Neuer Ordner[1]", "a file");
    commands.NewFolder();
    EXPECT_TRUE(fs::is_directory(docs + "Neuer Ordner[2]"));
    EXPECT_EQ(readFile(docs + "Neuer Ordner[1]"), "a file");
    EXPECT_EQ(w.listed, (QStringList{"Neuer Ordner/", "Neuer Ordner[2]/"}));
    EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "Neuer Ordner[2]/");
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // For each error, the fault hook refuses creating "Neuer Ordner[3]", the next free name. The
    // message must carry RenameFailureText for that same error.
    for (const int error : {EACCES, EROFS}) {
        const platform::ScopedFileFault fault(platform::FailTimes(docs + "Neuer Ordner[3]", -1, {platform::FileOp::MakeDir}, error));
        commands.NewFolder();
        EXPECT_FALSE(fs::exists(docs + "Neuer Ordner[3]"));
        ASSERT_FALSE(dialogs.messages.isEmpty());
        EXPECT_EQ(dialogs.messages.takeLast(), "<b>Kein neuer Ordner angelegt:</b><br>" + explorer::RenameFailureText(error));
    }
}

// The remove hook returns 0 on success or an errno value. b.txt always fails with EACCES, and a
// file that is already missing gives ENOENT.
TEST_F(FileCommandsTest, DeleteRemovesOnlyTheRowsWhoseFileIsGone)
{
    ListWindow w(q(docs));
    auto s = services();
    std::vector<std::string> tried;
    s.removeFile = [&](const std::string &path) {
        tried.push_back(path);
        if (path.ends_with("b.txt")) return EACCES;  // the file cannot be removed
        return fs::remove(path) ? 0 : ENOENT;
    };
    explorer::TFileCommands commands(w, s);
    w.select({"sub/", "a.pdf", "b.txt", "c.pdf"});
    w.focus("a.pdf");

    // With the question declined, no removal is tried and all four rows stay.
    dialogs.answer = false;
    commands.Delete();
    // The question counts three files; the selected folder row is not counted.
    EXPECT_EQ(dialogs.questions, QStringList{"3 Dateien<br><b>In den Papierkorb verschieben?"});
    EXPECT_TRUE(tried.empty());
    EXPECT_EQ(w.rows().size(), 4);

    dialogs.answer = true;
    commands.Delete();
    EXPECT_EQ(tried.size(), 3u) << "one try each";
    EXPECT_FALSE(fs::exists(docs + "a.pdf"));
    EXPECT_TRUE(fs::exists(docs + "b.txt"));
    // Only the rows whose file is really gone are removed. b.txt stays listed, and FilesDeleted
    // reports the two that went.
    EXPECT_EQ(w.rows(), (QStringList{"sub/", "b.txt"}));
    EXPECT_EQ(w.deleted, QList<int>{2});
    EXPECT_EQ(dialogs.messages, QStringList{"<b>Nicht gelöscht:</b><br>b.txt"});
    EXPECT_TRUE(fs::is_directory(docs + "sub"));

    // The program's own removal, on a name the painter must not read as markup.
    writeFile(docs + "<i>.pdf", "x");
    // Re-lists so the newly written "<i>.pdf" becomes a row.
    w.ListFolder({});
    w.select({"<i>.pdf"});
    w.focus("<i>.pdf");
    // Built from the fixture's services, which set no remove hook of their own, so the commands
    // use their own removal here.
    explorer::TFileCommands plain(w, services());
    dialogs.messages.clear();
    plain.Delete();
    EXPECT_FALSE(fs::exists(docs + "<i>.pdf"));
    EXPECT_EQ(w.deleted.back(), 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // A file that already went counts as deleted.
    fs::remove(docs + "b.txt");
    w.select({"b.txt"});
    w.focus("b.txt");
    // ENOENT from the hook means the file is already gone, which counts as deleted, so the row
    // goes.
    s.removeFile = [](const std::string &) { return ENOENT; };
    explorer::TFileCommands(w, s).Delete();
    EXPECT_EQ(w.rows(), QStringList{"sub/"});
}

// The texts that name or count files say one file in the singular; a bold line starts with its
// first word.
TEST(FileTexts, OneFileInTheSingularMoreInThePlural)
{
    // The question names a single file in „…“ quotes, with HTML escaped so "<i>" shows literally.
    // More files are only counted. Deleting for good adds a line that says no trash is possible,
    // with the verb in singular or plural.
    const struct {
        QStringList names;
        bool forGood;
        QString question;
    } questions[] = {
        {{"a.pdf"}, false, "Datei „a.pdf“<br><b>In den Papierkorb verschieben?"},
        {{"a.pdf", "b.txt", "c.pdf"}, false, "3 Dateien<br><b>In den Papierkorb verschieben?"},
        {{"<i>.pdf"}, true,
         "Datei „&lt;i&gt;.pdf“<br><b> Wirklich löschen?</b><br>Kein Papierkorb möglich: Die Datei wird endgültig gelöscht."},
        {{"a.pdf", "b.txt", "c.pdf"}, true,
         "3 Dateien<br><b> Wirklich löschen?</b><br>Kein Papierkorb möglich: Die Dateien werden endgültig gelöscht."},
    };
    for (const auto &c : questions) EXPECT_EQ(explorer::DeleteQuestion(c.names, c.forGood), c.question);

    const struct {
        std::size_t count;
        QString text;
    } pastes[] = {
        {1, "Datei wird eingefügt …"},
        {2, "Dateien werden eingefügt …"},
        {12, "Dateien werden eingefügt …"},
    };
    // Exactly one file gets the singular text; any larger count gets the plural.
    for (const auto &c : pastes) EXPECT_EQ(explorer::PasteProgressText(c.count), c.text) << c.count;
}

// Delete moves to the trash; only the files no trash takes are deleted for good, after the
// question that says so, and only when the user agrees.
TEST_F(FileCommandsTest, DeleteMovesToTheTrashAndAsksBeforeDeletingForGood)
{
    ListWindow w(q(docs));
    const fs::path trashFolder = fs::path(docs).parent_path() / "trash";
    fs::create_directories(trashFolder);
    auto s = services();
    // A trash in a sibling folder of docs. It moves the file there and returns its new path and a
    // ".trashinfo" path. It refuses b.txt, and any file it fails to move.
    s.trashFile = [&](const std::string &path) -> std::optional<platform::TTrashedFile> {
        if (path.ends_with("b.txt")) return std::nullopt;  // on a file system without a trash
        const fs::path to = trashFolder / fs::path(path).filename();
        std::error_code ec;
        fs::rename(path, to, ec);
        if (ec) return std::nullopt;
        return platform::TTrashedFile{to.string(), to.string() + ".trashinfo"};
    };
    // Counts deletions for good, which must happen only after the second question is agreed to.
    int removed = 0;
    s.removeFile = [&](const std::string &path) {
        ++removed;
        return fs::remove(path) ? 0 : ENOENT;
    };
    explorer::TFileCommands commands(w, s);

    w.select({"a.pdf"});
    w.focus("a.pdf");
    commands.Delete();
    // A file the trash takes needs just the one question and no removal.
    EXPECT_EQ(dialogs.questions, QStringList{"Datei „a.pdf“<br><b>In den Papierkorb verschieben?"});
    EXPECT_TRUE(fs::exists(trashFolder / "a.pdf"));
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(w.rows(), (QStringList{"sub/", "b.txt", "c.pdf"}));

    // The file without a trash: the user declines deleting it for good and it stays.
    dialogs.questions.clear();
    w.select({"b.txt", "c.pdf"});
    w.focus("b.txt");
    dialogs.answer = true;
    // Forwards to FakeDialogs, but agrees only to the first question. FakeDialogs records before
    // the size check, so the first question leaves size 1 and returns true, and the second leaves
    // size 2 and returns false.
    struct DeclineSecond final : explorer::TFileCommandDialogs {
        FakeDialogs &inner;
        explicit DeclineSecond(FakeDialogs &inner) : inner(inner) {}
        bool AskQuestion(const QString &html) override { return inner.AskQuestion(html) && inner.questions.size() < 2; }
        void ShowMessage(const QString &html) override { inner.ShowMessage(html); }
        bool AskName(QWidget *window, QString &name) override { return inner.AskName(window, name); }
        std::optional<explorer::TPrintChoice> AskPrint(QWidget *window) override { return inner.AskPrint(window); }
    } decline(dialogs);
    auto declining = s;
    declining.dialogs = &decline;
    explorer::TFileCommands(w, declining).Delete();
    ASSERT_EQ(dialogs.questions.size(), 2);
    // The second question names only b.txt, the file no trash took, and says it goes for good.
    EXPECT_EQ(dialogs.questions[1],
              "Datei „b.txt“<br><b> Wirklich löschen?</b><br>Kein Papierkorb möglich: Die Datei wird endgültig gelöscht.");
    // c.pdf is trashed even though deleting b.txt was declined.
    EXPECT_TRUE(fs::exists(trashFolder / "c.pdf"));
    EXPECT_TRUE(fs::exists(docs + "b.txt"));
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "a declined delete is no failure";
    EXPECT_EQ(w.rows(), (QStringList{"sub/", "b.txt"}));

    // Agreed, it is deleted for good.
    w.select({"b.txt"});
    w.focus("b.txt");
    // This command object still uses FakeDialogs, whose answer is true, so both questions are
    // agreed and b.txt is removed for good.
    commands.Delete();
    EXPECT_FALSE(fs::exists(docs + "b.txt"));
    EXPECT_FALSE(fs::exists(trashFolder / "b.txt"));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(w.rows(), QStringList{"sub/"});
}

// Ctrl+Z brings the last delete's files back from the trash, one whose name was taken meanwhile
// under a free one; a file deleted for good is named as lost. Then nothing is left to undo.
TEST_F(FileCommandsTest, UndoBringsBackTheLastDeleteFromTheTrash)
{
    ListWindow w(q(docs));
    const std::string top = dir.path().string();
    // The trash environment uses the current user id, puts the trash under the test's folder for
    // every path (so it lands in dir/.Trash-<uid>), and fixes the time text.
    const platform::TTrashEnvironment env{::geteuid(), {}, [top](const std::string &) { return top; },
                                          [] { return std::string("2026-12-14T09:30:00"); }};
    auto s = services();
    s.trashFile = [&](const std::string &path) -> std::optional<platform::TTrashedFile> {
        if (path.ends_with("b.txt")) return std::nullopt;  // on a file system without a trash
        return platform::MoveToTrash(path, env);
    };
    explorer::TFileCommands commands(w, s);

    w.select({"a.pdf", "b.txt", "c.pdf"});
    w.focus("a.pdf");
    commands.Delete();
    ASSERT_EQ(w.rows(), QStringList{"sub/"});
    // c.pdf's old name is taken again before the undo, so the trashed C must come back under
    // c[1].pdf.
    writeFile(docs + "c.pdf", "a newer C");
    const int summaries = w.summaries;
    commands.Undo();
    EXPECT_EQ(readFile(docs + "a.pdf"), "A");
    EXPECT_EQ(readFile(docs + "c[1].pdf"), "C");
    EXPECT_EQ(readFile(docs + "c.pdf"), "a newer C");
    // b.txt went for good, because no trash took it and the delete question was agreed. Undo
    // cannot bring it back.
    EXPECT_FALSE(fs::exists(docs + "b.txt"));
    EXPECT_TRUE(fs::is_empty(dir / (".Trash-" + std::to_string(::geteuid())) / "info")) << "the info files went too";
    EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "a.pdf");
    EXPECT_EQ(w.summaries, summaries + 1);
    ASSERT_EQ(dialogs.messages.size(), 1);
    // One message with two bold sections, separated by an empty line: first the files lost for
    // good, then the ones restored under a new name and why.
    EXPECT_EQ(dialogs.messages.takeLast(),
              "<b>Endgültig gelöscht, nicht rückgängig zu machen:</b><br>„b.txt“<br><br>"
              "<b>Unter neuem Namen wiederhergestellt:</b><br>„c.pdf“ heißt jetzt „c[1].pdf“: Der alte Name ist vergeben.");

    // A second undo finds nothing left: each delete can be undone only once.
    commands.Undo();
    EXPECT_EQ(dialogs.messages.takeLast(), "Es gibt nichts rückgängig zu machen.");

    // A trashed file that is gone from the trash (emptied meanwhile) says so.
    w.select({"a.pdf"});
    w.focus("a.pdf");
    commands.Delete();
    // Empties the trash's files folder behind the command's back, so the undo finds the info but
    // not the file.
    fs::remove_all(dir / (".Trash-" + std::to_string(::geteuid())) / "files");
    commands.Undo();
    EXPECT_EQ(dialogs.messages.takeLast(), "<b>Nicht wiederhergestellt:</b><br>„a.pdf“: Die Datei ist nicht mehr im Papierkorb.");
}

// Ctrl+Z renames the last renamed file back, or says why it cannot.
TEST_F(FileCommandsTest, UndoTakesBackTheLastRenameOrSaysWhyNot)
{
    struct Case {
        const char *name;
        std::function<void()> between;  // after the rename of a.pdf to neu.pdf
        const char *file;               // the one file of the two names afterwards
        QString message;
    };
    const std::string dirDocs = docs;
    // Each case renames a.pdf to neu.pdf and changes the folder before undoing. `file` is the name
    // that holds the content afterwards, or nullptr when no file is left.
    const Case cases[] = {
        {"taken back", [] {}, "a.pdf", {}},
        {"old name taken", [&] { writeFile(dirDocs + "a.pdf", "other"); }, "neu.pdf",
         "<b>Namen nicht zurückgeändert:</b><br>Der alte Name „a.pdf“ ist inzwischen vergeben."},
        {"file gone", [&] { fs::remove(dirDocs + "neu.pdf"); }, nullptr,
         "<b>Namen nicht zurückgeändert:</b><br>Die Datei „neu.pdf“ ist nicht mehr da."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is shared by all cases, so each one first restores a.pdf and removes any
        // leftover neu.pdf.
        fs::remove(docs + "neu.pdf");
        writeFile(docs + "a.pdf", "A");
        ListWindow w(q(docs));
        explorer::TFileCommands commands(w, services());
        w.focus("a.pdf");
        dialogs.typedName = "neu";
        commands.Rename();
        ASSERT_EQ(readFile(docs + "neu.pdf"), "A");
        c.between();
        dialogs.messages.clear();
        commands.Undo();
        if (c.file) {
            EXPECT_EQ(readFile(docs + c.file), "A");
        }
        if (c.message.isEmpty()) {
            // A clean undo shows no message, removes neu.pdf and focuses a.pdf again.
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" ").toStdString();
            EXPECT_FALSE(fs::exists(docs + "neu.pdf"));
            EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "a.pdf");
        } else {
            EXPECT_EQ(dialogs.messages, QStringList{c.message});
        }
    }
}

// Filing moves a file into another folder under a new name ("[n]" while taken) and Ctrl+Z moves
// it back under its old one, then takes back what else the filing did (once, and only when the
// file came back); what stands in the way is said.
TEST_F(FileCommandsTest, FilingMovesIntoAFolderAndUndoMovesItBack)
{
    struct Case {
        const char *name;
        std::function<void()> between;  // after a.pdf was filed into sub/
        const char *back;               // where a.pdf's content is afterwards, nullptr: nowhere
        const char *message;            // a part of the message; nullptr: none
    };
    const std::string dirDocs = docs;
    // Each case files a.pdf into sub/ as "Beleg.pdf", where that name is already taken, then
    // changes the folder before undoing. `back` is where the content ends up.
    const Case cases[] = {
        {"moved back", [] {}, "a.pdf", nullptr},
        {"old name taken", [&] { writeFile(dirDocs + "a.pdf", "other"); }, "a[1].pdf", "Unter neuem Namen zurückgelegt:"},
        {"filed file gone", [&] { fs::remove(dirDocs + "sub/Beleg[1].pdf"); }, nullptr, "Die Datei ist nicht mehr da."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is reset for each case, so filing always starts with sub/Beleg.pdf taken and
        // a[1].pdf absent.
        fs::remove_all(docs + "sub");
        fs::create_directories(docs + "sub");
        fs::remove(docs + "a[1].pdf");
        writeFile(docs + "a.pdf", "A");
        writeFile(docs + "sub/Beleg.pdf", "taken");
        ListWindow w(q(docs));
        explorer::TFileCommands commands(w, services());
        w.focus("a.pdf");
        dialogs.messages.clear();
        int undone = 0;
        // Returns the name actually used, Beleg[1].pdf, since Beleg.pdf is taken. The fourth
        // argument is the row to focus afterwards (b.txt). The callback is what Undo takes back.
        EXPECT_EQ(commands.FileInto(q(docs + "a.pdf"), q(docs + "sub/"), "Beleg.pdf", "b.txt", [&undone] { ++undone; }),
                  "Beleg[1].pdf");
        EXPECT_EQ(readFile(docs + "sub/Beleg[1].pdf"), "A");
        EXPECT_EQ(readFile(docs + "sub/Beleg.pdf"), "taken");
        EXPECT_FALSE(fs::exists(docs + "a.pdf"));
        EXPECT_EQ(w.listed.last(), "b.txt");
        c.between();
        // Filing itself never runs the callback.
        EXPECT_EQ(undone, 0);
        commands.Undo();
        // Undo runs the callback once, and only when the file came back, even under a new name. If
        // the filed file is gone, it is not run.
        EXPECT_EQ(undone, c.back ? 1 : 0);
        if (c.back)
            EXPECT_EQ(readFile(docs + c.back), "A");
        else
            EXPECT_FALSE(fs::exists(docs + "a.pdf"));
        if (c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1);
            EXPECT_TRUE(dialogs.messages[0].contains(QString::fromUtf8(c.message))) << dialogs.messages[0].toStdString();
        } else {
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(" ").toStdString();
            EXPECT_FALSE(fs::exists(docs + "sub/Beleg[1].pdf"));
            EXPECT_EQ(w.ds.FieldByName("FILENAME").AsString(), "a.pdf");
        }
    }
    // A file that is gone is not filed, and says so.
    ListWindow w(q(docs));
    explorer::TFileCommands commands(w, services());
    dialogs.messages.clear();
    // A missing source returns an empty name and shows a "Nicht abgelegt" message.
    EXPECT_EQ(commands.FileInto(q(docs + "fehlt.pdf"), q(docs + "sub/"), "x.pdf", {}), QString());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("<b>Nicht abgelegt:</b>"));
}

TEST_F(FileCommandsTest, FolderOpenAndPrintGoToTheirServices)
{
    ListWindow w(q(docs));
    auto s = services();
    // One worker thread for printing. The spooler runs on it, so `spooled` is guarded by a mutex.
    foundation::TWorkerThreadPool pool(1);
    std::mutex mutex;
    std::vector<std::string> spooled;
    s.printPool = &pool;
    s.printPauseMs = 0;
    s.spooler = [&](const std::string &printer, const std::string &file) {
        std::lock_guard lock(mutex);
        spooled.push_back(printer + " " + file);
        return true;
    };
    explorer::TFileCommands commands(w, s);

    w.focus("sub/");
    // A folder row opens that folder itself; a file row opens the folder that holds it. Both are
    // opened in "fixed" mode.
    commands.ShowFolder();
    w.focus("a.pdf");
    commands.ShowFolder();
    EXPECT_EQ(shell.calls, (QStringList{"explore|" + q(docs) + "sub/|fixed", "explore|" + q(docs) + "|fixed"}));

    shell.calls.clear();
    w.select({"sub/", "a.pdf", "c.pdf"});
    // Open skips the selected folder row and opens each file in "choose" mode, in row order.
    commands.Open();
    EXPECT_EQ(shell.calls, (QStringList{"open|" + q(docs) + "a.pdf|choose", "open|" + q(docs) + "c.pdf|choose"}));

    commands.Print();  // the dialog is cancelled
    // The first Print found the dialog cancelled and spooled nothing. Here two copies of each of
    // the two selected files make four spool calls, each file twice in a row.
    dialogs.printChoice = explorer::TPrintChoice{"Büro", 2};
    commands.Print();
    // Waits at most 1000 × 10 ms, 10 s, for the worker to spool all four.
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard lock(mutex);
            if (spooled.size() >= 4) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(spooled, (std::vector<std::string>{"Büro " + docs + "a.pdf", "Büro " + docs + "a.pdf",
                                                 "Büro " + docs + "c.pdf", "Büro " + docs + "c.pdf"}));
}

// A print that cannot happen says so: no print queue at all, or a file the spooler refused.
TEST_F(FileCommandsTest, PrintFailuresAreShown)
{
    ListWindow w(q(docs));
    auto s = services();
    foundation::TWorkerThreadPool pool(1);
    std::atomic<int> spools{0};
    s.printPool = &pool;
    s.printPauseMs = 0;
    s.spooler = [&](const std::string &, const std::string &file) {
        ++spools;
        return !file.ends_with("c.pdf");
    };
    explorer::TFileCommands commands(w, s);
    w.select({"a.pdf", "c.pdf"});
    w.focus("a.pdf");
    // An empty printer name is reported at once, before anything is handed to the pool.
    dialogs.printChoice = explorer::TPrintChoice{"", 1};  // the dialog offered no queue
    commands.Print();
    EXPECT_EQ(dialogs.messages, QStringList{"<b>Nicht gedruckt:</b><br>Es ist kein Drucker eingerichtet."});
    EXPECT_EQ(spools, 0);

    dialogs.messages.clear();
    dialogs.printChoice = explorer::TPrintChoice{"Büro", 2};
    commands.Print();
    // Failures from the worker show up as a message later, so this waits up to 60 s. Both files
    // are spooled twice, four calls in all, and only the refused c.pdf is named.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.isEmpty(); }, 60000));
    EXPECT_EQ(spools, 4);
    EXPECT_EQ(dialogs.messages, QStringList{"<b>Nicht gedruckt:</b><br>" + q(docs) + "c.pdf"});
}

// The current folder is removed after the window listed it. ShowFolder makes it again before
// asking the shell to open it.
TEST_F(FileCommandsTest, FolderCommandCreatesAMissingCurrentFolder)
{
    const std::string missing = docs + "neu/";
    fs::create_directories(missing);
    ListWindow w(q(missing));
    fs::remove(missing);
    explorer::TFileCommands commands(w, services());
    commands.ShowFolder();
    EXPECT_TRUE(fs::is_directory(missing));
    EXPECT_EQ(shell.calls, QStringList{"explore|" + q(missing) + "|fixed"});
}

}  // namespace

namespace {

// The program's name form: filled with the old name, the typed text comes back on OK only.
TEST(StandardFileCommandDialogs, NameFormReturnsTheTypedNameOnOk)
{
    testsupport::TempDir dir;
    // Points the common-documents variable at the test's folder for the test's lifetime.
    testsupport::ScopedEnv documents("LARKSPAN_COMMON_DOCUMENTS", dir.path().c_str());
    // The form keeps its settings: in the test's folder, never beside the test program.
    const std::string previousSettings = foundation::GetUserModeFolder();
    foundation::SetUserModeFolder(dir.path().string() + "/");
    const platform::ScopeExit restoreSettings([&] { foundation::SetUserModeFolder(previousSettings); });
    QWidget window;
    window.resize(600, 400);
    // Queues a check that runs once AskName's form is the active modal widget. It checks the title
    // and the offered "alt", types the given text, and closes the form with OK or Cancel.
    auto answer = [](const QString &typed, bool ok) {
        QTimer::singleShot(0, [typed, ok] {
            auto *form = qobject_cast<ui::TFileNameEdit *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), "Name");
            EXPECT_EQ(form->FileName(), "alt");
            form->SetFileName(typed);
            form->done(ok ? ui::kModalOk : ui::kModalCancel);
        });
    };
    QString name = "alt";
    answer("neu", true);
    // On OK, the typed text replaces the caller's name.
    EXPECT_TRUE(explorer::StandardFileCommandDialogs().AskName(&window, name));
    EXPECT_EQ(name, "neu");
    name = "alt";
    answer("anders", false);
    // On Cancel, AskName returns false and the caller's name stays "alt" although other text was
    // typed.
    EXPECT_FALSE(explorer::StandardFileCommandDialogs().AskName(&window, name));
    EXPECT_EQ(name, "alt");
}

}  // namespace
