// The icon view's screen from the shared thumbnail cache, as on the second start: N files whose
// 256-pixel thumbnails are in the cache, a fresh thumbnail source (nothing in memory, no render
// server), the screen's M files made visible and asked for as the view asks, and the time until
// the last of them is there. Also the time the GUI thread spends in those calls.
// Usage: thumbnail_cache_bench [FILES [SCREEN [RUNS]]]   (defaults 200, 40, 10)
// With --made FOLDER [SCREEN]: the first 200 PDFs below FOLDER with an empty cache, made by the
// running render server (start Pelmora first): the time until the screen's thumbnails are there,
// then until all are.
#include "command_line.h"
#include "explorer/thumbnails/thumbnail_cache.h"
#include "explorer/thumbnails/thumbnail_maker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A page-like picture: white with lines of dark "words", as a thumbnail of a letter looks.
QImage pageLike(QRandomGenerator &random) {
    QImage image(181, 256, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 20; y < 236; y += 6)
        for (int x = 16; x < 160;) {
            const int w = 4 + static_cast<int>(random.bounded(18));
            painter.fillRect(x, y, std::min(w, 165 - x), 3, QColor(40, 40, 40));
            x += w + 3;
        }
    return image;
}

}  // namespace

// The first time: every thumbnail made by the render server.
int made(const fs::path &folder, int screen) {
    std::vector<fs::path> pdfs;
    for (const auto &entry : fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf")
            pdfs.push_back(entry.path());
    std::sort(pdfs.begin(), pdfs.end());
    pdfs.resize(std::min<std::size_t>(pdfs.size(), 200));
    QStringList paths;
    for (const fs::path &pdf : pdfs)
        paths << QString::fromStdString(pdf.string());
    const fs::path base = fs::temp_directory_path() / ("orvik-thumb-made-" + std::to_string(::getpid()));
    explorer::TThumbnailMaker::Options options;
    options.cache = explorer::TThumbnailCache(base / "thumbnails", "orvik-bench");
    explorer::TThumbnailMaker source(std::move(options));
    QSet<QString> visible(paths.begin(), paths.begin() + std::min<qsizetype>(screen, paths.size()));
    qsizetype ready = 0, onScreen = 0;
    double screenMs = 0;
    QElapsedTimer timer;
    QObject::connect(&source, &explorer::TThumbnailSource::thumbnailReady, [&](const QString &path) {
        ++ready;
        if (visible.contains(path) && ++onScreen == visible.size())
            screenMs = timer.nsecsElapsed() / 1e6;
    });
    timer.start();
    for (const QString &path : paths)
        source.Thumbnail(path, 256);
    source.SetVisible(QStringList(visible.begin(), visible.end()), 256);
    while (ready < paths.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    int failed = 0;
    for (const QString &path : paths)
        failed += source.Failed(path, 256) ? 1 : 0;
    std::printf("%lld PDFs, empty cache, made by the running render server at 256 px\n",
                static_cast<long long>(paths.size()));
    std::printf("  the screen's %lld: %.0f ms; all: %.0f ms; failed: %d\n", static_cast<long long>(visible.size()),
                screenMs, timer.nsecsElapsed() / 1e6, failed);
    std::error_code ec;
    fs::remove_all(base, ec);
    return 0;
}

constexpr const char *kUsage =
    "usage: thumbnail_cache_bench [FILES [SCREEN [RUNS]]]   (defaults 200, 40, 10)\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--made", true}}, 3);
    if (argc > 2 && std::string_view(argv[1]) == "--made") {
        QCoreApplication app(argc, argv);
        return made(argv[2], argc > 3 ? std::atoi(argv[3]) : 40);
    }
    const int files = argc > 1 ? std::atoi(argv[1]) : 200;
    const int screen = std::min(files, argc > 2 ? std::atoi(argv[2]) : 40);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    QCoreApplication app(argc, argv);
    const fs::path base = fs::temp_directory_path() / ("orvik-thumb-bench-" + std::to_string(::getpid()));
    fs::create_directories(base / "docs");
    const explorer::TThumbnailCache cache(base / "thumbnails", "orvik-bench");
    QRandomGenerator random(62);
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        const fs::path file = base / "docs" / ("Rechnung " + std::to_string(1000 + i) + ".pdf");
        std::ofstream(file) << "%PDF-1.4";
        paths << QString::fromStdString(file.string());
        cache.Store(paths.back(), 256, pageLike(random));
    }
    const QStringList visible = paths.mid(0, screen);
    std::vector<double> wall, gui;
    std::atomic<int> asked = 0;
    for (int run = 0; run < runs; ++run) {
        explorer::TThumbnailMaker::Options options{cache,
                                                   [&asked](const foundation::TStreamStorage &, int, int, std::stop_token) {
                                                       ++asked;
                                                       return std::optional<foundation::TStreamStorage>();
                                                   },
                                                   {}};
        explorer::TThumbnailMaker source(std::move(options));
        int ready = 0;
        QObject::connect(&source, &explorer::TThumbnailSource::thumbnailReady, [&ready] { ++ready; });
        QElapsedTimer timer, inGui;
        timer.start();
        inGui.start();
        source.SetVisible(visible, 256);
        for (const QString &path : visible)
            source.Thumbnail(path, 256);
        double guiMs = inGui.nsecsElapsed() / 1e6;
        while (ready < screen)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wall.push_back(timer.nsecsElapsed() / 1e6);
        inGui.start();
        for (const QString &path : visible)
            source.Thumbnail(path, 256);
        guiMs += inGui.nsecsElapsed() / 1e6;
        gui.push_back(guiMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(gui.begin(), gui.end());
    std::printf("%d files in the cache, a screen of %d thumbnails at 256 px, %d runs\n", files, screen, runs);
    std::printf("  from the cache to the last on screen: median %.1f ms, worst %.1f ms\n", wall[wall.size() / 2],
                wall.back());
    std::printf("  GUI thread in the source's calls:     median %.2f ms\n", gui[gui.size() / 2]);
    std::printf("  requests to the render server: %d\n", asked.load());
    std::error_code ec;
    fs::remove_all(base, ec);
    return asked == 0 ? 0 : 1;
}
