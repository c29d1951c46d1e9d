// Orvik as its host starts it, on a real X server, with the real render server, over the demo
// document folders: a PDF is selected with the keyboard and its page image appears in the preview.
// The screenshot stays in the build folder.

#include "explorer/list/folder_list_model.h"
#include "explorer/preview/pdf_page_count.h"
#include "explorer/thumbnails/thumbnail_cache.h"
#include "foundation/folders.h"
#include "foundation/user_mode.h"
#include "pdf/writer/pdf_page.h"
#include "pdf/writer/pdf_writer_document.h"
#include "support/pdf_builder.h"
#include "support/test_support.h"
#include "support/window_test_folders.h"

#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QDrag>
#include <QMouseEvent>
#include <QWidget>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A program of the test, ended by its pid when the test is done.
class Child {
public:
    Child(const QString &program, const QStringList &args, const QProcessEnvironment &env) {
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(program, args);
        process_.waitForStarted();
    }
    ~Child() {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(20000)) {
            ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
            process_.waitForFinished();
        }
    }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }

private:
    QProcess process_;
};

QString xdotool(const QStringList &args) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The window's frame on the screen, from xdotool's shell output.
QRect windowGeometry(const QString &window) {
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : xdotool({"getwindowgeometry", "--shell", window}).split(u'\n')) {
        const QStringList kv = line.split(u'=');
        if (kv.size() != 2)
            continue;
        const int value = kv[1].toInt();
        if (kv[0] == "X")
            x = value;
        else if (kv[0] == "Y")
            y = value;
        else if (kv[0] == "WIDTH")
            w = value;
        else if (kv[0] == "HEIGHT")
            h = value;
    }
    return QRect(x, y, w, h);
}

// The X server's screen as it shows the other program's window (read through the X server's own
// image call, which the demo's Python imaging library makes).
QImage grabScreen(const QString &file) {
    QProcess::execute(QStringLiteral("/usr/bin/python3"),
                      {"-c", "import sys\nfrom PIL import ImageGrab\nImageGrab.grab().save(sys.argv[1])", file});
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// Pixels of the preview half of the window (right of the file list) from top to bottom percent
// of its height that have the colour.
int previewPixels(const QImage &screen, const QRect &window, int top, int bottom, bool (*colour)(QRgb)) {
    const QRect area(window.x() + 300, window.y() + window.height() * top / 100, window.width() - 320,
                     window.height() * (bottom - top) / 100);
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (screen.valid(x, y) && colour(screen.pixel(x, y)))
                ++count;
    return count;
}

// Pixels of the invoice page's blue box in the preview (below the header and bars, above the
// status line). Neither the blank page, the spinner nor a link has that blue.
int pagePixelsInPreview(const QImage &screen, const QRect &window) {
    return previewPixels(screen, window, 35, 85, [](QRgb p) {
        return qRed(p) >= 20 && qRed(p) <= 90 && qGreen(p) >= 70 && qGreen(p) <= 140 && qBlue(p) >= 170;
    });
}

// The error text the preview draws for a page that failed (pure red on white).
int errorPixelsInPreview(const QImage &screen, const QRect &window) {
    return previewPixels(screen, window, 20, 85,
                         [](QRgb p) { return qRed(p) >= 200 && qGreen(p) <= 80 && qBlue(p) <= 80; });
}

// Orvik and Pelmora on the demo folders, in a private runtime, temporary and settings folder.
class OrvikOnDemo {
public:
    // prepare may add files to the demo folders before the programs start.
    explicit OrvikOnDemo(const std::function<void(const fs::path &demo)> &prepare = {}) {
        const fs::path demo = dir / "demo";
        EXPECT_EQ(testsupport::runCommand(std::string(ORVIK_SOURCE_DIR) + "/scripts/make-demo-folder.sh '" +
                                          demo.string() + "' >/dev/null"),
                  0);
        if (prepare)
            prepare(demo);
        // The test starts the server and ends it; the programs' own leak reports are not its business.
        const QProcessEnvironment env = dir.ProgramEnvironment();
        server = std::make_unique<Child>(QStringLiteral(ORVIK_PELMORA), QStringList{}, env);
        const QString root =
            QString::fromStdString(demo.string()) + "/Rechnungen|Rechnungen@Briefe|Briefe@Bilder|Bilder";
        QStringList args{"host-1", "host-2", "host-3", "host-4", "host-5", "Orvik<br>Demo", "host-7", "host-8",
                         "host-9", "0", root};
        orvik = std::make_unique<Child>(QStringLiteral(ORVIK_ORVIK), args, env);
        window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Orvik Demo Version"}).split(u'\n').first();
        if (!window.isEmpty()) {
            xdotool({"windowfocus", "--sync", window});
            QTest::qWait(500);
        }
    }
    ~OrvikOnDemo() {
        orvik.reset();
        server.reset();
    }

    void key(const char *name) { xdotool({"key", "--window", window, name}); }

    // Takes screenshots until found says yes of one (or about a minute passed); the last one.
    QImage waitFor(const std::function<bool(const QImage &, const QRect &)> &found) {
        QImage shot;
        for (int i = 0; i < 240; ++i) {
            QTest::qWait(250);
            frame = windowGeometry(window);
            shot = grabScreen(QString::fromStdString((dir / "screen.png").string()));
            if (found(shot, frame))
                break;
        }
        return shot;
    }

    void keepScreenshot(const QImage &shot, const QString &name) const {
        const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        shot.copy(frame).save(folder + "/" + name);
    }

    testsupport::WindowTestFolders dir;
    std::unique_ptr<Child> server, orvik;
    QString window;
    QRect frame;
};

bool canRun() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && testsupport::haveTool("xdotool");
}

}  // namespace

TEST(OrvikOnX, APdfSelectedShowsItsPageImage) {
    if (!canRun())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run) and xdotool";
    OrvikOnDemo demo;
    ASSERT_FALSE(demo.window.isEmpty()) << "the main window did not appear";
    // The first row is the sub-folder "Archiv 2025"; the next one is an invoice PDF.
    demo.key("Down");
    // Generous: the page is rendered by a sanitizer build of the server.
    int dark = 0;
    const QImage shot = demo.waitFor([&](const QImage &s, const QRect &f) { return (dark = pagePixelsInPreview(s, f)) >= 2000; });
    demo.keepScreenshot(shot, "orvik_main_window.png");
    EXPECT_TRUE(demo.server->running());
    EXPECT_GE(dark, 2000) << "no page image in the preview; screenshot in " << ORVIK_SCREENSHOT_DIR;
}

TEST(OrvikOnX, ADamagedPdfShowsWhyAtOnceAndTheNextPdfItsPage) {
    if (!canRun())
        GTEST_SKIP() << "needs an X server (runs under xvfb-run) and xdotool";
    // A PDF the explorer can count a page of, but whose page the server cannot find (its one kid
    // is a number, not a page); it sorts between the folder and the invoice.
    OrvikOnDemo demo([](const fs::path &folder) {
        testsupport::writeFile(folder / "Rechnungen" / "Rechnung 2026-116 defekt.pdf",
                               testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                          "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
                                                          "42"}));
    });
    ASSERT_FALSE(demo.window.isEmpty()) << "the main window did not appear";
    demo.key("Down");
    int red = 0;
    QImage shot = demo.waitFor([&](const QImage &s, const QRect &f) { return (red = errorPixelsInPreview(s, f)) >= 200; });
    demo.keepScreenshot(shot, "orvik_damaged_pdf.png");
    ASSERT_GE(red, 200) << "the reason of the failed page is not shown";
    EXPECT_LT(pagePixelsInPreview(shot, demo.frame), 100) << "no page of another file stands for it";
    // The next file's page follows; its time from the key press is printed for the record.
    const auto pressed = std::chrono::steady_clock::now();
    demo.key("Down");
    int dark = 0;
    shot = demo.waitFor([&](const QImage &s, const QRect &f) { return (dark = pagePixelsInPreview(s, f)) >= 2000; });
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
    demo.keepScreenshot(shot, "orvik_after_damaged_pdf.png");
    std::printf("key press to page after a damaged file: %lld ms\n", static_cast<long long>(ms.count()));
    EXPECT_GE(dark, 2000) << "no page image after the damaged file";
}

namespace {

// Orvik (and, when asked, the render server) over one plain document folder on the X server.
class OrvikOnFolder : public testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
        if (!testsupport::haveTool("xdotool"))
            GTEST_SKIP() << "needs xdotool";
        env = dir.ProgramEnvironment();
        // AES-256's password check under the sanitizers can pass the page count's budget on a busy
        // machine; the budget's own behaviour is tested without a window.
        foundation::WriteUserModeInteger(explorer::kPageCountBudgetKey, 600000, foundation::GetClientRootFolder());
    }
    // Starts Orvik on the folder and waits for its window; empty when it did not appear.
    QString start(const fs::path &root) {
        const QStringList args{"host-1", "host-2", "host-3", "host-4", "host-5", "Orvik<br>Test", "host-7", "host-8", "host-9",
                               "0", QString::fromStdString(root.string())};
        orvik = std::make_unique<Child>(QStringLiteral(ORVIK_ORVIK), args, env);
        const QString window =
            xdotool({"search", "--sync", "--onlyvisible", "--name", "Orvik Test Version"}).split(u'\n').first();
        if (!window.isEmpty()) {
            xdotool({"windowfocus", "--sync", window});
            QTest::qWait(300);
        }
        return window;
    }
    // Orvik on the folder, its window at 0,0 and 1000 x 700, the list on its second row (the first
    // file after a.txt, which each such test writes); empty when the window did not appear.
    QString startOnSecondRow(const fs::path &root) {
        const QString window = start(root);
        if (!window.isEmpty()) {
            xdotool({"windowmove", "--sync", window, "0", "0"});
            xdotool({"windowsize", "--sync", window, "1000", "700"});
            xdotool({"key", "--window", window, "Down"});
        }
        return window;
    }
    // The window's picture, grabbed every 250 ms until found takes it or a minute has passed.
    QImage waitForShot(const QString &window, const std::function<bool(const QImage &)> &found) {
        const QString shotFile = QString::fromStdString((dir / "screen.png").string());
        QImage shot;
        for (int i = 0; i < 240; ++i) {
            QTest::qWait(250);
            shot = grabScreen(shotFile).copy(windowGeometry(window));
            if (found(shot))
                break;
        }
        return shot;
    }
    // The selected rows' files (by default the focused row's) as Ctrl+C puts them on the clipboard;
    // none when nothing came within 10 s.
    QStringList copiedFiles(const QString &window) {
        QGuiApplication::clipboard()->clear();
        xdotool({"key", "--window", window, "ctrl+c"});
        QStringList files;
        const bool copied = QTest::qWaitFor([&] {
            if (const QMimeData *data = QGuiApplication::clipboard()->mimeData())
                for (const QUrl &url : data->urls())
                    files << url.toLocalFile();
            return !files.isEmpty();
        }, 10000);
        return copied ? files : QStringList();
    }
    QString focusedFile(const QString &window) { return copiedFiles(window).value(0); }
    // The names of the files copiedFiles gives, sorted.
    QStringList copiedNames(const QString &window) {
        QStringList names;
        for (const QString &file : copiedFiles(window))
            names << QFileInfo(file).fileName();
        names.sort();
        return names;
    }
    // Whether the index Orvik's indexer builds in the background finds word (waited for generously).
    bool indexedWith(const std::string &word) {
        const std::string query = std::string("'") + ORVIK_SEARCH + "' query --db '" +
                                  (dir / "data" / "orvik" / "index.sqlite").string() + "' " + word + " >/dev/null 2>&1";
        for (int i = 0; i < 600; ++i) {
            QTest::qWait(200);
            if (testsupport::runCommand(query) == 0)
                return true;
        }
        return false;
    }
    void screenshot(const QString &window, const QString &name) {
        const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        grabScreen(QString::fromStdString((dir / "screen.png").string())).copy(windowGeometry(window)).save(folder + "/" + name);
    }

    testsupport::WindowTestFolders dir;
    fs::path docs = dir.Docs();
    QProcessEnvironment env;
    std::unique_ptr<Child> orvik;
};

// An A4 page, landscape or portrait, with a blue box on it.
std::string a4Pdf(bool landscape) {
    const std::string box = landscape ? "0 0 1 rg 40 40 762 515 re f" : "0 0 1 rg 40 40 515 762 re f";
    return testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") +
                                          (landscape ? "842 595" : "595 842") + "] /Contents 4 0 R >>",
                                      "<< /Length " + std::to_string(box.size()) + " >>\nstream\n" + box + "\nendstream"});
}

}  // namespace

// Renaming the first of 30 files once ended the program; it runs on and the row has the new name.
TEST_F(OrvikOnFolder, RenamingInAFolderOfThirtyPdfsRunsOn) {
    for (int i = 1; i <= 30; ++i)
        testsupport::writeFile(docs / QStringLiteral("doc%1.pdf").arg(i, 2, 10, QChar(u'0')).toStdString(), a4Pdf(false));
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"windowsize", "--sync", window, "1000", "700"});
    EXPECT_EQ(focusedFile(window), QString::fromStdString((docs / "doc01.pdf").string()));
    xdotool({"key", "--window", window, "F2"});
    const QString form = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Name$"}).split(u'\n').first();
    ASSERT_FALSE(form.isEmpty()) << "the name form did not appear";
    xdotool({"windowfocus", "--sync", form});
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "zz"});
    xdotool({"key", "Return"});
    for (int i = 0; i < 200 && !fs::exists(docs / "zz.pdf"); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(fs::exists(docs / "zz.pdf"));
    // The row's new name answered is the program going on after the rename.
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedFile(window) == QString::fromStdString((docs / "zz.pdf").string()); }, 30000))
        << "the row has not the new name";
    ASSERT_TRUE(orvik->running()) << "the program ended after the rename";
    screenshot(window, "orvik_renamed.png");
    EXPECT_TRUE(orvik->running());
}

// An A4 landscape page at 1000 x 700 once flickered without end: a scroll bar shown by one fit
// resized the view for the next. Once fitted, the window's picture stays as it is.
TEST_F(OrvikOnFolder, AFittedPageStaysStill) {
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "quer.pdf", a4Pdf(true));
    // The index's progress in the status line would change the picture while the page stands still.
    env.insert("ORVIK_INDEXER", "");
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = startOnSecondRow(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    QImage shot;
    int blue = 0;
    for (int i = 0; i < 240 && blue < 2000; ++i) {
        QTest::qWait(250);
        const QRect frame = windowGeometry(window);
        shot = grabScreen(shotFile).copy(frame);
        blue = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = shot.width() / 3; x < shot.width(); x += 2)
                if (const QRgb p = shot.pixel(x, y); qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60)
                    ++blue;
    }
    ASSERT_GE(blue, 2000) << "the page did not appear";
    QTest::qWait(1000);
    const QImage settled = grabScreen(shotFile).copy(windowGeometry(window));
    for (int i = 0; i < 10; ++i) {
        QTest::qWait(100);
        EXPECT_EQ(grabScreen(shotFile).copy(windowGeometry(window)), settled) << "the page changed after its fit, grab " << i;
    }
    settled.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_fitted_landscape.png");
    EXPECT_TRUE(orvik->running());
}

// A paste onto a full 2 MB file system: a message says so and no half file is left.
TEST_F(OrvikOnFolder, APasteOntoAFullDiskSaysSo) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting the small tmpfs needs root";
    const fs::path small = dir / "small";
    fs::create_directories(small);
    if (testsupport::runCommand("mount -t tmpfs -o size=2m tmpfs '" + small.string() + "' 2>/dev/null") != 0)
        GTEST_SKIP() << "this system does not let the test mount a tmpfs";
    struct Unmount {
        fs::path path;
        ~Unmount() { testsupport::runCommand("umount '" + path.string() + "' 2>/dev/null"); }
    } unmount{small};
    testsupport::writeFile(small / "da.txt", "schon da");
    const fs::path big = dir / "gross.pdf";
    testsupport::writeFile(big, std::string(3 << 20, 'x'));
    const QString window = start(small);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    auto *files = new QMimeData;
    files->setUrls({QUrl::fromLocalFile(QString::fromStdString(big.string()))});
    QGuiApplication::clipboard()->setMimeData(files);
    QTest::qWait(200);
    xdotool({"key", "--window", window, "ctrl+v"});
    QString box;
    for (int i = 0; i < 600 && box.isEmpty(); ++i) {
        QTest::qWait(100);
        box = xdotool({"search", "--onlyvisible", "--name", "^Orvik Test$"}).split(u'\n').first();
    }
    ASSERT_FALSE(box.isEmpty()) << "no message about the full disk";
    screenshot(box, "orvik_paste_full_disk.png");
    EXPECT_FALSE(fs::exists(small / "gross.pdf")) << "a half file was left";
    EXPECT_TRUE(orvik->running());
}

namespace {

// A window of the program with the title, waited for (about half a minute); empty when none came.
QString waitForWindow(const QString &titlePattern) {
    for (int i = 0; i < 120; ++i) {
        const QString found = xdotool({"search", "--onlyvisible", "--name", titlePattern}).split(u'\n').first();
        if (!found.isEmpty())
            return found;
        QTest::qWait(250);
    }
    return {};
}

// The names of the windows shown on the display, for a failure's report.
QStringList shownWindowNames() {
    QStringList names;
    for (const QString &id : xdotool({"search", "--onlyvisible", "--name", "."}).split(u'\n', Qt::SkipEmptyParts))
        names << xdotool({"getwindowname", id});
    return names;
}

// Answers a dialog as a user would: focused, then the keys.
void answer(const QString &window, const QStringList &keys) {
    xdotool({"windowactivate", "--sync", window});
    QTest::qWait(200);
    for (const QString &k : keys)
        xdotool(k.startsWith("type:") ? QStringList{"type", k.mid(5)} : QStringList{"key", k});
}

// The scanned colour pattern of SANE's test backend in the preview: at the preview's scale its
// fine grid of red, green and blue cells on black is a dark area across the page. The waiting
// spinner has a few hundred dark pixels at most.
int scannedPixelsInPreview(const QImage &screen, const QRect &window) {
    return previewPixels(screen, window, 20, 90, [](QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) <= 110; });
}

// F5, the file name typed and the one scanner chosen: the source dialog's window, or empty
// (with the step that did not come as a failure).
QString scanUpToTheSourceDialog(OrvikOnDemo &demo, const QString &fileName) {
    demo.key("F5");
    const QString name = waitForWindow("^Name$");
    if (name.isEmpty()) {
        ADD_FAILURE() << "the name form did not appear";
        return {};
    }
    answer(name, {"ctrl+a", "type:" + fileName, "Return"});
    const QString choice = waitForWindow("^Scanner wählen$");
    if (choice.isEmpty()) {
        ADD_FAILURE() << "the source choice did not appear";
        return {};
    }
    answer(choice, {"Return"});
    const QString source = waitForWindow("^Scannen$");
    if (source.isEmpty())
        ADD_FAILURE() << "the source dialog did not appear";
    return source;
}

}  // namespace

// F5 with SANE's test backend: the name Scan while Scan.pdf exists, the scanner chosen and our
// source dialog answered; Scan[1].pdf is written, focused in the list and its page is previewed.
TEST(OrvikOnX, F5ScansIntoTheNextFreeNameAndShowsThePage) {
    if (!canRun() || !testsupport::haveTool("scanimage"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run), xdotool and SANE's test backend";
    testsupport::TempDir sane;
    testsupport::writeFile(sane / "dll.conf", "test\n");
    testsupport::writeFile(sane / "test.conf", "number_of_devices 1\ngeometry_max 300.0\nbr_x 210.0\nbr_y 297.0\n"
                                               "test-picture \"Color pattern\"\n");
    testsupport::ScopedEnv saneConfig("SANE_CONFIG_DIR", sane.path().c_str());
    testsupport::ScopedEnv settings("XDG_CONFIG_HOME", (sane / "config").c_str());
    fs::path folder;
    OrvikOnDemo demo([&folder](const fs::path &root) {
        folder = root / "Rechnungen";
        testsupport::writeFile(folder / "Scan.pdf", testsupport::pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                                               "<< /Type /Pages /Kids [] /Count 0 >>"}));
    });
    ASSERT_FALSE(demo.window.isEmpty()) << "the main window did not appear";
    const QString source = scanUpToTheSourceDialog(demo, "Scan");
    ASSERT_FALSE(source.isEmpty());
    QImage shot = grabScreen(QString::fromStdString((demo.dir / "screen.png").string()));
    demo.frame = windowGeometry(demo.window);
    demo.keepScreenshot(shot, "orvik_scan_source_dialog.png");
    answer(source, {"Return"});
    const fs::path written = folder / "Scan[1].pdf";
    // A checked build scanning an A4 page on a busy machine takes minutes: ten are allowed.
    for (int i = 0; i < 6000 && !fs::exists(written); ++i)
        QTest::qWait(100);
    ASSERT_TRUE(fs::exists(written)) << "no Scan[1].pdf";
    int scanned = 0;
    shot = demo.waitFor([&](const QImage &s, const QRect &f) { return (scanned = scannedPixelsInPreview(s, f)) >= 20000; });
    demo.keepScreenshot(shot, "orvik_scanned.png");
    EXPECT_GE(scanned, 20000) << "the scanned page is not previewed; screenshot in " << ORVIK_SCREENSHOT_DIR;
    // The focused row is the new file.
    QGuiApplication::clipboard()->clear();
    demo.key("ctrl+c");
    QString focused;
    for (int i = 0; i < 200 && focused.isEmpty(); ++i) {
        QTest::qWait(50);
        if (const QMimeData *data = QGuiApplication::clipboard()->mimeData(); data && !data->urls().isEmpty())
            focused = data->urls().first().toLocalFile();
    }
    EXPECT_EQ(focused, QString::fromStdString(written.string()));
    EXPECT_TRUE(demo.orvik->running());
}

// A feeder run of slow pages (the test backend waits after every small read): while they arrive,
// the run's progress window counts them in its title and text; Escape there ends the run, and
// the pages received so far become the PDF file.
TEST(OrvikOnX, F5CountsTheFeederPagesAsTheyArrive) {
    if (!canRun() || !testsupport::haveTool("scanimage") || !testsupport::haveTool("qpdf"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run), xdotool, qpdf and SANE's test backend";
    testsupport::TempDir sane;
    testsupport::writeFile(sane / "dll.conf", "test\n");
    testsupport::writeFile(sane / "test.conf", "number_of_devices 1\ngeometry_max 300.0\nbr_x 105.0\nbr_y 148.0\n"
                                               "test-picture \"Color pattern\"\nread-limit true\n"
                                               "read-limit-size 16384\nread-delay true\nread-delay-duration 10000\n");
    testsupport::ScopedEnv saneConfig("SANE_CONFIG_DIR", sane.path().c_str());
    testsupport::ScopedEnv settings("XDG_CONFIG_HOME", (sane / "config").c_str());
    OrvikOnDemo demo;
    ASSERT_FALSE(demo.window.isEmpty()) << "the main window did not appear";
    const QString source = scanUpToTheSourceDialog(demo, "Stapel");
    ASSERT_FALSE(source.isEmpty());
    // Mode, resolution, then the paper source: the feeder is the second entry.
    answer(source, {"Tab", "Tab", "Down", "Return"});
    const QString progress = waitForWindow(QStringLiteral("^Scanvorgang – [2-9] Seiten empfangen$"));
    ASSERT_FALSE(progress.isEmpty()) << "no window counted the pages while they arrived";
    const QImage shot = grabScreen(QString::fromStdString((demo.dir / "screen.png").string()));
    demo.frame = windowGeometry(demo.window);
    demo.keepScreenshot(shot, "orvik_scan_pages_arriving.png");
    EXPECT_FALSE(windowGeometry(progress).isEmpty());
    answer(progress, {"Escape"});
    const fs::path written = demo.dir / "demo" / "Rechnungen" / "Stapel.pdf";
    const fs::path count = demo.dir / "pages.txt";
    const std::string countPages = "qpdf --show-npages '" + written.string() + "' > '" + count.string() + "' 2>/dev/null";
    bool whole = false;
    for (int i = 0; i < 600 && !whole; ++i) {
        QTest::qWait(200);
        whole = fs::exists(written) && testsupport::runCommand(countPages) == 0;
    }
    ASSERT_TRUE(whole) << "the pages received before the cancel were not written";
    const int pages = std::stoi(testsupport::readFile(count));
    EXPECT_GE(pages, 2);
    EXPECT_LT(pages, 10) << "Escape in the progress window did not end the feeder run";
    EXPECT_TRUE(demo.orvik->running());
}

namespace {

// The visible windows whose title is the password question's, polled for up to timeoutMs.
QStringList passwordDialogs(int timeoutMs) {
    QStringList found;
    for (int waited = 0; waited <= timeoutMs; waited += 100) {
        const QString out = xdotool({"search", "--onlyvisible", "--name", "^Kennwort$"});
        found = out.isEmpty() ? QStringList() : out.split(u'\n');
        if (!found.isEmpty())
            break;
        QTest::qWait(100);
    }
    return found;
}

// The processes whose parent is parent and whose program name starts with name.
std::vector<pid_t> childrenNamed(qint64 parent, const std::string &name) {
    std::vector<pid_t> found;
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string stat = testsupport::readFile(entry.path() / "stat");
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size())
            continue;
        const std::string comm = stat.substr(open + 1, close - open - 1);
        const long ppid = std::strtol(stat.c_str() + close + 4, nullptr, 10);
        if (ppid == parent && comm.starts_with(name))
            found.push_back(static_cast<pid_t>(std::stol(stat)));
    }
    return found;
}

// Types text into the password question and confirms it.
void answerPasswordDialog(const QString &dialog, const QString &text) {
    xdotool({"windowactivate", "--sync", dialog});
    xdotool({"windowfocus", "--sync", dialog});
    QTest::qWait(200);
    xdotool({"type", "--delay", "20", text});
    xdotool({"key", "Return"});
}

// Blue pixels of the test pages' box in the right two thirds of the window.
int bluePagePixels(const QImage &shot) {
    int blue = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = shot.width() / 3; x < shot.width(); x += 2)
            if (const QRgb p = shot.pixel(x, y); qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60)
                ++blue;
    return blue;
}

// Blue pixels of the test pages' box in the lower half of the preview: the page, not the links of
// a message (which stand at its top).
int bluePageBelowTheMessage(const QImage &shot) {
    return bluePagePixels(shot.copy(0, shot.height() / 2, shot.width(), shot.height() / 2 - 30));
}

// The middle of the first link (blue text) in the preview's upper half of the window's shot; null
// when there is none.
QPoint firstLinkInPreview(const QImage &shot) {
    for (int y = 0; y < shot.height() / 2; ++y) {
        int left = -1, right = -1;
        for (int x = shot.width() / 3; x < shot.width(); ++x)
            if (const QRgb p = shot.pixel(x, y); qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60) {
                if (left < 0)
                    left = x;
                right = x;
            }
        // The first row of the link's letters: a few rows further down is its middle.
        if (left >= 0 && right - left > 40)
            return QPoint((left + right) / 2, y + 6);
    }
    return {};
}

}  // namespace

// The arrow keys pass over an AES-256 PDF with a user password: no question, the message at once
// and nothing of the page before it, then on to the next file; Enter opens the file. A click on
// the message asks (cancelled, the message stays); its "Kennwort eingeben" link asks, a wrong
// answer asks again, the right one shows the page (rendered by the real server with that
// password); coming back to the file later asks nothing and shows the page.
TEST_F(OrvikOnFolder, AnEncryptedPdfAsksOnlyWhenTheUserAsks) {
    if (!testsupport::requireTools({"qpdf"}))
        return;
    testsupport::writeFile(docs / "a.pdf", a4Pdf(false));
    testsupport::writeFile(dir / "plain.pdf", a4Pdf(false));
    const fs::path locked = docs / "b-verschluesselt.pdf";
    ASSERT_EQ(testsupport::runCommand("qpdf --encrypt geheim chef 256 -- '" + (dir / "plain.pdf").string() + "' '" +
                                      locked.string() + "'"),
              0);
    testsupport::writeFile(docs / "c.pdf", a4Pdf(true));
    // The desktop's opener notes what it was asked to open.
    const fs::path opened = dir / "opened.txt";
    fs::create_directories(dir / "bin");
    testsupport::writeFile(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    // No program of this machine's own for PDF files (a PDF viewer installed makes one), so
    // the opener is asked.
    testsupport::writeFile(dir / "bin" / "xdg-mime", "#!/bin/sh\nexit 0\n");
    fs::permissions(dir / "bin" / "xdg-mime", fs::perms::owner_all);
    env.insert("PATH", QString::fromStdString((dir / "bin").string()) + ":" + env.value("PATH"));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"windowsize", "--sync", window, "1000", "700"});
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    const auto shot = [&] { return grabScreen(shotFile).copy(windowGeometry(window)); };
    // Waits (about a minute at most) until the lower preview shows a page or none.
    const auto waitForPage = [&](bool wanted) {
        int blue = 0;
        for (int i = 0; i < 240; ++i) {
            blue = bluePageBelowTheMessage(shot());
            if ((blue >= 2000) == wanted && (wanted || blue == 0))
                break;
            QTest::qWait(250);
        }
        return blue;
    };
    const auto key = [&](const char *name) {
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "--window", window, name});
    };
    ASSERT_GE(waitForPage(true), 2000) << "the first file's page did not appear";

    key("Down");
    EXPECT_TRUE(passwordDialogs(3000).isEmpty()) << "asked while the arrow key only passed over the file";
    EXPECT_EQ(waitForPage(false), 0) << "the last file's page stays for the encrypted one";
    screenshot(window, "orvik_encrypted_passed_over.png");
    key("Down");
    EXPECT_GE(waitForPage(true), 2000) << "the arrow key did not go on to the next file";
    key("Up");
    EXPECT_TRUE(passwordDialogs(3000).isEmpty()) << "asked when the file was focused again";
    EXPECT_EQ(waitForPage(false), 0);

    key("Return");
    std::string openedFiles;
    for (int i = 0; i < 240 && openedFiles.empty(); ++i) {
        QTest::qWait(250);
        openedFiles = fs::exists(opened) ? testsupport::readFile(opened) : std::string();
    }
    EXPECT_EQ(openedFiles, locked.string() + "\n") << "Enter did not open the file";
    EXPECT_TRUE(passwordDialogs(0).isEmpty());

    // A click on the message beside its links asks; cancelled, the message stays.
    const QRect frame = windowGeometry(window);
    xdotool({"mousemove", "--sync", QString::number(frame.x() + frame.width() * 2 / 3),
             QString::number(frame.y() + frame.height() * 4 / 5)});
    xdotool({"click", "1"});
    const QStringList asked = passwordDialogs(30000);
    ASSERT_EQ(asked.size(), 1) << "a click on the message did not ask";
    answer(asked.first(), {"Escape"});
    for (int i = 0; i < 100 && !passwordDialogs(0).isEmpty(); ++i)
        QTest::qWait(100);
    EXPECT_TRUE(passwordDialogs(0).isEmpty()) << "the cancelled question stays";
    EXPECT_EQ(waitForPage(false), 0);

    // The link asks: a wrong password asks again, the right one shows the page.
    const QPoint link = firstLinkInPreview(shot());
    ASSERT_FALSE(link.isNull()) << "no link in the message";
    xdotool({"mousemove", "--sync", QString::number(frame.x() + link.x()), QString::number(frame.y() + link.y())});
    xdotool({"click", "1"});
    const QStringList first = passwordDialogs(30000);
    ASSERT_EQ(first.size(), 1) << "the link did not ask";
    answerPasswordDialog(first.first(), QStringLiteral("falsch"));
    QStringList second;
    for (int i = 0; i < 100; ++i) {
        second = passwordDialogs(100);
        if (!second.isEmpty() && second.first() != first.first())
            break;
    }
    ASSERT_EQ(second.size(), 1) << "a wrong password is asked for again";
    screenshot(second.first(), "orvik_password_wrong.png");
    answerPasswordDialog(second.first(), QStringLiteral("geheim"));
    EXPECT_GE(waitForPage(true), 2000) << "the page did not appear after the right password";
    screenshot(window, "orvik_password_page.png");

    // Away and back: no question, the page again.
    key("Up");
    EXPECT_GE(waitForPage(true), 2000);
    key("Down");
    EXPECT_TRUE(passwordDialogs(3000).isEmpty()) << "asked a second time";
    EXPECT_GE(waitForPage(true), 2000);
    EXPECT_TRUE(orvik->running());
}
// The render server killed while Orvik runs: the next page not in the cache starts it again and
// is shown, instead of "PDF Render antwortet nicht." until Orvik is restarted.
TEST_F(OrvikOnFolder, APageStillShowsAfterTheRenderServerWasKilled) {
    testsupport::writeFile(docs / "a.pdf", a4Pdf(false));
    testsupport::writeFile(docs / "b.txt", "ein Text dazwischen");
    testsupport::writeFile(docs / "c.pdf", a4Pdf(true));
    env.insert("ORVIK_RENDER_SERVER", QStringLiteral(ORVIK_PELMORA));  // Orvik starts its own server
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    const auto waitForBlue = [&](bool wanted) {
        int blue = 0;
        for (int i = 0; i < 240; ++i) {
            QTest::qWait(250);
            blue = bluePagePixels(grabScreen(shotFile).copy(windowGeometry(window)));
            if ((blue >= 2000) == wanted)
                break;
        }
        return blue;
    };
    ASSERT_GE(waitForBlue(true), 2000) << "the first page did not appear";
    std::vector<pid_t> servers = childrenNamed(orvik->pid(), "pelmora");
    ASSERT_EQ(servers.size(), 1u) << "Orvik did not start its render server";
    ::kill(servers.front(), SIGKILL);
    for (int i = 0; i < 100 && !childrenNamed(orvik->pid(), "pelmora").empty(); ++i)
        QTest::qWait(50);
    ASSERT_TRUE(childrenNamed(orvik->pid(), "pelmora").empty()) << "the killed server is still there";

    xdotool({"key", "--window", window, "Down"});
    ASSERT_LT(waitForBlue(false), 2000) << "the text file's preview did not come";
    xdotool({"key", "--window", window, "Down"});
    const int blue = waitForBlue(true);
    screenshot(window, "orvik_after_server_killed.png");
    servers = childrenNamed(orvik->pid(), "pelmora");
    EXPECT_GE(blue, 2000) << "no page after the server was killed";
    EXPECT_EQ(servers.size(), 1u) << "the server was not started again";
    EXPECT_TRUE(orvik->running());
    orvik.reset();
    for (const pid_t server : servers)
        ::kill(server, SIGTERM);
}

// The long message of a PDF encrypted in a way that cannot be read (no password question comes
// for it), in a narrow window: wrapped, it ends before the window's right edge (the encrypted
// file's message once ran on past it and was cut off).
TEST_F(OrvikOnFolder, ALongMessageWrapsInsideThePreview) {
    testpdf::PdfBuilder b("%PDF-1.4\n");
    b.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    b.object(4, "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Recipients [<00>] >>");
    b.finish(b.classicXref("/Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
                           "<00112233445566778899AABBCCDDEEFF>]"));
    testsupport::writeFile(docs / "verschlüsselt.pdf", b.bytes());
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    // Narrow: the preview gets less width than its button bar would like.
    xdotool({"windowsize", "--sync", window, "560", "500"});
    QTest::qWait(1500);
    const QImage shot = grabScreen(QString::fromStdString((dir / "screen.png").string())).copy(windowGeometry(window));
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_encrypted_message.png");
    // The message's grey text in the preview half, and in the last 12 pixels before the edge.
    int text = 0, atEdge = 0;
    for (int y = shot.height() / 5; y < shot.height() * 4 / 5; ++y)
        for (int x = shot.width() / 2; x < shot.width(); ++x)
            if (const QRgb p = shot.pixel(x, y); qAbs(qRed(p) - 128) < 30 && qAbs(qGreen(p) - 128) < 30 && qAbs(qBlue(p) - 128) < 30)
                ++(x >= shot.width() - 12 ? atEdge : text);
    EXPECT_GT(text, 300) << "no message shown";
    EXPECT_EQ(atEdge, 0) << "the message runs to the window's edge";
    EXPECT_TRUE(orvik->running());
}

// Files made and removed by another program show up in the list and go from it by themselves;
// Backspace leads back to the parent folder with the folder left focused.
TEST_F(OrvikOnFolder, TheListFollowsTheFolderAndBackspaceGoesUp) {
    fs::create_directories(docs / "sub");
    testsupport::writeFile(docs / "sub" / "b.txt", "b");
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QString inSub = QString::fromStdString((docs / "sub" / "b.txt").string());
    xdotool({"key", "--window", window, "Return"});  // into "sub/"
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedFile(window) == inSub; }, 30000));
    // "a.txt" made from outside sorts first: once it is listed, it is the focused row after Home.
    testsupport::writeFile(docs / "sub" / "a.txt", "a");
    QString focused;
    for (int i = 0; i < 40 && focused != QString::fromStdString((docs / "sub" / "a.txt").string()); ++i) {
        QTest::qWait(250);
        xdotool({"key", "--window", window, "Home"});
        focused = focusedFile(window);
    }
    EXPECT_EQ(focused, QString::fromStdString((docs / "sub" / "a.txt").string())) << "the new file did not show up";
    fs::remove(docs / "sub" / "a.txt");
    for (int i = 0; i < 40 && focused != QString::fromStdString((docs / "sub" / "b.txt").string()); ++i) {
        QTest::qWait(250);
        xdotool({"key", "--window", window, "Home"});
        focused = focusedFile(window);
    }
    EXPECT_EQ(focused, QString::fromStdString((docs / "sub" / "b.txt").string())) << "the removed file stayed";
    testsupport::writeFile(docs / "z.txt", "z");
    xdotool({"key", "--window", window, "BackSpace"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusedFile(window) != inSub; }, 30000)) << "Backspace did not go up";
    // Back in the folder, "sub/" is focused: Return enters it again.
    xdotool({"key", "--window", window, "Return"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusedFile(window) == inSub; }, 30000)) << "Backspace did not focus sub/";
    EXPECT_TRUE(orvik->running());
}

// Delete moves the file to the desktop's trash (a private one here), with its .trashinfo.
TEST_F(OrvikOnFolder, DeleteMovesTheFileToTheTrash) {
    testsupport::writeFile(docs / "weg.txt", "weg damit");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"key", "--window", window, "Delete"});
    const QString box = waitForWindow("^Orvik Test$");
    ASSERT_FALSE(box.isEmpty()) << "no question before deleting";
    screenshot(box, "orvik_trash_question.png");
    answer(box, {"Return"});
    for (int i = 0; i < 100 && fs::exists(docs / "weg.txt"); ++i)
        QTest::qWait(100);
    EXPECT_FALSE(fs::exists(docs / "weg.txt"));
    EXPECT_EQ(testsupport::readFile(data / "Trash" / "files" / "weg.txt"), "weg damit");
    const std::string info = testsupport::readFile(data / "Trash" / "info" / "weg.txt.trashinfo");
    EXPECT_NE(info.find("Path=" + (docs / "weg.txt").string()), std::string::npos) << info;
    EXPECT_TRUE(orvik->running());
}


// Ctrl+Z brings a deleted file back out of the trash and takes a rename back; F10 makes
// "Neuer Ordner", then "Neuer Ordner[1]". One start serves all three.
TEST_F(OrvikOnFolder, UndoRestoresADeleteAndARenameAndF10MakesFolders) {
    testsupport::writeFile(docs / "weg.txt", "weg damit");
    const fs::path data = dir / "data";
    fs::create_directories(data);
    env.insert("XDG_DATA_HOME", QString::fromStdString(data.string()));
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const auto waitUntil = [](const std::function<bool()> &done) {
        for (int i = 0; i < 300 && !done(); ++i)
            QTest::qWait(100);
        return done();
    };
    const auto press = [&](const char *key) {
        xdotool({"windowactivate", "--sync", window});
        xdotool({"key", "--window", window, key});
    };

    press("Delete");
    const QString box = waitForWindow("^Orvik Test$");
    ASSERT_FALSE(box.isEmpty()) << "no question before deleting";
    answer(box, {"Return"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(data / "Trash" / "files" / "weg.txt"); }));
    press("ctrl+z");
    EXPECT_TRUE(waitUntil([&] { return fs::exists(docs / "weg.txt"); })) << "the file did not come back";
    EXPECT_EQ(testsupport::readFile(docs / "weg.txt"), "weg damit");
    EXPECT_FALSE(fs::exists(data / "Trash" / "info" / "weg.txt.trashinfo"));
    EXPECT_EQ(focusedFile(window), QString::fromStdString((docs / "weg.txt").string()));

    press("F2");
    const QString form = waitForWindow("^Name$");
    ASSERT_FALSE(form.isEmpty()) << "the name form did not appear";
    xdotool({"windowfocus", "--sync", form});
    xdotool({"key", "ctrl+a"});
    xdotool({"type", "neu"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(docs / "neu.txt"); }));
    QTest::qWait(300);
    press("ctrl+z");
    EXPECT_TRUE(waitUntil([&] { return fs::exists(docs / "weg.txt") && !fs::exists(docs / "neu.txt"); }))
        << "the rename was not taken back";

    press("F10");
    EXPECT_TRUE(waitUntil([&] { return fs::is_directory(docs / "Neuer Ordner"); }));
    press("F10");
    EXPECT_TRUE(waitUntil([&] { return fs::is_directory(docs / "Neuer Ordner[1]"); }));
    screenshot(window, "orvik_new_folders.png");
    EXPECT_TRUE(orvik->running());
}

namespace {

// A window of the test that drags one file when pressed, as a file manager would.
class DragSource : public QWidget {
public:
    explicit DragSource(QString file) : file_(std::move(file)) {
        setWindowTitle(QStringLiteral("Ziehquelle"));
        setGeometry(1050, 100, 150, 150);
    }

protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file_)});
        auto *drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

private:
    QString file_;
};

}  // namespace

// A file dragged from another program onto the list with Shift held is moved there.
TEST_F(OrvikOnFolder, AShiftDragMovesAFile) {
    testsupport::writeFile(docs / "a.txt", "a");
    fs::create_directories(dir / "elsewhere");
    testsupport::writeFile(dir / "elsewhere" / "moved.txt", "moved");
    const QString window = startOnSecondRow(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    DragSource source(QString::fromStdString((dir / "elsewhere" / "moved.txt").string()));
    source.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
    const QRect frame = windowGeometry(window);
    const QString list = QString::number(frame.x() + 100) + ' ' + QString::number(frame.y() + 300);
    // The drag runs in this program's event loop, so xdotool goes on meanwhile.
    QProcess drag;
    drag.start(QStringLiteral("sh"), {"-c", "xdotool keydown shift mousemove --sync 1125 175 mousedown 1 sleep 0.5 "
                                            "mousemove 1100 200 sleep 0.3 mousemove " + list + " sleep 0.5 mousemove " + list +
                                            " sleep 0.5 mouseup 1 sleep 0.3 keyup shift"});
    for (int i = 0; i < 300 && !fs::exists(docs / "moved.txt"); ++i)
        QTest::qWait(100);
    drag.waitForFinished(10000);
    EXPECT_EQ(testsupport::readFile(docs / "moved.txt"), "moved");
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "moved.txt")) << "the drop copied";
    EXPECT_TRUE(orvik->running());
}

namespace {

// Three pages; the second carries the searched word and a blue box, the others text alone.
std::string threePagePdf() {
    return testsupport::pdfOfPages({"BT /F1 24 Tf 60 700 Td (Deckblatt) Tj ET",
                                    "0 0 1 rg 40 40 515 600 re f 0 g BT /F1 24 Tf 60 700 Td (Zaehlerstand in Kilowattstunden) Tj ET",
                                    "BT /F1 24 Tf 60 700 Td (Anhang) Tj ET"},
                                   "/MediaBox [0 0 595 842]");
}

}  // namespace

// Ctrl+F opens the search field; a word typed there is found on its page; Enter moves the list to
// the file in its sub-folder and the preview shows that page. Escape in the field closes it, not
// the window.
TEST_F(OrvikOnFolder, ASearchedWordOpensItsPage) {
    fs::create_directories(docs / "Archiv");
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "Archiv" / "zaehler.pdf", threePagePdf());
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"windowsize", "--sync", window, "1000", "700"});
    ASSERT_TRUE(indexedWith("kilowatt")) << "Orvik's indexer did not index the folder";
    xdotool({"key", "--window", window, "ctrl+f"});
    QTest::qWait(300);
    xdotool({"type", "--window", window, "Kilowatt"});
    QTest::qWait(1000);
    screenshot(window, "orvik_search_results.png");
    xdotool({"key", "--window", window, "Return"});
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    int blue = 0;
    for (int i = 0; i < 240 && blue < 2000; ++i) {
        QTest::qWait(250);
        const QImage shot = grabScreen(shotFile).copy(windowGeometry(window));
        blue = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = shot.width() / 2; x < shot.width(); x += 2)
                if (const QRgb p = shot.pixel(x, y); qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60)
                    ++blue;
    }
    screenshot(window, "orvik_search_hit_page.png");
    EXPECT_GE(blue, 2000) << "the hit's page (the second, with the blue box) is not shown";
    EXPECT_EQ(focusedFile(window), QString::fromStdString((fs::canonical(docs) / "Archiv" / "zaehler.pdf").string()));
    // Escape in the field closes the field; the window stays.
    xdotool({"key", "--window", window, "ctrl+f"});
    QTest::qWait(300);
    xdotool({"key", "--window", window, "Escape"});
    QTest::qWait(1000);
    EXPECT_TRUE(orvik->running()) << "Escape in the search field closed the window";
}

// Ctrl+F after a click in the list opens the search field in each of the list's views, and the word
// typed there and Return stay with the field while another program changes the folder (a viewer's
// lock file comes and goes): the hit opens, and the desktop's opener is never asked to open the
// list's file.
TEST_F(OrvikOnFolder, CtrlFAfterAClickInTheListSearchesInEveryView) {
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "b.txt", "noch ein Text");
    testsupport::writeFile(docs / "zaehler.txt", "Zaehlerstand in Kilowattstunden");
    const fs::path index = dir / "data" / "orvik" / "index.sqlite";
    ASSERT_EQ(testsupport::runCommand("'" + std::string(ORVIK_SEARCH) + "' index --db '" + index.string() + "' '" +
                                      docs.string() + "' 2>/dev/null"),
              0);
    const fs::path opened = dir / "opened.txt";
    fs::create_directories(dir / "bin");
    testsupport::writeFile(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.string() + "'\n");
    testsupport::writeFile(dir / "bin" / "xdg-mime", "#!/bin/sh\nexit 0\n");
    for (const char *tool : {"xdg-open", "xdg-mime"})
        fs::permissions(dir / "bin" / tool, fs::perms::owner_all);
    env.insert("PATH", QString::fromStdString((dir / "bin").string()) + ":" + env.value("PATH"));
    env.insert("ORVIK_INDEXER", "");
    const testsupport::ScopedEnv common("LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str());
    const fs::path lock = docs / ".~lock.b.txt#";
    const QString hit = QString::fromStdString((fs::canonical(docs) / "zaehler.txt").string());
    for (int view = 0; view < 3; ++view) {
        foundation::WriteUserModeInteger("Orvik.View", view, foundation::GetClientRootFolder());
        const QString window = start(docs);
        ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
        xdotool({"windowmove", "--sync", window, "0", "0"});
        xdotool({"windowsize", "--sync", window, "1000", "700"});
        for (int attempt = 0; attempt < 2; ++attempt) {
            // The first row (or icon), right under the closed search field.
            xdotool({"mousemove", "--sync", "60", "128"});
            xdotool({"click", "1"});
            QTest::qWait(300);
            xdotool({"key", "--window", window, "ctrl+f"});
            QTest::qWait(300);
            xdotool({"type", "--window", window, "Kilo"});
            if (attempt == 0)
                testsupport::writeFile(lock, "viewer");
            else
                fs::remove(lock);
            // Past the pause after which the list reads the changed folder.
            QTest::qWait(1500);
            xdotool({"type", "--window", window, "watt"});
            // Return opens the first hit once the query's results are there.
            xdotool({"key", "--window", window, "Return"});
            EXPECT_TRUE(QTest::qWaitFor([&] { return focusedFile(window) == hit; }, 30000)) << "view " << view << ", attempt " << attempt;
            // From the list back to the field, and the search closed.
            xdotool({"key", "--window", window, "Escape"});
            xdotool({"key", "--window", window, "Escape"});
            QTest::qWait(300);
        }
        EXPECT_FALSE(fs::exists(opened)) << "view " << view << " opened " << testsupport::readFile(opened);
        EXPECT_TRUE(orvik->running()) << "view " << view;
        orvik.reset();
    }
}

namespace {

// A page of a PDF: its size and its content stream.
struct TestPage {
    int width, height;
    std::string content;
};

// A PDF of the pages, with Helvetica as /F1.
std::string pdfOfPages(const std::vector<TestPage> &pages) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (const TestPage &page : pages) {
        const int n = static_cast<int>(objects.size()) + 1;
        kids += std::to_string(n) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width) + " " +
                          std::to_string(page.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(n + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content +
                          "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    return testsupport::pdfOfObjects(objects);
}

// Pixels of the shot (the window) right of the list, in the rows between top and bottom percent,
// that have the colour; leftOf/rightOf: only those left or right of the preview's middle.
int shotPixels(const QImage &shot, int top, int bottom, bool (*colour)(QRgb), int side = 0) {
    const int left = 256, right = shot.width() - 20, middle = (left + right) / 2;
    int count = 0;
    for (int y = shot.height() * top / 100; y < shot.height() * bottom / 100; ++y)
        for (int x = side > 0 ? middle : left; x < (side < 0 ? middle : right); ++x)
            if (colour(shot.pixel(x, y)))
                ++count;
    return count;
}

bool isBlue(QRgb p) { return qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60; }
bool isGreen(QRgb p) { return qGreen(p) > 100 && qRed(p) < 60 && qBlue(p) < 60; }
bool isRed(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

// The black pixels inside the box around the preview's yellow ones (at least 100 of them): the
// glyphs of a marked word.
int inkInsideYellow(const QImage &shot) {
    const auto isYellow = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 80; };
    QRect box;
    int yellow = 0;
    for (int y = shot.height() / 10; y < shot.height() * 95 / 100; ++y)
        for (int x = 256; x < shot.width() - 20; ++x)
            if (isYellow(shot.pixel(x, y))) {
                box |= QRect(x, y, 1, 1);
                ++yellow;
            }
    if (yellow < 100)
        return 0;
    int ink = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            ink += std::max({qRed(p), qGreen(p), qBlue(p)}) < 90;
        }
    return ink;
}

// Of the ink (grey below 200), the share that is dark (below 80): thin at 72 DPI, where glyph
// strokes are a pixel of grey, and high for strokes drawn at the resolution they are shown at.
double darkShareOfInk(const QImage &image, const QRect &area) {
    int ink = 0, dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            ink += grey < 200;
            dark += grey < 80;
        }
    return ink == 0 ? 0 : static_cast<double>(dark) / ink;
}

}  // namespace

// "Ganze Seite", kept in the settings, shows a landscape page whole where the fit by one side
// cuts it off (its green edges both show); Tab gives the page the focus, PageDown the next page.
TEST_F(OrvikOnFolder, TheWholePageAndPageDown) {
    fs::create_directories(dir / "common" / "LK-ClientRoot" / "default");
    testsupport::writeFile(dir / "common" / "LK-ClientRoot" / "default" / "UserMode.INI",
                           "[MODE]\nOrvik.GanzeSeite=1\n");
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "b.pdf",
                           pdfOfPages({{1400, 400, "0 0.6 0 rg 0 0 60 400 re f 1340 0 60 400 re f 0 0 1 rg 80 40 1240 320 re f"},
                                       {595, 842, "1 0 0 rg 40 40 515 762 re f"}}));
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    // Fitted by its height the wide page is wider than the preview; the window wholly on screen.
    xdotool({"windowmove", "--sync", window, "0", "0"});
    xdotool({"windowsize", "--sync", window, "1000", "700"});
    xdotool({"key", "--window", window, "Down"});
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    const auto waitFor = [&](const std::function<bool(const QImage &)> &found) { return waitForShot(window, found); };
    QImage shot = waitFor([](const QImage &s) {
        return shotPixels(s, 20, 95, isBlue) >= 2000 && shotPixels(s, 20, 95, isGreen, -1) >= 500 &&
               shotPixels(s, 20, 95, isGreen, 1) >= 500;
    });
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_whole_landscape.png");
    ASSERT_GE(shotPixels(shot, 20, 95, isBlue), 2000) << "the page did not appear";
    EXPECT_GE(shotPixels(shot, 20, 95, isGreen, -1), 500) << "the left edge of the page is cut off";
    EXPECT_GE(shotPixels(shot, 20, 95, isGreen, 1), 500) << "the right edge of the page is cut off";
    xdotool({"key", "--window", window, "Tab"});
    xdotool({"key", "--window", window, "Next"});
    shot = waitFor([](const QImage &s) { return shotPixels(s, 20, 95, isRed) >= 2000; });
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_page_down.png");
    EXPECT_GE(shotPixels(shot, 20, 95, isRed), 2000) << "PageDown did not turn to page 2";
    EXPECT_TRUE(orvik->running());
}

// A search for "Muhle" finds the page that shows "Mühle", and the page the hit opens marks the word:
// the find reads the query as the search does, with the index's folding.
TEST_F(OrvikOnFolder, ASearchForMuhleMarksMuehleOnItsPage) {
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "muehle.pdf", testsupport::pdfOfPages({"BT /F1 24 Tf 60 700 Td (Deckblatt) Tj ET",
                                                                         "BT /F1 24 Tf 60 700 Td (Die alte M\\374hle am Bach) Tj ET"},
                                                                        "/MediaBox [0 0 595 842]"));
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"windowsize", "--sync", window, "1000", "700"});
    ASSERT_TRUE(indexedWith("muhle")) << "Orvik's indexer did not index the folder";
    xdotool({"key", "--window", window, "ctrl+f"});
    QTest::qWait(300);
    xdotool({"type", "--window", window, "Muhle"});
    QTest::qWait(1000);
    xdotool({"key", "--window", window, "Return"});
    // A mark is yellow behind black glyphs; the waiting wheel's yellow segments hold no ink.
    const QImage shot = waitForShot(window, [](const QImage &s) { return inkInsideYellow(s) >= 30; });
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_search_hit_marked.png");
    EXPECT_GE(inkInsideYellow(shot), 30) << "the hit's page does not mark \"Mühle\"";
    EXPECT_TRUE(orvik->running());
}

// Zoomed to 400 %, the page is drawn from a render at that resolution: its glyph strokes are as
// dark as those of pdftoppm's render at 288 DPI, not the grey of a 72 DPI page blown up.
TEST_F(OrvikOnFolder, AZoomTo400PercentDrawsSharpGlyphs) {
    if (!testsupport::requireTools({"pdftoppm"}))
        return;
    const std::string text = "BT /F1 16 Tf 12 810 Td (Rechnung Nummer 4711) Tj 0 -20 Td (Betrag 119,00 EUR) Tj ET";
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "b.pdf", pdfOfPages({{595, 842, text}}));
    ASSERT_EQ(testsupport::runCommand("pdftoppm -r 288 -gray -f 1 -l 1 -singlefile '" + (docs / "b.pdf").string() +
                                      "' '" + (dir / "oracle").string() + "'"),
              0);
    const QImage oracle(QString::fromStdString((dir / "oracle.pgm").string()));
    ASSERT_FALSE(oracle.isNull());
    const double oracleShare = darkShareOfInk(oracle, oracle.rect());
    ASSERT_GT(oracleShare, 0.3);
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = startOnSecondRow(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    QImage shot;
    const auto preview = [&] { return QRect(300, shot.height() * 25 / 100, shot.width() - 320, shot.height() * 60 / 100); };
    // The zoom keys wait for the page's own lines (near its top): pressed while the page is still
    // on its way, they would zoom a page the arriving one replaces.
    for (int i = 0; i < 240; ++i) {
        QTest::qWait(250);
        shot = grabScreen(shotFile).copy(windowGeometry(window));
        if (shotPixels(shot, 15, 35, [](QRgb p) { return qGray(p) < 80; }) > 200)
            break;
    }
    const double fitted = darkShareOfInk(shot, preview());
    // The page has the focus; 1:1, then five steps: 125, 150, 200, 300, 400 %.
    xdotool({"key", "--window", window, "Tab"});
    xdotool({"key", "--window", window, "ctrl+0"});
    for (int i = 0; i < 5; ++i)
        xdotool({"key", "--window", window, "plus"});
    double share = 0;
    for (int i = 0; i < 240 && share < 0.8 * oracleShare; ++i) {
        QTest::qWait(250);
        shot = grabScreen(shotFile).copy(windowGeometry(window));
        share = darkShareOfInk(shot, preview());
    }
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_zoom_400.png");
    std::printf("dark share of ink: fitted %.2f, at 400 %% %.2f, pdftoppm at 288 DPI %.2f\n", fitted, share, oracleShare);
    EXPECT_GE(share, 0.8 * oracleShare) << "the glyphs at 400 % are not drawn from a sharp render";
    EXPECT_TRUE(orvik->running());
}

namespace {

// Where a colour's blob starts in the shot right of the list: its top-left pixel; (-1, -1) when
// none.
QPoint blobAt(const QImage &shot, bool (*colour)(QRgb)) {
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 256; x < shot.width(); ++x)
            if (colour(shot.pixel(x, y)) && x + 3 < shot.width() && colour(shot.pixel(x + 3, y)) &&
                y + 3 < shot.height() && colour(shot.pixel(x, y + 3)))
                return {x, y};
    return {-1, -1};
}

bool isOrange(QRgb p) { return qRed(p) > 200 && qGreen(p) > 110 && qGreen(p) < 190 && qBlue(p) < 60; }

}  // namespace

// The text layer on the X server: find marks the word "4711" over the page; a drag over "DE02
// 1234" and Ctrl+C copy those words; a drag beside the words pans; the link on page 1 leads to
// page 3.
TEST_F(OrvikOnFolder, FindSelectCopyPanAndALinkToPage3) {
    const std::string page1 = "0 0.6 0 rg 0 832 10 10 re f 0 0 1 rg 0 400 10 10 re f "
                              "0 g BT /F1 20 Tf 60 760 Td (Rechnung Nummer 4711) Tj 0 -40 Td (IBAN DE02 1234) Tj ET "
                              "0 0 1 rg BT /F1 20 Tf 60 645 Td (Zur Seite 3) Tj ET";
    const std::string page2 = "0 g BT /F1 20 Tf 60 760 Td (Seite zwei) Tj ET";
    const std::string page3 = "1 0 0 rg 40 40 515 762 re f";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    const std::string resources = " /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>";
    const auto stream = [](const std::string &s) { return "<< /Length " + std::to_string(s.size()) + " >>\nstream\n" + s + "\nendstream"; };
    objects.push_back("<< /Type /Page /Parent 2 0 R" + resources + " /Contents 5 0 R /Annots [10 0 R] >>");
    objects.push_back(stream(page1));
    objects.push_back("<< /Type /Page /Parent 2 0 R" + resources + " /Contents 7 0 R >>");
    objects.push_back(stream(page2));
    objects.push_back("<< /Type /Page /Parent 2 0 R" + resources + " /Contents 9 0 R >>");
    objects.push_back(stream(page3));
    objects.push_back("<< /Type /Annot /Subtype /Link /Rect [55 635 200 670] /Border [0 0 0] /Dest [8 0 R /Fit] >>");
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "b.pdf", testsupport::pdfOfObjects(objects));
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = startOnSecondRow(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    const auto waitFor = [&](const std::function<bool(const QImage &)> &found) { return waitForShot(window, found); };
    // The page at 1:1 (a portrait page in a wide pane), its top-left corner marked green.
    QImage shot = waitFor([](const QImage &s) { return blobAt(s, isGreen).x() >= 0; });
    const QPoint origin = blobAt(shot, isGreen);
    ASSERT_GE(origin.x(), 0) << "the page did not appear";
    const auto mouse = [&](const QStringList &args) { xdotool(args); };
    const auto at = [&](const QPoint &p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };

    // Find: the focus on the page, Ctrl+F, the number, Enter.
    mouse(QStringList{"mousemove"} + at(origin + QPoint(400, 350)));
    mouse({"click", "1"});
    xdotool({"key", "--window", window, "ctrl+f"});
    QTest::qWait(300);
    xdotool({"type", "--window", window, "4711"});
    xdotool({"key", "--window", window, "Return"});
    shot = waitFor([](const QImage &s) { return shotPixels(s, 10, 95, isOrange) >= 100; });
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_find.png");
    ASSERT_GE(shotPixels(shot, 10, 95, isOrange), 100) << "no mark on the hit";
    // The mark sits on the word: "4711" is the last word of the line 842 - 760 points from the top.
    // (The find bar moved the page down.)
    const QPoint mark = blobAt(shot, isOrange), found = blobAt(shot, isGreen);
    EXPECT_NEAR(mark.y() - found.y(), 842 - 760 - 18, 6);
    EXPECT_NEAR(mark.x() - found.x(), 60 + 178, 6);
    xdotool({"key", "--window", window, "Escape"});
    // Back where it was (the focus frame now covers the mark's top rows).
    const auto home = [&](const QImage &s) { return std::abs(blobAt(s, isGreen).y() - origin.y()) <= 3; };
    shot = waitFor(home);
    EXPECT_TRUE(home(shot)) << "Escape did not close the find bar";
    EXPECT_FALSE(xdotool({"search", "--onlyvisible", "--name", "Orvik Test Version"}).isEmpty()) << "Escape closed the window";

    // A drag over "DE02 1234" (the second line) and Ctrl+C.
    const int line2 = 842 - 720 - 6;
    QGuiApplication::clipboard()->clear();
    mouse(QStringList{"mousemove"} + at(origin + QPoint(125, line2)));
    mouse({"mousedown", "1"});
    mouse(QStringList{"mousemove"} + at(origin + QPoint(160, line2)));
    mouse(QStringList{"mousemove"} + at(origin + QPoint(200, line2)));
    mouse({"mouseup", "1"});
    screenshot(window, "orvik_selection.png");
    xdotool({"key", "--window", window, "ctrl+c"});
    QString copied;
    for (int i = 0; i < 200 && copied.isEmpty(); ++i) {
        QTest::qWait(50);
        copied = QGuiApplication::clipboard()->text();
    }
    EXPECT_EQ(copied, QStringLiteral("DE02 1234"));

    // A drag beside the words pans: the blue mark moves up with it.
    shot = grabScreen(shotFile).copy(windowGeometry(window));
    const QPoint blueBefore = blobAt(shot, isBlue);
    mouse(QStringList{"mousemove"} + at(origin + QPoint(400, 500)));
    mouse({"mousedown", "1"});
    mouse(QStringList{"mousemove"} + at(origin + QPoint(400, 470)));
    mouse(QStringList{"mousemove"} + at(origin + QPoint(400, 440)));
    mouse({"mouseup", "1"});
    shot = waitFor([&](const QImage &s) { return blobAt(s, isBlue).y() < blueBefore.y() - 40; });
    const QPoint blueAfter = blobAt(shot, isBlue);
    EXPECT_NEAR(blueBefore.y() - blueAfter.y(), 60, 6) << "the drag beside the words did not pan";

    // The link, 842 - 652 points from the top, moved up with the page.
    mouse(QStringList{"mousemove"} + at(blueAfter + QPoint(100, (842 - 652) - (842 - 410))));
    mouse({"click", "1"});
    shot = waitFor([](const QImage &s) { return shotPixels(s, 10, 95, isRed) >= 2000; });
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_link_page3.png");
    EXPECT_GE(shotPixels(shot, 10, 95, isRed), 2000) << "the link did not lead to page 3";
    EXPECT_TRUE(orvik->running());
}

// A mailto link asking to attach a file: the click on it hands the desktop's opener the address as
// its one argument, without the attach parameter.
TEST_F(OrvikOnFolder, AMailtoLinkReachesTheOpenerWithoutItsAttachment) {
    // The opener notes its arguments, one a line after their count; the last call wins whole.
    const fs::path opened = dir / "opened.txt";
    fs::create_directories(dir / "bin");
    testsupport::writeFile(dir / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + opened.string() +
                                                         ".part' && mv '" + opened.string() + ".part' '" +
                                                         opened.string() + "'\n");
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    env.insert("PATH", QString::fromStdString((dir / "bin").string()) + ":" + env.value("PATH"));
    // A blue box with the link over it.
    const std::string box = "0 0 1 rg 100 500 200 150 re f";
    testsupport::writeFile(
        docs / "b.pdf",
        testsupport::pdfOfObjects(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Annots [5 0 R] >>",
             "<< /Length " + std::to_string(box.size()) + " >>\nstream\n" + box + "\nendstream",
             "<< /Type /Annot /Subtype /Link /Rect [100 500 300 650] /Border [0 0 0] "
             "/A << /S /URI /URI (mailto:a@example.org?subject=Hi&attach=/etc/passwd) >> >>"}));
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = startOnSecondRow(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    // The box, above the status line (whose link text is blue too).
    const auto boxAt = [](const QImage &s) { return blobAt(s.copy(0, 0, s.width(), s.height() - 40), isBlue); };
    QImage shot;
    for (int i = 0; i < 240 && boxAt(shot).x() < 0; ++i) {
        QTest::qWait(250);
        shot = grabScreen(shotFile).copy(windowGeometry(window));
    }
    const QPoint box0 = boxAt(shot);
    ASSERT_GE(box0.x(), 0) << "the page did not appear";
    const QRect frame = windowGeometry(window);
    // A little inside the box's top-left corner, on the link at any scale the page is shown at.
    xdotool({"mousemove", "--sync", QString::number(frame.x() + box0.x() + 20), QString::number(frame.y() + box0.y() + 20)});
    // The link's rectangle comes after the page; a click before it only gives the page the focus,
    // so the click is repeated (seconds apart, never a double click) until the opener ran.
    for (int i = 0; i < 24 && !fs::exists(opened); ++i) {
        xdotool({"click", "1"});
        for (int j = 0; j < 20 && !fs::exists(opened); ++j)
            QTest::qWait(250);
    }
    ASSERT_TRUE(fs::exists(opened)) << "the click on the link did not start the opener";
    EXPECT_EQ(testsupport::readFile(opened), "1\nmailto:a@example.org?subject=Hi\n");
    EXPECT_TRUE(orvik->running());
}

// A PDF our writer made, carrying a Factur-X invoice it embedded: the attachments line and the
// invoice's line show under the page (dark text in the strip above the status line, where a blank
// page leaves none), and the invoice line, selected with a triple click, holds the invoice's
// number and total (read back from the X server's primary selection).
TEST_F(OrvikOnFolder, AFacturXInvoiceShowsItsLine) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<rsm:CrossIndustryInvoice "
        "xmlns:rsm=\"urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100\" "
        "xmlns:ram=\"urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100\">"
        "<rsm:ExchangedDocument><ram:ID>RE-4711</ram:ID></rsm:ExchangedDocument>"
        "<rsm:SupplyChainTradeTransaction><ram:ApplicableHeaderTradeAgreement><ram:SellerTradeParty>"
        "<ram:Name>Muster GmbH</ram:Name></ram:SellerTradeParty></ram:ApplicableHeaderTradeAgreement>"
        "<ram:ApplicableHeaderTradeSettlement><ram:InvoiceCurrencyCode>EUR</ram:InvoiceCurrencyCode>"
        "<ram:SpecifiedTradeSettlementHeaderMonetarySummation><ram:DuePayableAmount>119.00</ram:DuePayableAmount>"
        "</ram:SpecifiedTradeSettlementHeaderMonetarySummation></ram:ApplicableHeaderTradeSettlement>"
        "</rsm:SupplyChainTradeTransaction></rsm:CrossIndustryInvoice>\n";
    testsupport::writeFile(dir / "factur-x.xml", xml);
    {
        pdfwriter::TPDFWriterDocument writer;
        writer.SetFileName((docs / "b.pdf").string());
        writer.BeginDoc();
        // A green square near the page's top-left corner tells the page has appeared.
        auto *canvas = dynamic_cast<pdfwriter::TPDFMetafileCanvas *>(writer.GetCanvas());
        ASSERT_NE(canvas, nullptr);
        const double side = canvas->Width / 20.0;
        canvas->Metafile.SetBrush(0x009900);
        canvas->Metafile.SetNullPen();
        canvas->Metafile.BeginPath();
        canvas->Metafile.MoveTo({side, side});
        canvas->Metafile.LineTo({2 * side, side});
        canvas->Metafile.LineTo({2 * side, 2 * side});
        canvas->Metafile.LineTo({side, 2 * side});
        canvas->Metafile.CloseFigure();
        canvas->Metafile.EndPath();
        canvas->Metafile.FillPath();
        writer.EmbeddedFiles.push_back({"factur-x.xml", (dir / "factur-x.xml").string(), 0});
        writer.EndDoc();
        ASSERT_EQ(writer.UsedFileName(), (docs / "b.pdf").string());
    }
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    QDir().mkpath(QStringLiteral(ORVIK_SCREENSHOT_DIR));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = startOnSecondRow(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QString shotFile = QString::fromStdString((dir / "screen.png").string());
    // Dark text in a strip of rows above the status line, right of the list: the attachments line
    // alone fills the lower one; with the invoice's line under it, both.
    const auto text = [](const QImage &s, int from, int to) {
        int dark = 0;
        for (int y = s.height() - 22 - from; y < s.height() - 22 - to; ++y)
            for (int x = 256; x < s.width() - 30; ++x)
                dark += qGray(s.pixel(x, y)) < 80;
        return dark;
    };
    const auto lines = [&](const QImage &s) { return text(s, 50, 27) >= 100 && text(s, 25, 0) >= 100; };
    QImage shot;
    bool page = false;
    for (int i = 0; i < 240 && !(page && lines(shot)); ++i) {
        QTest::qWait(250);
        shot = grabScreen(shotFile).copy(windowGeometry(window));
        page = blobAt(shot, isGreen).x() >= 0;
    }
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_factur_x.png");
    ASSERT_TRUE(page) << "the page did not appear";
    ASSERT_TRUE(lines(shot)) << "no attachments line with the invoice's line under the page";
    // The lines of text in the lower strip (the invoice line among them, once the attachment is
    // read; the facts line may stand under it once the index has read the file): each one's
    // darkest row and first letter. The attachments line, whose buttons stand at its right end
    // and whose names open the attachment, is left alone.
    struct Line {
        int row = -1, ink = 0, left = 0;
    };
    const auto textLines = [](const QImage &strip) {
        std::vector<Line> found;
        int lastInked = -10;
        for (int y = strip.height() - 72; y < strip.height() - 22; ++y) {
            Line line{y, 0, strip.width()};
            bool buttons = false;
            for (int x = 256; x < strip.width() - 30; ++x)
                if (qGray(strip.pixel(x, y)) < 80) {
                    ++line.ink;
                    line.left = std::min(line.left, x);
                    buttons = buttons || x >= strip.width() - 160;
                }
            if (line.ink == 0 || buttons)
                continue;
            if (y > lastInked + 1)
                found.push_back(line);
            else if (line.ink > found.back().ink)
                found.back() = line;
            lastInked = y;
        }
        return found;
    };
    const QRect frame = windowGeometry(window);
    // A triple click selects the line, which X keeps as the primary selection; tried again should
    // a busy machine have split the clicks, or the invoice line not be there yet.
    QString selected;
    for (int round = 0; round < 20 && !selected.contains(QLatin1String("EUR")); ++round) {
        if (round > 0) {
            QTest::qWait(500);
            shot = grabScreen(shotFile).copy(windowGeometry(window));
        }
        for (const Line &line : textLines(shot)) {
            QGuiApplication::clipboard()->clear(QClipboard::Selection);
            xdotool({"mousemove", "--sync", QString::number(frame.x() + line.left + 15), QString::number(frame.y() + line.row)});
            xdotool({"click", "--repeat", "3", "--delay", "60", "1"});
            for (int i = 0; i < 40 && !selected.contains(QLatin1String("EUR")); ++i) {
                QTest::qWait(50);
                selected = QGuiApplication::clipboard()->text(QClipboard::Selection);
            }
            if (selected.contains(QLatin1String("EUR")))
                break;
        }
    }
    EXPECT_TRUE(selected.contains(QLatin1String("RE-4711"))) << selected.toStdString();
    EXPECT_TRUE(selected.contains(QLatin1String("119,00 EUR"))) << selected.toStdString();
    EXPECT_TRUE(orvik->running());
}

// Ctrl+H shows the names beginning with a dot, and hides them again.
TEST_F(OrvikOnFolder, CtrlHShowsADotFile) {
    testsupport::writeFile(docs / "b.txt", "b");
    testsupport::writeFile(docs / ".a.txt", "versteckt");
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"key", "--window", window, "Home"});
    EXPECT_EQ(focusedFile(window), QString::fromStdString((docs / "b.txt").string()));
    // The list read again: Home reaches the file that sorts first once it is listed.
    const auto firstIs = [&](const fs::path &file) {
        return QTest::qWaitFor([&] {
            xdotool({"key", "--window", window, "Home"});
            return focusedFile(window) == QString::fromStdString(file.string());
        }, 30000);
    };
    xdotool({"key", "--window", window, "ctrl+h"});
    EXPECT_TRUE(firstIs(docs / ".a.txt")) << "the dot file is not shown";
    xdotool({"key", "--window", window, "ctrl+h"});
    EXPECT_TRUE(firstIs(docs / "b.txt")) << "the dot file stayed";
    EXPECT_TRUE(orvik->running());
}

// With every row selected, a filter leaves one shown: Delete takes that one only. Each step waits
// for what the next needs, as the rows' files on the clipboard show it: the rows listed and all
// selected, then the filter applied with the focus back on the rows, then the delete over.
TEST_F(OrvikOnFolder, ADeleteAfterFilteringTouchesOnlyShownRows) {
    testsupport::writeFile(docs / "alt.txt", "bleibt");
    testsupport::writeFile(docs / "weg.txt", "weg damit");
    testsupport::writeFile(docs / "zuletzt.txt", "bleibt");
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    QStringList copied;
    const auto selectedAre = [&](const QStringList &names, const char *key) {
        return QTest::qWaitFor([&] {
            if (key)
                xdotool({"key", "--window", window, key});
            return (copied = copiedNames(window)) == names;
        }, 60000);
    };
    ASSERT_TRUE(selectedAre({"alt.txt", "weg.txt", "zuletzt.txt"}, "ctrl+a")) << copied.join(u' ').toStdString();
    xdotool({"key", "--window", window, "ctrl+i"});
    xdotool({"type", "--window", window, "weg"});
    xdotool({"key", "--window", window, "Return"});  // from the field on to the rows
    ASSERT_TRUE(selectedAre({"weg.txt"}, nullptr)) << "the filter did not leave one row: " << copied.join(u' ').toStdString();
    xdotool({"key", "--window", window, "Delete"});
    const QString box = waitForWindow("^Orvik Test$");
    if (box.isEmpty()) {
        grabScreen(QString::fromStdString((dir / "screen.png").string()))
            .save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_delete_without_question.png");
        // What tells the causes apart where the screen cannot be seen: the windows shown, the rows
        // still selected, and whether Ctrl+X (Delete wherever the focus is) asks.
        std::printf("windows shown: %s\n", shownWindowNames().join(QStringLiteral(" | ")).toStdString().c_str());
        std::printf("selected now: %s\n", copiedNames(window).join(u' ').toStdString().c_str());
        xdotool({"key", "--window", window, "ctrl+x"});
        const QString second = waitForWindow("^Orvik Test$");
        std::printf("Ctrl+X %s\n", second.isEmpty() ? "asks nothing either" : "asks: the Delete key missed the rows");
        if (!second.isEmpty())
            answer(second, {"Escape"});
    }
    ASSERT_FALSE(box.isEmpty()) << "no question before deleting (the screen: orvik_delete_without_question.png)";
    answer(box, {"Return"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fs::exists(docs / "weg.txt"); }, 60000));
    // The filter emptied: the rows are those left, which the delete's end has shown.
    xdotool({"key", "--window", window, "ctrl+i"});
    xdotool({"key", "--window", window, "BackSpace"});
    xdotool({"key", "--window", window, "Return"});
    EXPECT_TRUE(selectedAre({"alt.txt", "zuletzt.txt"}, "ctrl+a")) << copied.join(u' ').toStdString();
    EXPECT_TRUE(fs::exists(docs / "alt.txt")) << "a row the filter hid was deleted";
    EXPECT_TRUE(fs::exists(docs / "zuletzt.txt")) << "a row the filter hid was deleted";
    EXPECT_TRUE(orvik->running());
}

// "Details" sorted by size and by date (the view and sort as a former run left them): folders
// first, then the files in that order, which the commands follow.
TEST_F(OrvikOnFolder, DetailsSortedBySizeAndByDateGiveTheirOrders) {
    const std::pair<const char *, std::pair<std::size_t, int>> files[] = {
        {"mittel.txt", {500, 60}}, {"klein.txt", {5, 10}}, {"gross.txt", {50000, 30}}};
    for (const auto &[name, facts] : files) {
        testsupport::writeFile(docs / name, std::string(facts.first, 'x'));
        fs::last_write_time(docs / name, fs::file_time_type::clock::now() - std::chrono::minutes(facts.second));
    }
    fs::create_directories(docs / "Ordner");
    const testsupport::ScopedEnv common("LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str());
    const std::string settings = foundation::GetClientRootFolder();
    const auto order = [&](int sort) {
        foundation::WriteUserModeInteger("Orvik.View", 1, settings);
        foundation::WriteUserModeInteger("Orvik.Sort", sort, settings);
        const QString window = start(docs);
        QStringList names;
        if (window.isEmpty())
            return names;
        xdotool({"key", "--window", window, "Home", "Down"});
        for (int i = 0; i < 3; ++i) {
            names << QFileInfo(focusedFile(window)).fileName();
            xdotool({"key", "--window", window, "Down"});
        }
        orvik.reset();
        return names;
    };
    // Column * 2, and 1 for descending: size is column 1, the date column 2.
    EXPECT_EQ(order(2), (QStringList{"klein.txt", "mittel.txt", "gross.txt"})) << "by size";
    EXPECT_EQ(order(5), (QStringList{"klein.txt", "gross.txt", "mittel.txt"})) << "by date, newest first";
}

// "Symbole" shows a PDF's first page, made by the render server, and keeps it in the thumbnail
// cache that file managers share (owner-only, with the file's URI and time); the next start shows
// it from there without writing it again.
TEST_F(OrvikOnFolder, SymboleShowsThePageAndTheNextStartTakesItFromTheSharedCache) {
    testsupport::writeFile(docs / "a.pdf", a4Pdf(false));
    const fs::path cacheHome = dir / "xdg-cache";
    env.insert("XDG_CACHE_HOME", QString::fromStdString(cacheHome.string()));
    env.insert("ORVIK_INDEXER", "");
    const testsupport::ScopedEnv common("LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str());
    foundation::WriteUserModeInteger("Orvik.View", 2, foundation::GetClientRootFolder());
    auto server = std::make_unique<Child>(QStringLiteral(ORVIK_PELMORA), QStringList(), env);
    // The blue of the page's box, in the left third of the window where the icons are.
    const auto blueIcon = [](const QImage &shot) {
        int blue = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width() / 3; ++x) {
                const QColor c = shot.pixelColor(x, y);
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return blue;
    };
    const auto showsThumbnail = [&] {
        const QString window = start(docs);
        if (window.isEmpty())
            return 0;
        xdotool({"windowmove", "--sync", window, "0", "0"});
        xdotool({"windowsize", "--sync", window, "1000", "700"});
        const QImage shot = waitForShot(window, [&](const QImage &s) { return blueIcon(s) > 1000; });
        screenshot(window, "orvik_symbole.png");
        orvik.reset();
        return blueIcon(shot);
    };
    EXPECT_GT(showsThumbnail(), 1000) << "no page in the icon";

    const explorer::TThumbnailCache cache(cacheHome / "thumbnails");
    const QString pdf = QString::fromStdString((docs / "a.pdf").string());
    const fs::path entry = cache.EntryPath(pdf, explorer::TFolderListModel::kThumbnailSize);
    ASSERT_TRUE(fs::exists(entry)) << entry;
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(entry.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    const QImage stored(QString::fromStdString(entry.string()));
    EXPECT_EQ(stored.text(QStringLiteral("Thumb::URI")), explorer::TThumbnailCache::FileUri(pdf));
    struct stat file {};
    ASSERT_EQ(::stat((docs / "a.pdf").c_str(), &file), 0);
    EXPECT_EQ(stored.text(QStringLiteral("Thumb::MTime")).toLongLong(), static_cast<long long>(file.st_mtime));

    // The second start: the cached picture, not a new one.
    const auto written = fs::last_write_time(entry);
    server.reset();
    EXPECT_GT(showsThumbnail(), 1000) << "the cached page did not show";
    EXPECT_EQ(fs::last_write_time(entry), written) << "the cache entry was made again";
}

// Every hostile file, page-tree bombs included, leaves the window at the user's command while it is
// previewed: a key pressed while the preview opens it moves the list. The bound is far above the
// second a user waits for and far below what a file that held the window would take; each file's
// time is printed for the record.
TEST_F(OrvikOnFolder, EveryHostileFileLeavesTheWindowResponsive) {
    ASSERT_TRUE(testsupport::makeHostilePdfs(docs));
    std::set<QString> hostile;
    for (const auto &entry : fs::directory_iterator(docs))
        hostile.insert(QString::fromStdString(fs::canonical(entry.path()).string()));
    ASSERT_GT(hostile.size(), 40u);
    // The page count's own budget, not the generous one the other tests give: what bounds the
    // page-tree bombs here is that budget.
    {
        const testsupport::ScopedEnv common("LARKSPAN_COMMON_DOCUMENTS", (dir / "common").c_str());
        foundation::WriteUserModeInteger(explorer::kPageCountBudgetKey,
                                         static_cast<int>(std::chrono::milliseconds(explorer::kPageCountBudget).count()),
                                         foundation::GetClientRootFolder());
    }
    env.insert("ORVIK_INDEXER", "");
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"windowsize", "--sync", window, "1000", "700"});
    constexpr auto kBound = std::chrono::seconds(5);
    std::set<QString> previewed;
    QString current = focusedFile(window);
    long long slowest = 0;
    while (!current.isEmpty() && previewed.insert(current).second) {
        // The preview follows the row after a rest; the key comes while it opens the file.
        QTest::qWait(300);
        const auto pressed = std::chrono::steady_clock::now();
        xdotool({"key", "--window", window, "Down"});
        const QString next = focusedFile(window);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed);
        std::printf("%s: the key answered after %lld ms\n", qPrintable(QFileInfo(current).fileName()),
                    static_cast<long long>(ms.count()));
        slowest = std::max(slowest, static_cast<long long>(ms.count()));
        EXPECT_LT(ms, kBound) << "the window was held while " << current.toStdString() << " was previewed";
        ASSERT_TRUE(orvik->running()) << current.toStdString();
        if (next == current)
            break;  // the last row
        current = next;
    }
    std::printf("slowest answer to a key: %lld ms\n", slowest);
    EXPECT_EQ(previewed, hostile);
    EXPECT_TRUE(server.running());
}

namespace {

// The standard's example invoices beside the project (../shared/einvoice), also from a worktree
// further down; empty when absent.
fs::path einvoiceExamples() {
    for (fs::path folder = fs::path(ORVIK_SOURCE_DIR); folder.has_relative_path(); folder = folder.parent_path())
        if (fs::is_directory(folder.parent_path() / "shared" / "einvoice" / "en16931"))
            return folder.parent_path() / "shared" / "einvoice" / "en16931";
    return {};
}

// The check's light above an invoice: a row right of the list mostly in one of its pale grounds
// (green, yellow or red). Its last such row, or -1.
int lightBottom(const QImage &shot) {
    const auto ground = [](QRgb p) {
        for (const QRgb g : {qRgb(0xd7, 0xf0, 0xd2), qRgb(0xff, 0xf3, 0xb0), qRgb(0xf8, 0xd0, 0xd0)})
            if (std::abs(qRed(p) - qRed(g)) <= 6 && std::abs(qGreen(p) - qGreen(g)) <= 6 && std::abs(qBlue(p) - qBlue(g)) <= 6)
                return true;
        return false;
    };
    int bottom = -1;
    for (int y = 0; y < shot.height(); ++y) {
        int run = 0;
        for (int x = 300; x < shot.width() - 30; ++x)
            run += ground(shot.pixel(x, y));
        if (run > 300)
            bottom = y;
    }
    return bottom;
}

}  // namespace

// The standard's UBL and CII examples show as readable invoices under the check's light: a triple
// click on the invoice's heading selects "Rechnung" and its number. A PDF our writer made with a
// Factur-X invoice shows its page; F9 switches to its data and back.
TEST_F(OrvikOnFolder, EInvoicesReadableAndAFacturXBetweenPageAndData) {
    const fs::path examples = einvoiceExamples();
    if (examples.empty())
        GTEST_SKIP() << "the standard's examples (../shared/einvoice) are absent";
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    fs::copy_file(examples / "ubl/examples/ubl-tc434-example1.xml", docs / "b-ubl.xml");
    fs::copy_file(examples / "cii/examples/CII_example2.xml", docs / "c-cii.xml");
    fs::create_directories(dir / "embed");
    fs::copy_file(examples / "cii/examples/CII_example2.xml", dir / "embed" / "factur-x.xml");
    {
        pdfwriter::TPDFWriterDocument writer;
        writer.SetFileName((docs / "d.pdf").string());
        writer.BeginDoc();
        // A green square near the page's top-left corner tells the page has appeared.
        auto *canvas = dynamic_cast<pdfwriter::TPDFMetafileCanvas *>(writer.GetCanvas());
        ASSERT_NE(canvas, nullptr);
        const double side = canvas->Width / 20.0;
        canvas->Metafile.SetBrush(0x009900);
        canvas->Metafile.SetNullPen();
        canvas->Metafile.BeginPath();
        canvas->Metafile.MoveTo({side, side});
        canvas->Metafile.LineTo({2 * side, side});
        canvas->Metafile.LineTo({2 * side, 2 * side});
        canvas->Metafile.LineTo({side, 2 * side});
        canvas->Metafile.CloseFigure();
        canvas->Metafile.EndPath();
        canvas->Metafile.FillPath();
        writer.EmbeddedFiles.push_back({"factur-x.xml", (dir / "embed" / "factur-x.xml").string(), 0});
        writer.EndDoc();
        ASSERT_EQ(writer.UsedFileName(), (docs / "d.pdf").string());
    }
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = startOnSecondRow(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    const QRect frame = windowGeometry(window);
    // A click on the first row (a.txt) gives the list the focus back from the preview; Down from
    // there reaches the row'th file after it.
    const auto focusRow = [&](int row) {
        xdotool({"mousemove", "--sync", "60", "128"});
        xdotool({"click", "1"});
        QTest::qWait(300);
        for (int i = 0; i < row; ++i)
            xdotool({"key", "--window", window, "Down"});
    };
    const struct {
        const char *file;
        const char *heading;
    } invoices[] = {{"b-ubl.xml", "Rechnung 12115118"}, {"c-cii.xml", "Rechnung TOSL108"}};
    for (int row = 1; const auto &invoice : invoices) {
        focusRow(row++);
        // Looked for again until the heading's selection holds the number: the invoice before may
        // still stand for a moment, and the light's height follows the rules it lists.
        QString selected;
        for (int attempt = 0; attempt < 20 && !selected.contains(QLatin1String(invoice.heading)); ++attempt) {
            const QImage shot = waitForShot(window, [](const QImage &s) { return lightBottom(s) >= 0; });
            shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_einvoice_" + invoice.file + ".png");
            const int light = lightBottom(shot);
            ASSERT_GE(light, 0) << invoice.file << ": no check's light";
            // The heading: the first row of dark text below the light.
            int heading = -1, left = shot.width();
            for (int y = light + 1; y < shot.height() - 30 && heading < 0; ++y)
                for (int x = 300; x < shot.width() - 30; ++x)
                    if (qGray(shot.pixel(x, y)) < 80) {
                        heading = y + 4;
                        left = std::min(left, x);
                    }
            ASSERT_GE(heading, 0) << invoice.file << ": no text under the light";
            QGuiApplication::clipboard()->clear(QClipboard::Selection);
            xdotool({"mousemove", "--sync", QString::number(frame.x() + left + 10), QString::number(frame.y() + heading)});
            xdotool({"click", "--repeat", "3", "--delay", "60", "1"});
            for (int i = 0; i < 40 && !selected.contains(QLatin1String(invoice.heading)); ++i) {
                QTest::qWait(50);
                selected = QGuiApplication::clipboard()->text(QClipboard::Selection);
            }
        }
        EXPECT_TRUE(selected.contains(QLatin1String(invoice.heading))) << invoice.file << ": " << selected.toStdString();
    }
    focusRow(3);
    // The Factur-X PDF: its page, then its data (F9), then its page again. The page's square is a
    // purer green than the light's dot.
    const auto page = [](const QImage &s) {
        return blobAt(s, [](QRgb p) { return qGreen(p) > 120 && qRed(p) < 25 && qBlue(p) < 25; }).x() >= 0;
    };
    QImage shot = waitForShot(window, page);
    ASSERT_TRUE(page(shot)) << "the Factur-X's page did not appear";
    const auto data = [&](const QImage &s) { return !page(s) && lightBottom(s) >= 0; };
    for (int attempt = 0; attempt < 3 && !data(shot); ++attempt) {
        // The switch is offered once the invoice is read from the attachment.
        xdotool({"key", "--window", window, "F9"});
        shot = waitForShot(window, data);
    }
    shot.save(QStringLiteral(ORVIK_SCREENSHOT_DIR) + "/orvik_factur_x_data.png");
    ASSERT_TRUE(data(shot)) << "F9 did not show the invoice's data";
    xdotool({"key", "--window", window, "F9"});
    shot = waitForShot(window, page);
    EXPECT_TRUE(page(shot)) << "F9 did not bring the page back";
    EXPECT_EQ(lightBottom(shot), -1);
    EXPECT_TRUE(orvik->running());
}
