// Orvik as its host starts it, on a real X server, with the real render server, over the demo
// document folders: a PDF is selected with the keyboard and its page image appears in the preview.
// The screenshot stays in the build folder.

#include "support/test_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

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
