// The explorer's main window over a folder of 10 000 files (offscreen): the first show of the
// whole window in a fresh process (the hyphenation dictionary its cells use loading on its own
// thread, or with --wait-for-dictionary waited for as the first cells ask for it), how long that
// load takes, then the time from the start of a listing until the list's first screen is painted.
// Then a folder of 3 001 files: switching to "Details", sorting it by date and one keystroke in the
// filter field, each until the table's screen is painted.
#include "command_line.h"
#include "explorer/app/doc_explorer.h"
#include "explorer/app/folder_list.h"
#include "explorer/base/hyphen_wrapper.h"
#include "explorer/list/list_views.h"
#include "foundation/folders.h"
#include "foundation/queue_thread.h"
#include "foundation/user_mode.h"
#include "ui/tree/virtual_string_tree.h"
#include "ui/tree/vts_data_link.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

constexpr const char *kUsage =
    "usage: explorer_list_bench [--wait-for-dictionary]\n";

int main(int argc, char **argv) {
    bench::CheckCommandLine(argc, argv, kUsage, {{"--wait-for-dictionary"}}, 0);
    // Offscreen unless the caller has already chosen a Qt platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process id in the folder name keeps parallel runs apart; the whole tree is removed
    // before exit.
    const fs::path base = fs::temp_directory_path() / ("orvik-list-bench-" + std::to_string(::getpid()));
    const fs::path docs = base / "docs";
    fs::create_directories(docs);
    fs::create_directories(base / "tmp");
    // Both variables point into base, so everything under them goes with the final remove_all.
    qputenv("TMPDIR", QByteArray::fromStdString((base / "tmp").string()));
    qputenv("LARKSPAN_COMMON_DOCUMENTS", QByteArray::fromStdString((base / "common").string()));
    constexpr int kFiles = 10000;
    // 7919 and 100000 share no factor, so i * 7919 % 100000 differs for each i below 10 000 and no
    // two files get the same name; for example, i = 1 gives "Rechnung 107919 Kunde.pdf".
    for (int i = 0; i < kFiles; ++i)
        std::ofstream(docs / ("Rechnung " + std::to_string(100000 + i * 7919 % 100000) + " Kunde.pdf")) << "x";
    for (int i = 0; i < 20; ++i)
        fs::create_directories(docs / ("Ordner " + std::to_string(i)));
    // Long names, first in the list: their cells are hyphenated.
    for (int i = 0; i < 20; ++i)
        std::ofstream(docs / (std::to_string(i + 10) + " Rechnungseingangsbestaetigungsschreiben.pdf")) << "x";
    // The aims' folder: 3 001 files modified at different times.
    constexpr int kAimFiles = 3001;
    const fs::path aims = docs / "Dreitausend";
    fs::create_directories(aims);
    for (int i = 0; i < kAimFiles; ++i) {
        // 4099 is not a multiple of the prime 3001, so the names cover 0 to 3000 once each. Sizes
        // cycle through 0 to 96 bytes, and times go back up to 4 999 minutes.
        const fs::path file = aims / ("Beleg " + std::to_string(i * 4099 % kAimFiles) + ".pdf");
        std::ofstream(file) << std::string(static_cast<std::size_t>(i % 97), 'x');
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(i * 37 % 5000));
    }
    // Only argv[1] is checked: CheckCommandLine has already refused any other word, and the test
    // runs before QApplication can take arguments.
    const bool waitForDictionary = argc > 1 && std::string_view(argv[1]) == "--wait-for-dictionary";

    QApplication app(argc, argv);
    foundation::SetUserModeFolder(foundation::GetClientRootFolder());
    foundation::JobQueue jobs;
    QStringList args{"orvik"};
    // args holds "orvik", nine "p", then "0" at position 10 and the docs folder at position 11.
    for (int i = 1; i <= 11; ++i)
        args << (i == 10 ? QStringLiteral("0") : i == 11 ? QString::fromStdString(docs.string()) : QStringLiteral("p"));
    explorer::TDocExplorerSeams seams;
    // Every transport request gets an empty answer.
    seams.Transport = [](const foundation::TStreamStorage &, int, int, std::stop_token) { return std::optional<foundation::TStreamStorage>(); };
    seams.PreviewCacheFolder = base / "cache";

    seams.HyphenateInBackground = !waitForDictionary;

    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<explorer::TDocExplorer>(args, seams);
    window->resize(1000, 800);
    window->show();
    window->repaint();
    // This covers construction, show and one repaint.
    const double firstShowMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The same timer keeps running, so dictionaryMs includes the first show and then lasts until
    // the loading ends and the pending events are processed.
    while (explorer::Hyphenation().Loading())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();  // the window measures its rows again, hyphenated
    const double dictionaryMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // If the cell holds no "<br>", indexOf gives -1 and the printed text starts at the cell's
    // fourth character.
    const QString firstCell = window->List().DataLink().CellText(21);

    std::vector<double> runs;
    // Fifteen sorted runs: the median is runs[7] and the maximum is the last.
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
    // The row count is taken before leaving the folder; the exit code requires kFiles + 41 rows:
    // 10 000 files, 20 long names, 20 folders and Dreitausend.
    const int rows = window->List().DataSet().RecordCount();

    // Into the aims' folder; the views, sorts and filters measured there.
    window->List().DataSet().Locate("FILENAME", "Dreitausend/", 0);
    // The Locate above makes the "Dreitausend/" row current, and this call opens it.
    window->OpenFocusedEntry();
    explorer::TListViews &views = window->Views();
    auto *details = window->findChild<QTreeView *>(QStringLiteral("DETAILS"));
    auto *field = window->findChild<QLineEdit *>(QStringLiteral("FILTER"));
    const auto median = [](std::vector<double> &samples) {
        std::sort(samples.begin(), samples.end());
        return samples[samples.size() / 2];
    };
    // Each sample runs the step, processes events and repaints. A step may restart the timer, so
    // that its own preparation is left out.
    const auto measure = [&](const std::function<void(int)> &step) {
        std::vector<double> samples;
        for (int i = 0; i < 15; ++i) {
            timer.restart();
            step(i);
            QApplication::processEvents();
            window->repaint();
            samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        return samples;
    };
    // The switch to List is processed and painted before the timer restarts, so only the change to
    // Details is timed.
    std::vector<double> toDetails = measure([&](int) {
        views.SetView(explorer::TListView::List);
        QApplication::processEvents();
        window->repaint();
        timer.restart();
        views.SetView(explorer::TListView::Details);
    });
    // The direction alternates with i, so every sample actually changes the order.
    std::vector<double> byDate = measure([&](int i) { views.OnSort({explorer::TSortColumn::Modified, i % 2 == 1}); });
    // Back to ascending names before filtering.
    views.OnSort({explorer::TSortColumn::Name, false});
    views.OpenFilter();
    // The filter text is set and painted first, so only the single inserted "7" is timed.
    std::vector<double> keystroke = measure([&](int i) {
        field->setText(QStringLiteral("beleg ") + QString::number(i % 9 + 1));
        QApplication::processEvents();
        window->repaint();
        timer.restart();
        field->insert(QStringLiteral("7"));
    });
    // Counted with the filter still open: it must lie strictly between 0 and 3 001.
    const int aimRows = window->List().DataSet().RecordCount();
    const double toDetailsMs = median(toDetails), byDateMs = median(byDate), keystrokeMs = median(keystroke);
    std::printf("  %d files in one folder, in \"Details\" (median of 15 runs, until painted):\n", kAimFiles);
    std::printf("    switch from the list to Details %8.1f ms (max %.1f)\n", toDetailsMs, toDetails.back());
    std::printf("    sort by date                    %8.1f ms (max %.1f)\n", byDateMs, byDate.back());
    std::printf("    one filter keystroke            %8.1f ms (max %.1f)\n", keystrokeMs, keystroke.back());
    views.CloseFilter();
    // After the filter closes, all 3 001 rows must be back and the Details view must be visible.
    const bool aimRowsRight = aimRows > 0 && aimRows < kAimFiles && window->List().DataSet().RecordCount() == kAimFiles &&
                              details->isVisible();
    window.reset();
    fs::remove_all(base);
    // The exit code is 0 only when both the first folder's count and the checks in the aims'
    // folder hold.
    return rows == kFiles + 41 && aimRowsRight ? 0 : 1;
}
