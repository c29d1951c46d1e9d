// Orvik as its host starts it, on a real X server, with the real render server, over the demo
// document folders: a PDF is selected with the keyboard and its page image appears in the preview.
// The screenshot stays in the build folder.

#include "support/test_support.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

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

// Pixels of the invoice page's blue box in the preview half of the window (right of the file list,
// below the header and bars, above the status line). Neither the blank page, the spinner nor a
// link has that blue.
int pagePixelsInPreview(const QImage &screen, const QRect &window) {
    const QRect area(window.x() + 300, window.y() + window.height() * 35 / 100, window.width() - 320,
                     window.height() * 50 / 100);
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (screen.valid(x, y)) {
                const QRgb p = screen.pixel(x, y);
                if (qRed(p) >= 20 && qRed(p) <= 90 && qGreen(p) >= 70 && qGreen(p) <= 140 && qBlue(p) >= 170)
                    ++dark;
            }
    return dark;
}

}  // namespace

TEST(OrvikOnX, APdfSelectedShowsItsPageImage) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs under xvfb-run)";
    if (!testsupport::haveTool("xdotool"))
        GTEST_SKIP() << "needs xdotool";
    testsupport::TempDir dir;
    const fs::path demo = dir / "demo";
    ASSERT_EQ(testsupport::runCommand(std::string(ORVIK_SOURCE_DIR) + "/scripts/make-demo-folder.sh '" + demo.string() +
                                      "' >/dev/null"),
              0);
    fs::create_directories(dir / "runtime");
    fs::create_directories(dir / "tmp");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
    env.insert("TMPDIR", QString::fromStdString((dir / "tmp").string()));
    env.insert("LARKSPAN_COMMON_DOCUMENTS", QString::fromStdString((dir / "common").string()));
    env.insert("ORVIK_RENDER_SERVER", "");  // the test starts the server and ends it
    env.insert("QT_QPA_PLATFORM", "xcb");
    // The programs' own leak reports are not this test's business.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");

    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString root = QString::fromStdString(demo.string()) + "/Rechnungen|Rechnungen@Briefe|Briefe@Bilder|Bilder";
    QStringList args{"host-1", "host-2", "host-3", "host-4", "host-5", "Orvik<br>Demo", "host-7", "host-8", "host-9", "0",
                     root};
    Child orvik(QStringLiteral(ORVIK_ORVIK), args, env);

    const QString window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Orvik Demo Version"}).split(u'\n').first();
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    // The first row is the sub-folder "Archiv 2025"; the next one is an invoice PDF.
    xdotool({"windowfocus", "--sync", window});
    QTest::qWait(500);
    xdotool({"key", "--window", window, "Down"});

    QImage shot;
    QRect frame;
    int dark = 0;
    // Generous: the page is rendered by a sanitizer build of the server.
    for (int i = 0; i < 240 && dark < 2000; ++i) {
        QTest::qWait(250);
        frame = windowGeometry(window);
        shot = grabScreen(QString::fromStdString((dir / "screen.png").string()));
        dark = pagePixelsInPreview(shot, frame);
    }
    const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    shot.copy(frame).save(folder + "/orvik_main_window.png");
    EXPECT_TRUE(server.running());
    EXPECT_GE(dark, 2000) << "no page image in the preview; screenshot in " << folder.toStdString();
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
        fs::create_directories(dir / "runtime");
        fs::create_directories(dir / "tmp");
        fs::create_directories(docs);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
        env.insert("TMPDIR", QString::fromStdString((dir / "tmp").string()));
        env.insert("LARKSPAN_COMMON_DOCUMENTS", QString::fromStdString((dir / "common").string()));
        env.insert("ORVIK_RENDER_SERVER", "");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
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
    // The focused row's file as Ctrl+C puts it on the clipboard.
    QString focusedFile(const QString &window) {
        QGuiApplication::clipboard()->clear();
        xdotool({"key", "--window", window, "ctrl+c"});
        QString file;
        for (int i = 0; i < 200 && file.isEmpty(); ++i) {
            QTest::qWait(50);
            if (const QMimeData *data = QGuiApplication::clipboard()->mimeData(); data && !data->urls().isEmpty())
                file = data->urls().first().toLocalFile();
        }
        return file;
    }
    void screenshot(const QString &window, const QString &name) {
        const QString folder = QStringLiteral(ORVIK_SCREENSHOT_DIR);
        QDir().mkpath(folder);
        grabScreen(QString::fromStdString((dir / "screen.png").string())).copy(windowGeometry(window)).save(folder + "/" + name);
    }

    testsupport::TempDir dir;
    fs::path docs = dir / "docs";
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
    QTest::qWait(300);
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
    QTest::qWait(500);
    ASSERT_TRUE(orvik->running()) << "the program ended after the rename";
    EXPECT_EQ(focusedFile(window), QString::fromStdString((docs / "zz.pdf").string())) << "the row has the new name";
    screenshot(window, "orvik_renamed.png");
    EXPECT_TRUE(orvik->running());
}

// An A4 landscape page at 1000 x 700 once flickered without end: a scroll bar shown by one fit
// resized the view for the next. Once fitted, the window's picture stays as it is.
TEST_F(OrvikOnFolder, AFittedPageStaysStill) {
    testsupport::writeFile(docs / "a.txt", "erst ein Text");
    testsupport::writeFile(docs / "quer.pdf", a4Pdf(true));
    Child server(QStringLiteral(ORVIK_PELMORA), {}, env);
    const QString window = start(docs);
    ASSERT_FALSE(window.isEmpty()) << "the main window did not appear";
    xdotool({"windowsize", "--sync", window, "1000", "700"});
    xdotool({"key", "--window", window, "Down"});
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
