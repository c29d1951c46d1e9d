// The explorer's main window over a folder of 10 000 files (offscreen): the first show of the
// whole window in a fresh process (the hyphenation dictionary its cells use loading on its own
// thread, or with --wait-for-dictionary waited for as the first cells ask for it), how long that
// load takes, then the time from the start of a listing until the list's first screen is painted.
#include "explorer/doc_explorer.h"
#include "explorer/hyphen_wrapper.h"
#include "foundation/folders.h"
#include "foundation/queue_thread.h"
#include "foundation/user_mode.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>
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
    // Long names, first in the list: their cells are hyphenated.
    for (int i = 0; i < 20; ++i)
        std::ofstream(docs / (std::to_string(i + 10) + " Rechnungseingangsbestaetigungsschreiben.pdf")) << "x";
    const bool waitForDictionary = argc > 1 && std::string_view(argv[1]) == "--wait-for-dictionary";

    QApplication app(argc, argv);
    foundation::SetUserModeFolder(foundation::GetClientRootFolder());
    foundation::JobQueue jobs;
    QStringList args{"orvik"};
    for (int i = 1; i <= 11; ++i)
        args << (i == 10 ? QStringLiteral("0") : i == 11 ? QString::fromStdString(docs.string()) : QStringLiteral("p"));
    explorer::TDocExplorerSeams seams;
    seams.Transport = [](const foundation::TStreamStorage &, int, int) { return std::optional<foundation::TStreamStorage>(); };
    seams.PreviewCacheFolder = base / "cache";

    seams.HyphenateInBackground = !waitForDictionary;

    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<explorer::TDocExplorer>(args, seams);
    window->resize(1000, 800);
    window->show();
    window->repaint();
    const double firstShowMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    while (explorer::Hyphenation().Loading())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();  // the window measures its rows again, hyphenated
    const double dictionaryMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const QString firstCell = window->DataLink().CellText(20);

    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
        timer.restart();
        window->ListFolder(QString());
        window->Tree()->viewport()->repaint();
        runs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("explorer_list_bench: %d files (20 with long names) and 20 folders in one folder (offscreen, 1000 x 800 "
                "window)%s\n", kFiles + 20, waitForDictionary ? ", first cells waiting for the dictionary" : "");
    std::printf("  first show of the window       %8.1f ms\n", firstShowMs);
    std::printf("  dictionary there (and rows measured again) after %8.1f ms; a long name's cell: %s\n", dictionaryMs,
                qPrintable(firstCell.mid(firstCell.indexOf(QLatin1String("<br>")) + 4)));
    std::printf("  list and paint the first screen: median %8.1f ms, max %8.1f ms (%zu runs)\n",
                runs[runs.size() / 2], runs.back(), runs.size());
    const int rows = window->DataSet().RecordCount();
    window.reset();
    fs::remove_all(base);
    return rows == kFiles + 40 ? 0 : 1;
}
