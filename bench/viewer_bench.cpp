// bench/viewer_bench OUTLINE.pdf MANUAL.pdf WORD
// The viewer's requests through a real Pelmora (started with a private runtime folder):
// - the outline of OUTLINE.pdf (say a 1000-page manual), asked five times: the engine's own time to
//   open the file and read it in this process, and request -> reply in Orvik's document service
//   (which polls 100 ms apart, so no reply comes before 100 ms);
// - "Alle" for WORD on MANUAL.pdf in a preview pane: the list asked for -> first hit listed, and
//   -> every page read, with the number of hits.

#include "bench_pelmora.h"
#include "command_line.h"
#include "explorer/document_service.h"
#include "explorer/find_hit_list.h"
#include "explorer/preview_pane.h"
#include "foundation/message_data.h"
#include "foundation/queue_thread.h"
#include "foundation/render_protocol.h"
#include "pdf/document/smart_pdf_link.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"
#include "renderserver/document_outline_reader.h"

#include <QApplication>
#include <QLineEdit>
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <class F> bool waitFor(F &&done, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done() && Clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

}  // namespace

constexpr const char *kUsage = "usage: viewer_bench OUTLINE.pdf MANUAL.pdf WORD\n";

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {}, 3);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char runtimeTemplate[] = "/tmp/viewer-bench-XXXXXX";
    const fs::path runtime = ::mkdtemp(runtimeTemplate);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path outlineFile = fs::absolute(argv[1]), manual = fs::absolute(argv[2]);
    QProcess pelmora;
    if (!bench::StartPelmora(pelmora)) return 1;

    std::vector<double> engine, opening, served;
    std::size_t entries = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        pdf::TSmartPDFLink link(outlineFile.string(), "", true);
        opening.push_back(ms(Clock::now() - start));
        if (link.OK() && link.Document()) entries = renderserver::ReadDocumentOutline(*link.Document()).entries.size();
        engine.push_back(ms(Clock::now() - start));
    }
    std::printf("open alone median %.1f ms\n", median(opening));
    {
        explorer::TDocumentService service(nullptr, explorer::PipeTransport(), runtime / "replies", {1, 1, 0});
        for (int i = 0; i < 5; ++i) {
            bool done = false;
            QObject::connect(&service, &explorer::TDocumentService::replied, &service,
                             [&](const explorer::TDocumentReply &reply) { done = reply.Ok || (std::fprintf(stderr, "%s\n", reply.Error.c_str()), true); },
                             Qt::SingleShotConnection);
            const auto start = Clock::now();
            service.RequestOutline(outlineFile.string());
            if (!waitFor([&] { return done; }, 60)) return 1;
            served.push_back(ms(Clock::now() - start));
        }
    }
    std::printf("outline %s: %zu entries; engine open+read median %.1f ms (min %.1f); request->reply median %.1f ms (min %.1f, max %.1f)\n",
                outlineFile.filename().c_str(), entries, median(engine), *std::min_element(engine.begin(), engine.end()),
                median(served), *std::min_element(served.begin(), served.end()), *std::max_element(served.begin(), served.end()));

    {
        foundation::JobQueue queue;
        explorer::TPreviewRow row{false, platform::toQString(manual.parent_path().string()) + "/",
                                  platform::toQString(manual.filename().string())};
        explorer::TPreviewPaneOptions options;
        options.CacheFolder = runtime / "FilePreview";
        // Counted whatever the build: a sanitizer build passes the pane's own budget on large files.
        options.PageCountBudget = std::chrono::minutes(5);
        explorer::TPreviewPane pane([&row] { return row; }, options);
        pane.Timer().stop();
        pane.TimerViewTimer();
        pane.Timer().stop();
        if (!waitFor([&] { return pane.PageShown(); }, 60)) return 1;
        pane.OpenFindBar();
        pane.FindBox()->setText(QString::fromUtf8(argv[3]));
        const auto start = Clock::now();
        pane.FindBar()->ListAll();
        explorer::TFindHitList &list = *pane.HitList();
        waitFor([&] { return !list.Hits().empty() || !list.Reading(); }, 600);
        const double first = ms(Clock::now() - start);
        waitFor([&] { return !list.Reading(); }, 600);
        const double all = ms(Clock::now() - start);
        std::printf("Alle \"%s\" on %s (%d pages): first hit %.0f ms, all %zu hits %.0f ms\n", argv[3],
                    manual.filename().c_str(), pane.PageCount(), first, list.Hits().size(), all);
    }
    pelmora.terminate();
    pelmora.waitForFinished(10000);
    std::error_code ec;
    fs::remove_all(runtime, ec);
    return 0;
}
