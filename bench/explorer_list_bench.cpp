// The explorer's main window over a folder of 10 000 files (offscreen): the time from the start of
// a listing until the list's first screen is painted, the first show of the whole window, and
// before them the one load per process of the hyphenation dictionary the list's cells use.
#include "explorer/doc_explorer.h"
#include "explorer/hyphen_wrapper.h"
#include "foundation/folders.h"
#include "foundation/queue_thread.h"
#include "foundation/user_mode.h"
#include "ui/tree/virtual_string_tree.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const fs::path base = fs::temp_directory_path() / ("orvik-list-bench-" + std::to_string(::getpid()));
    const fs::path docs = base / "docs";
    fs::create_directories(docs);
    fs::create_directories(base / "tmp");
    qputenv("TMPDIR", QByteArray::fromStdString((base / "tmp").string()));
    qputenv("LARKSPAN_COMMON_DOCUMENTS", QByteArray::fromStdString((base / "common").string()));
    constexpr int kFiles = 10000;
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(docs / ("Rechnung " + std::to_string(100000 + i * 7919 % 100000) + " Kunde.pdf")) << "x";
    for (int i = 0; i < 20; ++i)
        fs::create_directories(docs / ("Ordner " + std::to_string(i)));

    QApplication app(argc, argv);
    foundation::SetUserModeFolder(foundation::GetClientRootFolder());
    foundation::JobQueue jobs;
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 10 ? QStringLiteral("0") : i == 11 ? QString::fromStdString(docs.string()) : QStringLiteral("p"));
    explorer::TDocExplorerSeams seams;
    seams.Transport = [](const foundation::TStreamStorage &, int, int) { return std::optional<foundation::TStreamStorage>(); };
    seams.PreviewCacheFolder = base / "cache";

    QElapsedTimer timer;
    timer.start();
    explorer::HyphenateLines(QStringLiteral("Rechnungseingang"), 8);
    const double dictionaryMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    auto window = std::make_unique<explorer::TDocExplorer>(args, seams);
    window->resize(1000, 800);
    window->show();
    window->repaint();
    const double firstShowMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        timer.restart();
        window->ListFolder(QString());
        window->Tree()->viewport()->repaint();
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("explorer_list_bench: %d files and 20 folders in one folder (offscreen, 1000 x 800 window)\n", kFiles);
    std::printf("  hyphenation dictionary load    %8.1f ms (once per process)\n", dictionaryMs);
    std::printf("  first show of the window       %8.1f ms\n", firstShowMs);
    std::printf("  list and paint the first screen: median %8.1f ms, max %8.1f ms (%zu runs)\n",
                runs[runs.size() / 2], runs.back(), runs.size());
    const int rows = window->DataSet().RecordCount();
    window.reset();
    fs::remove_all(base);
    return rows == kFiles + 20 ? 0 : 1;
}
