/*
 * Tests how TShellEx turns an open request into a program start. The program is taken first from
 * the OpenFileEx.txt list under the folder named by LARKSPAN_COMMON_DOCUMENTS, then from a
 * desktop-association lookup passed to its constructor, and otherwise xdg-open is used. Most tests
 * give TShellEx a RecordingLauncher, which records each start instead of running it. Other tests
 * use SystemLauncher with script stubs put first on PATH, together with a ManualClock, to check
 * how a failing opener is reported. The right-Ctrl reorder path, TShellExDlg with its chooser, and
 * Exec-line and desktop-entry parsing are covered too.
 */
#include "explorer/files/shell_ex.h"
#include "explorer/files/shell_ex_dlg.h"

#include "platform/clock.h"
#include "support/test_support.h"
#include "ui/html_escape.h"
#include "ui/html_label.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <future>

#include <condition_variable>
#include <mutex>

namespace {

using namespace explorer;

// One requested start: the program and its separate arguments. The defaulted == lets a whole
// vector of launches be compared in one EXPECT_EQ.
struct Launch {
    QString program;
    QStringList args;
    bool operator==(const Launch &) const = default;
};

// Records each Start under a mutex and wakes take(). Starts may arrive from another thread, so
// tests read them through take rather than through launches directly.
class RecordingLauncher : public ProcessLauncher {
public:
    bool Start(const QString &program, const QStringList &args, ProgramEnded) override {
        std::lock_guard guard(mutex);
        launches.push_back({program, args});
        changed.notify_all();
        // The ProgramEnded callback is dropped, so a recorded start never reports an end. The
        // return value decides whether the shell sees a failed start.
        return starts;
    }
    bool starts = true;  // false: as if the program were missing
    // The launches so far, once there are at least count (the pool starts them in its own time).
    std::vector<Launch> take(std::size_t count) {
        std::unique_lock lock(mutex);
        // The predicate overload waits until enough starts are recorded or 60 s pass. On timeout
        // it returns what there is, and the comparison then fails instead of hanging.
        changed.wait_for(lock, std::chrono::seconds(60), [&] { return launches.size() >= count; });
        // Empties the record, so each take(1) after an open sees only that open's starts; an extra
        // start from an earlier call would show up as a second entry.
        return std::exchange(launches, {});
    }
    std::mutex mutex;
    std::condition_variable_any changed;
    std::vector<Launch> launches;
};

class ShellExTest : public testing::Test {
protected:
    ShellExTest() {
        // Runs after all members are initialised, so the directory made by created already exists.
        // The first .pdf line is the program used. The .txt line has no program, and the "desktop
        // association" case shows such a file still reaches the association lookup.
        testsupport::writeFile(listFile(), ".pdf=/opt/viewer/bin/view\n.pdf=/usr/bin/second\n.txt=\n");
    }
    std::filesystem::path listFile() const { return dir / "LK-ClientRoot/default/OpenFileEx.txt"; }
    // One ShellOpen, then a wait for at least one start, which is returned; allowChoose defaults
    // to true.
    std::vector<Launch> open(const QString &name, bool allowChoose = true) {
        shell.ShellOpen("open", name, allowChoose);
        return launcher->take(1);
    }

    testsupport::TempDir dir;
    // Members initialise in declaration order: dir must exist before its path is put in the
    // environment, and both before shell is built.
    testsupport::ScopedEnv documents{"LARKSPAN_COMMON_DOCUMENTS", dir.path().c_str()};
    // A member initialiser, not constructor code, so the list file's directory exists before the
    // constructor body writes the file.
    bool created = [this] {
        std::filesystem::create_directories(listFile().parent_path());
        return true;
    }();
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    // The association lookup used by this shell: a name ending in .txt gets /usr/bin/editor, any
    // other name an empty string, meaning no association.
    TShellEx shell{launcher, [](const QString &file) {
                       return file.endsWith(".txt") ? QString("/usr/bin/editor") : QString();
                   }};
};

TEST(ShellEx, IsURLTable) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "me@home.txt", "x");
    const QString existing = QString::fromStdString((dir / "me@home.txt").string());
    const struct {
        QString text;
        bool url;
    } cases[] = {
        {"http://example.com", true},
        {"HTTPS://example.com/a", true},
        {"www.example.com", true},
        {"ftp.example.com", true},
        {"mailto:a@b.c", true},
        {"news:comp.lang", true},
        {"user@example.com", true},
        {"C:\\mail@home.txt", false},
        {"/home/u/me@home.pdf", false},  // a full path is never an address
        {existing, false},
        {"Rechnung.pdf", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsURL(c.text), c.url) << c.text.toStdString();
}

// Quotes around a name are stripped, the extension matches in any case, and the file name always
// arrives as one argument, so shell syntax in it is never interpreted.
TEST_F(ShellExTest, ProgramsComeFromTheListThenTheDesktopAndAreStartedWithoutAShell) {
    const struct {
        const char *name;
        QString fileName;
        Launch expected;
    } cases[] = {
        {"quoted path with a blank", "\"/docs/a b.pdf\"", {"/opt/viewer/bin/view", {"/docs/a b.pdf"}}},
        {"extension in another case", "/docs/X.PDF", {"/opt/viewer/bin/view", {"/docs/X.PDF"}}},
        {"\"@\" in a path", "/home/u/me@home.pdf", {"/opt/viewer/bin/view", {"/home/u/me@home.pdf"}}},
        {"desktop association", "/docs/note.txt", {"/usr/bin/editor", {"/docs/note.txt"}}},
        {"no program at all", "/docs/photo.xyz", {"xdg-open", {"/docs/photo.xyz"}}},
        {"an address", "user@example.com", {"xdg-open", {"user@example.com"}}},
        {"shell words stay one argument", "/docs/$(rm -rf x); echo.pdf", {"/opt/viewer/bin/view", {"/docs/$(rm -rf x); echo.pdf"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(open(c.fileName), std::vector<Launch>{c.expected}) << c.name;
}

// Without the desktop's opener (or the program) the user learns why nothing opened.
TEST_F(ShellExTest, AStartThatFailsIsReported) {
    // Every Start now returns false, as if the program could not be run.
    launcher->starts = false;
    // The report may come from another thread, so a future carries it back. A second set_value
    // would throw, so exactly one report is expected per failed open.
    std::promise<QString> reported;
    shell.SetStartFailureReport(
        [&](const QString &program, const QString &file, const QString &text) {
            reported.set_value(program + "|" + file + "|" + text);
        });
    shell.ShellOpen("open", "/docs/photo.xyz", false);
    EXPECT_EQ(launcher->take(1), (std::vector<Launch>{{"xdg-open", {"/docs/photo.xyz"}}}));
    auto result = reported.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Compared against StartFailureText itself, so the exact wording is checked once, just below.
    EXPECT_EQ(result.get(), "xdg-open|/docs/photo.xyz|" + StartFailureText("xdg-open", "/docs/photo.xyz"));
    // The file name is HTML-escaped and the program is shown in bold.
    EXPECT_EQ(StartFailureText("xdg-open", "/docs/a&b.pdf"),
              "<b>Nicht geöffnet:</b><br>/docs/a&amp;<Q>b.pdf<br>Das Programm <b>xdg-open</b> lässt sich nicht starten.");
}

// The desktop's opener starts but finds no program for the type (a stub on PATH ends as xdg-open
// does then): the user is told why in the message box, not left with nothing.
TEST(ShellEx, AnOpenerThatFindsNoProgramIsReportedInTheMessageBox) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "LK-ClientRoot/default/OpenFileEx.txt", "");
    testsupport::ScopedEnv documents{"LARKSPAN_COMMON_DOCUMENTS", dir.path().c_str()};
    std::filesystem::create_directories(dir / "bin");
    // A stub opener that ends with status 3 at once; first on PATH, it is found before the
    // system's xdg-open.
    testsupport::writeFile(dir / "bin/xdg-open", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(dir / "bin/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = (dir / "bin").string() + ":" + std::getenv("PATH");
    testsupport::ScopedEnv onPath{"PATH", path.c_str()};

    // Virtual time stands still: the stub's quick end is seen as quick however busy the machine.
    platform::ManualClock clock;
    // While useClock lives, the shell reads this clock. It never moves unless advanced, so the
    // stub's end is always seen 0 ms after its start.
    platform::ScopedClock useClock(clock);
    TShellEx shell(std::make_shared<SystemLauncher>(), [](const QString &) { return QString(); });
    QString shown;
    // The failure message is a modal dialog. The timer runs inside its event loop, reads the
    // MessageLabel's HTML and rejects the dialog so ShellOpen's caller can go on.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            shown = box->findChild<ui::TSBHTM *>(QStringLiteral("MessageLabel"))->GetHtmlText();
            box->reject();
        }
    });
    poll.start(10);
    shell.ShellOpen("open", "/docs/Plan.xyz", false);
    QDeadlineTimer deadline(std::chrono::seconds(60));
    // Events must be processed for the stub's end to be handled and the box shown. The loop stops
    // at the first text or after 60 s.
    while (shown.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Status 3 maps to the text about a type with no program set up; the box shows it after
    // PrepareBoxText.
    EXPECT_EQ(shown, ui::PrepareBoxText(OpenFailureText("/docs/Plan.xyz", 3)));
    EXPECT_TRUE(shown.contains("Für diesen Dateityp ist kein Programm eingerichtet.")) << shown.toStdString();

    // 2 and 4 have their own reasons; any other status, such as 1, is given by its value.
    const struct {
        int code;
        const char *reason;
    } cases[] = {
        {2, "Die Datei ist nicht vorhanden."},
        {4, "Das Programm für diesen Dateityp konnte die Datei nicht öffnen."},
        {1, "Das Öffnen ist fehlgeschlagen (Rückgabewert 1)."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenFailureText("/docs/a&b.pdf", c.code),
                  "<b>Nicht geöffnet:</b><br>" + ui::HtmlQuote("/docs/a&b.pdf") + "<br>" + QString::fromUtf8(c.reason));
}

// Starts programs for real and tells when a started one has ended and its end was dealt with.
class ObservedLauncher : public ProcessLauncher {
public:
    // The shell's end handler runs before the count is raised, so once waitForEnds returns, that
    // end has been fully dealt with.
    bool Start(const QString &program, const QStringList &args, ProgramEnded ended) override {
        return real_.Start(program, args, [this, ended = std::move(ended)](int exitCode) {
            if (ended)
                ended(exitCode);
            std::lock_guard guard(mutex_);
            ++ends_;
            changed_.notify_all();
        });
    }
    // Returns false if fewer than count ends came within 60 s.
    bool waitForEnds(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return ends_ >= count; });
    }

private:
    SystemLauncher real_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int ends_ = 0;
};

// The desktop's opener stays while a terminal program it started runs (vim until its terminal is
// closed), then ends with a status that says nothing about the open: only an opener that fails
// within 2 s of its start is reported. The stub opener ends with 4 once the test lets it, after
// moving the virtual clock on.
TEST(ShellEx, OnlyAnOpenerThatFailsSoonIsReported) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "LK-ClientRoot/default/OpenFileEx.txt", "");
    testsupport::ScopedEnv documents{"LARKSPAN_COMMON_DOCUMENTS", dir.path().c_str()};
    // started and release form a handshake: the stub creates started, then waits until the test
    // creates release.
    const std::filesystem::path bin = dir / "bin", started = dir / "started", release = dir / "release";
    std::filesystem::create_directories(bin);
    const std::string path = bin.string() + ":" + std::getenv("PATH");
    testsupport::ScopedEnv onPath{"PATH", path.c_str()};
    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    const auto launcher = std::make_shared<ObservedLauncher>();
    TShellEx shell(launcher, [](const QString &) { return QString(); });
    std::mutex mutex;
    QStringList reported;
    shell.SetStartFailureReport([&](const QString &, const QString &, const QString &text) {
        std::lock_guard guard(mutex);
        reported << text;
    });

    const struct {
        const char *name;
        bool waits;  // false: the stub ends with 4 at once
        int runsMs;  // virtual time between the start and the end
        bool reported;
    } cases[] = {
        {"fails at once", false, 0, true},
        {"fails within 2 s", true, 1999, true},
        {"still running 2 s after its start", true, 2000, false},
    };
    // The launcher counts ends across all cases, so the target grows by one per case: 1, 2, 3.
    int ends = 0;
    for (const auto &c : cases) {
        // Removed so a file left by the previous case does not satisfy this case's handshake.
        std::filesystem::remove(started);
        std::filesystem::remove(release);
        // The waiting stub polls every 10 ms for release and then exits 4; the other exits 4 at
        // once.
        const std::string stub =
            c.waits ? "#!/bin/sh\ntouch '" + started.string() + "'\nwhile [ ! -e '" + release.string() +
                          "' ]; do sleep 0.01; done\nexit 4\n"
                    : std::string("#!/bin/sh\nexit 4\n");
        testsupport::writeFile(bin / "xdg-open", stub);
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        {
            std::lock_guard guard(mutex);
            reported.clear();
        }
        shell.ShellOpen("open", "/docs/notiz.txt", false);
        if (c.waits) {
            QDeadlineTimer deadline(std::chrono::seconds(60));
            while (!std::filesystem::exists(started) && !deadline.hasExpired())
                QThread::msleep(5);
            ASSERT_TRUE(std::filesystem::exists(started)) << c.name << ": the opener did not start";
            // The clock moves only while the stub is known to be running, so its end is seen
            // exactly runsMs after its start. 1999 is reported and 2000 is not: the 2 s limit
            // excludes its own end.
            clock.advance(std::chrono::milliseconds(c.runsMs));
            testsupport::writeFile(release, "");
        }
        ASSERT_TRUE(launcher->waitForEnds(++ends)) << c.name << ": the opener did not end";
        // reported is written by the report callback under this mutex, so it is read under the
        // same lock.
        std::lock_guard guard(mutex);
        EXPECT_EQ(reported, c.reported ? QStringList{OpenFailureText("/docs/notiz.txt", 4)} : QStringList()) << c.name;
    }
}

// A desktop entry's Exec line names the program only when it is the program and field codes;
// launchers (env, flatpak) are left to the desktop's opener.
TEST(ShellEx, ProgramOfExecLine) {
    // Only a plain program followed by field codes yields a program. A leading env, a VAR=value
    // assignment or a flatpak launcher yields an empty string, as does an empty line.
    const struct {
        const char *exec;
        const char *program;
    } cases[] = {
        {"evince %U", "evince"},
        {"/usr/bin/okular %f", "/usr/bin/okular"},
        {"\"/opt/My Viewer/view\" %F", "/opt/My Viewer/view"},
        {"gimp-2.10", "gimp-2.10"},
        {"env GDK_BACKEND=x11 evince %U", ""},
        {"/usr/bin/flatpak run --branch=stable --command=evince org.gnome.Evince --file-forwarding @@u %U @@", ""},
        {"FOO=1 viewer %f", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProgramOfExecLine(QString::fromUtf8(c.exec)), QString::fromUtf8(c.program)) << c.exec;
}

// The start lands in this fixture's launcher, so ui::Shell() reaches the TShellEx built here.
TEST_F(ShellExTest, LabelsOpenTheirLinksThroughTheUnit) {
    EXPECT_TRUE(ui::Shell().IsURL("www.example.com"));
    ui::Shell().ShellOpen("open", "\"/docs/a b.pdf\"", false);
    EXPECT_EQ(launcher->take(1), (std::vector<Launch>{{"/opt/viewer/bin/view", {"/docs/a b.pdf"}}}));
}

TEST_F(ShellExTest, RightCtrlLetsTheUserReorderTheProgramsOfAType) {
    bool rightCtrl = false;
    // The shell asks this function whether right Ctrl is down instead of reading the keyboard.
    shell.SetRightCtrlTest([&] { return rightCtrl; });
    QStringList offered;
    QString chosenFor;
    bool confirm = true;
    // The chooser records what it was offered, puts a new program first, picks it and returns
    // confirm, which decides whether the open goes ahead.
    shell.SetOpenWithChooser([&](QStringList &programs, const QString &extension, QString &program,
                                 const std::function<void(const QString &)> &, const QString &fileName) {
        offered = programs;
        EXPECT_EQ(extension, ".pdf");
        chosenFor = fileName;
        programs.prepend("/usr/local/bin/new viewer");
        program = programs.front();
        return confirm;
    });
    EXPECT_EQ(open("/docs/a.pdf"), (std::vector<Launch>{{"/opt/viewer/bin/view", {"/docs/a.pdf"}}})) << "no Ctrl: no dialog";
    EXPECT_TRUE(offered.isEmpty());

    rightCtrl = true;
    EXPECT_EQ(open("\"/docs/a b.pdf\""), (std::vector<Launch>{{"/usr/local/bin/new viewer", {"/docs/a b.pdf"}}}));
    EXPECT_EQ(offered, (QStringList{"/opt/viewer/bin/view", "/usr/bin/second"}));
    EXPECT_EQ(chosenFor, "/docs/a b.pdf") << "the dialog gets the name without its quotes";
    // The whole list is written back with CRLF line ends: the .txt line first, then the .pdf
    // programs in the order the chooser left them.
    EXPECT_EQ(testsupport::readFile(listFile()),
              ".txt=\r\n.pdf=/usr/local/bin/new viewer\r\n.pdf=/opt/viewer/bin/view\r\n.pdf=/usr/bin/second\r\n");
    rightCtrl = false;
    EXPECT_EQ(open("/docs/c.pdf"), (std::vector<Launch>{{"/usr/local/bin/new viewer", {"/docs/c.pdf"}}}))
        << "the new first program is used from then on";

    rightCtrl = true;
    confirm = false;
    offered.clear();
    // confirm is false, so this open starts nothing. take(1) below would otherwise return two
    // starts.
    shell.ShellOpen("open", "/docs/cancelled.pdf", true);  // a dialog not confirmed opens nothing
    EXPECT_EQ(open("/docs/a.pdf", false), (std::vector<Launch>{{"/usr/local/bin/new viewer", {"/docs/a.pdf"}}}))
        << "without AllowChoose no dialog; the cancelled open started nothing before it";
    // The dialog still ran for the cancelled open, now offering the three programs in the stored
    // order.
    EXPECT_EQ(offered.size(), 3);
}

// Both events carry Qt::Key_Control, so the tracker has to go by the native key symbol: the symbol
// marked left leaves it up, while the other sets it and its release clears it.
TEST(RightCtrl, OnlyTheRightControlKeyCounts) {
    RightCtrlTracker tracker;
    QWidget target;
    const auto send = [&](QEvent::Type type, quint32 keysym) {
        QKeyEvent event(type, Qt::Key_Control, Qt::ControlModifier, 0, keysym, 0);
        QApplication::sendEvent(&target, &event);
    };
    send(QEvent::KeyPress, 0xFFE3);  // left
    EXPECT_FALSE(tracker.IsDown());
    send(QEvent::KeyPress, 0xFFE4);
    EXPECT_TRUE(tracker.IsDown());
    send(QEvent::KeyRelease, 0xFFE4);
    EXPECT_FALSE(tracker.IsDown());
}

TEST(ShellExDlg, ListButtonsAndCaption) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "a.pdf", "%PDF");
    TShellExDlg dialog;
    dialog.PickProgram = [](QWidget *) { return QString("/usr/bin/added"); };
    // Arguments are the programs, the extension, the selected program and the file.
    dialog.Setup({"/a/one", "/b/two", "/c/three"}, ".pdf", "/b/two", QString::fromStdString((dir / "a.pdf").string()));
    // The caption is built from the extension in upper case without its dot.
    EXPECT_EQ(dialog.windowTitle(), "PDF Dateien öffnen mit..");
    EXPECT_EQ(dialog.SelectedProgram(), "/b/two");
    EXPECT_TRUE(dialog.FOPEN->isEnabled());
    // ftop moves the selected program up one place; the second click leaves it at the top.
    dialog.ftop->click();
    dialog.ftop->click();  // not past the top
    EXPECT_EQ(dialog.Programs(), (QStringList{"/b/two", "/a/one", "/c/three"}));
    // fbottom moves it down one place, not to the end, and the selection stays on it.
    dialog.fbottom->click();
    EXPECT_EQ(dialog.Programs(), (QStringList{"/a/one", "/b/two", "/c/three"}));
    EXPECT_EQ(dialog.SelectedProgram(), "/b/two");
    // FDEL removes the selected /b/two; FNEW appends what PickProgram returns.
    dialog.FDEL->click();
    dialog.FNEW->click();
    EXPECT_EQ(dialog.Programs(), (QStringList{"/a/one", "/c/three", "/usr/bin/added"}));

    TShellExDlg missing;
    // With no programs, no extension and a missing file, the caption says there is no file type
    // and both Open and Explore are disabled.
    missing.Setup({}, "", "", "/no/such/file");
    EXPECT_EQ(missing.windowTitle(), "Kein Dateityp");
    EXPECT_FALSE(missing.FOPEN->isEnabled());
    EXPECT_FALSE(missing.FExplore->isEnabled());
    // The file name is shown in bold and HTML-escaped, with its directory in grey. A name without
    // a directory has only the bold part.
    EXPECT_EQ(ProgramItemHtml("/usr/bin/a<b"), "<b>a&lt;b</b><br><font color=\"clgray\">/usr/bin/</font>");
    EXPECT_EQ(ProgramItemHtml("viewer"), "<b>viewer</b>");
}

TEST(ShellExDlg, TheChooserReturnsWhatTheDialogEndedWith) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "a.pdf", "%PDF");
    const QString file = QString::fromStdString((dir / "a.pdf").string());
    // singleShot(0) runs once the dialog's modal loop inside ChooseOpenWithProgram is running. A
    // failing ASSERT_NE leaves only this lambda.
    const auto clickLater = [](auto pick) {
        QTimer::singleShot(0, [pick] {
            auto *dialog = dynamic_cast<TShellExDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            pick(*dialog)->click();
        });
    };
    QStringList programs{"/a/one", "/b/two"};
    QString program = "/b/two";
    QString explored;
    const auto explore = [&](const QString &f) { explored = f; };

    clickLater([](TShellExDlg &d) {
        d.ftop->click();
        return d.FOPEN;
    });
    // Ending with FOPEN returns true and writes back the reordered list and the selected program.
    EXPECT_TRUE(ChooseOpenWithProgram(programs, ".pdf", program, explore, file));
    EXPECT_EQ(programs, (QStringList{"/b/two", "/a/one"}));
    EXPECT_EQ(program, "/b/two");

    // Ending with FExplore returns false and hands the file to the explore callback.
    clickLater([](TShellExDlg &d) { return d.FExplore; });
    EXPECT_FALSE(ChooseOpenWithProgram(programs, ".pdf", program, explore, file));
    EXPECT_EQ(explored, file);
}

}  // namespace

// A desktop entry with Terminal=true (vim and the like): its program runs in the desktop's
// terminal, found on PATH; started bare it showed nothing.
TEST(ShellEx, AProgramForATerminalRunsInTheDesktopsTerminal) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "LK-ClientRoot/default/OpenFileEx.txt", "");
    testsupport::ScopedEnv documents{"LARKSPAN_COMMON_DOCUMENTS", dir.path().c_str()};
    const std::filesystem::path bin = dir / "bin", log = dir / "terminal.log";
    std::filesystem::create_directories(bin);
    // Each stub writes its arguments one per line to a .part file and renames it. The log
    // therefore appears complete, and the wait below never reads half of it.
    for (const char *program : {"x-terminal-emulator", "vimish"}) {
        testsupport::writeFile(bin / program, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + log.string() + ".part'\n"
                                              "mv '" + log.string() + ".part' '" + log.string() + "'\n");
        std::filesystem::permissions(bin / program, std::filesystem::perms::owner_all);
    }
    const std::string path = bin.string() + ":" + std::getenv("PATH");
    testsupport::ScopedEnv onPath{"PATH", path.c_str()};
    const QString vimish = QString::fromStdString((bin / "vimish").string());

    // Only Terminal= in the [Desktop Entry] group counts; the same key in an action group is
    // ignored.
    const struct {
        const char *entry;
        bool terminal;
    } entries[] = {
        {"[Desktop Entry]\nName=V\nExec=vimish %F\nTerminal=true\n", true},
        {"[Desktop Entry]\nTerminal=false\nExec=vimish %U\n", false},
        {"[Desktop Entry]\nExec=vimish %f\n[Desktop Action new]\nTerminal=true\n", false},
    };
    for (const auto &e : entries) {
        const TAssociation association = DesktopEntryAssociation(QString::fromUtf8(e.entry));
        EXPECT_EQ(association.program, vimish) << e.entry;
        EXPECT_EQ(association.terminal, e.terminal) << e.entry;
    }

    // Every file is associated with vimish marked as a terminal program.
    TShellEx shell(std::make_shared<SystemLauncher>(), [&](const QString &) { return TAssociation(vimish, true); });
    const QString note = QString::fromStdString((dir / "notiz.txt").string());
    shell.ShellOpen("open", note, false);
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!std::filesystem::exists(log) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The terminal found on PATH receives -e, then the program, then the file, each as its own
    // argument.
    EXPECT_EQ(testsupport::readFile(log), "-e\n" + vimish.toStdString() + "\n" + note.toStdString() + "\n")
        << "not started through the terminal";
}

