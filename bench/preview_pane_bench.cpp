// bench/preview_pane_bench FILE FILE...
// Starts pelmora with a private runtime folder, warms it with one page, then for each PDF selects
// it in a shown preview pane and times selection -> page image painted on screen: first with the
// page not cached (the server renders it), then once more after another row was focused in
// between (the page comes from the cache). Prints p50 and p95 of both and the same less the
// waits the pane and the client make on purpose: the 200 ms row timer, and for rendered pages
// also the 100 ms before the first poll.

#include "bench_pelmora.h"
#include "command_line.h"
#include "explorer/preview/image_view.h"
#include "explorer/preview/preview_pane.h"
#include "foundation/message_data.h"
#include "foundation/queue_thread.h"
#include "foundation/render_protocol.h"
#include "pdf/document/tarnwell0716.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"
#include "ui/circular_progress.h"

#include <QApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

constexpr const char *kUsage =
    "usage: preview_pane_bench FILE FILE...\n";

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {});
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char runtimeTemplate[] = "/tmp/preview-pane-bench-XXXXXX";
    const fs::path runtime = ::mkdtemp(runtimeTemplate);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QApplication app(argc, argv);

    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) files.push_back(fs::absolute(argv[i]));
    if (files.size() < 2) {
        std::fprintf(stderr, "usage: preview_pane_bench FILE FILE...\n");
        return 2;
    }
    QProcess pelmora;
    if (!bench::StartPelmora(pelmora)) return 1;

    int failed = 0;
    std::vector<double> rendered, cached, askedAt;
    double lastAsked = 0;
    {
        foundation::JobQueue queue;
        explorer::TPreviewRow row;
        explorer::TPreviewPaneOptions options;
        options.CacheFolder = runtime / "FilePreview";
        explorer::TPreviewPane pane([&row] { return row; }, options);
        pane.resize(700, 900);
        pane.show();
        QApplication::processEvents();

        // Selects a file and waits until its page is painted; the time, or a negative value when
        // no page came.
        const auto select = [&](const fs::path &file) -> double {
            row.listEmpty = false;
            row.folder = platform::toQString(file.parent_path().string()) + "/";
            row.fileName = platform::toQString(file.filename().string());
            const auto start = Clock::now();
            pane.DataRecordChanged();
            // The spinner appears when the page is asked for and hides when its result is shown.
            bool asked = false;
            while (pane.LastPreviewedPath() != row.Path() || !pane.PageView()->Spinner()->isHidden()) {
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                if (!asked && pane.LastPreviewedPath() == row.Path()) {
                    asked = true;
                    lastAsked = ms(Clock::now() - start);
                }
                if (ms(Clock::now() - start) > 40000) return -1;
            }
            pane.PageView()->Viewer()->viewport()->repaint();
            const double took = ms(Clock::now() - start);
            return pane.PageView()->PageShown() ? took : -1;
        };

        select(files.front());  // warm: the server has fonts and code paged in
        for (std::size_t i = 1; i < files.size(); ++i) {
            const double first = select(files[i]);
            if (first < 0) {
                ++failed;
                std::fprintf(stderr, "no page image: %s\n", files[i].c_str());
                continue;
            }
            rendered.push_back(first);
            askedAt.push_back(lastAsked);
            if (std::getenv("PREVIEW_BENCH_EACH")) std::fprintf(stderr, "%8.1f ms  %s\n", first, files[i].c_str());
            select(files[i - 1]);  // another row in between
            const double again = select(files[i]);
            if (again >= 0) cached.push_back(again);
        }
    }
    pelmora.terminate();
    pelmora.waitForFinished(10000);
    fs::remove_all(runtime);

    // The part the pane itself spends on the main thread: opening each PDF to count its pages.
    std::vector<double> counting;
    for (std::size_t i = 1; i < files.size(); ++i) {
        const auto start = Clock::now();
        pdf::TTarnwell0716 facade;
        facade.GetPageCount(facade.OpenFileHandle(files[i].string()));
        counting.push_back(ms(Clock::now() - start));
    }

    constexpr double kTimer = 200, kFirstPoll = 100;
    std::printf("files %zu (first one warms the server), pages not shown %d\n", files.size(), failed);
    std::printf("not cached, selection -> page on screen:   p50 %8.1f ms  p95 %8.1f ms\n", percentile(rendered, 0.5),
                percentile(rendered, 0.95));
    std::printf("  less the timer and the first-poll wait:  p50 %8.1f ms  p95 %8.1f ms  (aim: p95 <= 100)\n",
                percentile(rendered, 0.5) - kTimer - kFirstPoll, percentile(rendered, 0.95) - kTimer - kFirstPoll);
    std::printf("cached, selection -> page on screen:       p50 %8.1f ms  p95 %8.1f ms\n", percentile(cached, 0.5),
                percentile(cached, 0.95));
    std::printf("  less the timer:                          p50 %8.1f ms  p95 %8.1f ms  (aim: p95 <= 20)\n",
                percentile(cached, 0.5) - kTimer, percentile(cached, 0.95) - kTimer);
    std::printf("of that, selection -> page asked for:      p50 %8.1f ms  p95 %8.1f ms\n", percentile(askedAt, 0.5),
                percentile(askedAt, 0.95));
    std::printf("of that, opening the PDF to count pages:   p50 %8.1f ms  p95 %8.1f ms\n", percentile(counting, 0.5),
                percentile(counting, 0.95));
    return failed == 0 ? 0 : 1;
}
