// bench/viewer_bench OUTLINE.pdf MANUAL.pdf WORD
// The viewer's requests through a real Pelmora (started with a private runtime folder):
// - the outline of OUTLINE.pdf (say a 1000-page manual), asked five times: request -> reply in
//   Orvik's document service (the first also opens the file in Pelmora), then its widest top-level
//   branch opened (the targets below it read); and (last, so that this process's memory below is
//   the pane's alone) the engine's own time to open the file and read it in this process;
// - "Alle" for WORD on MANUAL.pdf in a preview pane: the list asked for -> first hit listed, and
//   -> every page read, with the number of hits;
// - the page strip on MANUAL.pdf: opened -> every entry of its first screen has its picture;
// - continuous pages on MANUAL.pdf at 60 % zoom, scrolled a page at a time through 100 pages: the
//   time from a page coming into view to its picture (median, p90, max) and the resident memory of
//   this process (Orvik's pane) and Pelmora together at most;
// - with INVOICE.xml, a bare XML e-invoice in a preview pane, shown seven times after the manual's
//   page: the focus resting on its row (the pane's timer) -> its readable invoice shown;
// - where "Alle"'s time goes: the engine alone in this process, opening MANUAL.pdf and making the
//   words of every page.

#include "bench_pelmora.h"
#include "child_cpu.h"
#include "command_line.h"
#include "explorer/preview/continuous_pages.h"
#include "explorer/preview/continuous_pages_view.h"
#include "explorer/preview/find_hit_list.h"
#include "explorer/preview/preview_invoice_switch.h"
#include "explorer/preview/preview_invoice_view.h"
#include "explorer/preview/preview_page_strip.h"
#include "explorer/preview/preview_pane.h"
#include "explorer/preview/preview_side_panels.h"
#include "explorer/service/document_service.h"
#include "foundation/message_data.h"
#include "foundation/queue_thread.h"
#include "foundation/render_protocol.h"
#include "pdf/document/smart_pdf_link.h"
#include "platform/folders.h"
#include "platform/large_block.h"
#include "platform/process.h"
#include "platform/qt/ipc/pipe_client.h"
#include "platform/qt/qstr.h"
#include "renderserver/document_outline_reader.h"
#include "renderserver/page_words.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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

double p90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 9 / 10)];
}

template <class F> bool waitFor(F &&done, int seconds)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // Waits for events rather than spinning, so this process's CPU time is the pane's own work; the
    // tick bounds each wait, though every change the bench looks for comes as an event.
    QTimer tick;
    tick.start(5);
    while (!done() && Clock::now() < end) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// The resident memory of a process in MB, from /proc; 0 when it cannot be read.
double residentMb(long pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The CPU time a process has used in ms (user + system), from /proc; 0 when it cannot be read.
double processCpuMs(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(line.substr(end + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

constexpr const char *kUsage = "usage: viewer_bench OUTLINE.pdf MANUAL.pdf WORD [INVOICE.xml]\n";

int main(int argc, char **argv)
{
    bench::CheckCommandLine(argc, argv, kUsage, {}, 4);
    // As Orvik's own start does: the pane's memory below is what Orvik's would be.
    platform::ReturnLargeBlocksOnFree();
    platform::LimitHeapArenas(2);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char runtimeTemplate[] = "/tmp/viewer-bench-XXXXXX";
    const fs::path runtime = ::mkdtemp(runtimeTemplate);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    QApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path outlineFile = fs::absolute(argv[1]), manual = fs::absolute(argv[2]);
    QProcess pelmora;
    if (!bench::StartPelmora(pelmora)) return 1;

    std::vector<double> served;
    double branchMs = 0;
    std::size_t branchEntries = 0;
    {
        explorer::TDocumentService service(nullptr, explorer::PipeTransport(), runtime / "replies", {1, 1, 0});
        foundation::DocumentOutline outline;
        const auto ask = [&](int branch) {
            bool done = false;
            QObject::connect(&service, &explorer::TDocumentService::replied, &service,
                             [&](const explorer::TDocumentReply &reply) {
                                 done = true;
                                 if (!reply.Ok()) std::fprintf(stderr, "%s\n", explorer::FailureText(reply).c_str());
                                 if (const auto *got = reply.As<explorer::TAskOutline>()) outline = got->Outline;
                             },
                             Qt::SingleShotConnection);
            const auto start = Clock::now();
            service.RequestOutline(outlineFile.string(), {}, branch);
            return waitFor([&] { return done; }, 60) ? ms(Clock::now() - start) : -1.0;
        };
        for (int i = 0; i < 5; ++i) {
            served.push_back(ask(0));
            if (served.back() < 0) return 1;
        }
        // The top-level entry with the most entries below it, opened: their targets read.
        std::size_t widest = 0, most = 0;
        for (std::size_t i = 0; i < outline.entries.size(); ++i) {
            if (outline.entries[i].depth != 0) continue;
            std::size_t end = i + 1;
            while (end < outline.entries.size() && outline.entries[end].depth > 0) ++end;
            if (end - i - 1 > most) most = end - i - 1, widest = i;
        }
        if (most > 0) {
            branchMs = ask(static_cast<int>(widest) + 1);
            branchEntries = outline.entries.size();
        }
    }
    std::printf("outline %s: request->reply first %.1f ms, median %.1f ms (p90 %.1f, min %.1f, max %.1f); "
                "the widest branch opened (%zu entries) %.1f ms\n", outlineFile.filename().c_str(), served.front(),
                median(served), p90(served), *std::min_element(served.begin(), served.end()),
                *std::max_element(served.begin(), served.end()), branchEntries, branchMs);

    {
        foundation::JobQueue queue;
        explorer::TPreviewRow row{false, platform::toQString(manual.parent_path().string()) + "/",
                                  platform::toQString(manual.filename().string())};
        explorer::TPreviewPaneOptions options;
        options.CacheFolder = runtime / "FilePreview";
        // Counted whatever the build: a sanitizer build passes the pane's own budget on large files.
        options.PageCountBudget = std::chrono::minutes(5);
        explorer::TPreviewPane pane([&row] { return row; }, options);
        pane.resize(1000, 900);
        pane.show();
        pane.Timer().stop();
        pane.TimerViewTimer();
        pane.Timer().stop();
        if (!waitFor([&] { return pane.PageView()->PageShown(); }, 60)) return 1;
        // The find starts on a settled pane, as a user's would: what the pane asks of a file it
        // shows (words and links of the page, attachments, form, signatures) answered, no reply
        // for a second.
        {
            const auto settling = Clock::now();
            auto lastReply = Clock::now();
            QObject listening;  // the connection ends with this block
            QObject::connect(&pane.Documents(), &explorer::TDocumentService::replied, &listening,
                             [&lastReply] { lastReply = Clock::now(); });
            waitFor([&] { return pane.Documents().PendingCount() == 0 && Clock::now() - lastReply > std::chrono::seconds(1); }, 120);
            std::printf("the pane settled %.0f ms after its page was shown\n", ms(lastReply - settling));
        }
        pane.FindBar()->Open();
        pane.FindBar()->Box()->setText(QString::fromUtf8(argv[3]));
        const long server = static_cast<long>(pelmora.processId());
        const double serverCpu = processCpuMs(server), ownCpu = bench::cpuMs(RUSAGE_SELF);
        const auto start = Clock::now();
        pane.FindBar()->ListAll();
        explorer::TFindHitList &list = *pane.SidePanels()->HitList();
        waitFor([&] { return !list.Hits().empty() || !list.Reading(); }, 600);
        const double first = ms(Clock::now() - start);
        waitFor([&] { return !list.Reading(); }, 600);
        const double all = ms(Clock::now() - start);
        std::printf("Alle \"%s\" on %s (%d pages): first hit %.0f ms, all %zu hits %.0f ms; CPU Pelmora %.0f ms, "
                    "Orvik's pane %.0f ms\n", argv[3], manual.filename().c_str(), pane.Document().PageCount(), first,
                    list.Hits().size(), all, processCpuMs(server) - serverCpu, bench::cpuMs(RUSAGE_SELF) - ownCpu);
        pane.FindBar()->Close();
        const auto stripStart = Clock::now();
        pane.SidePanels()->TogglePageStrip();
        explorer::TPreviewPageStrip &strip = *pane.SidePanels()->PageStrip();
        QListWidget &rows = *strip.List();
        waitFor([&] { return rows.count() > 0 && rows.visualItemRect(rows.item(0)).height() > 0; }, 60);
        const int inView = std::min(rows.count(), rows.viewport()->height() / std::max(1, rows.visualItemRect(rows.item(0)).height() + rows.spacing()) + 1);
        waitFor([&] {
            for (int page = 1; page <= inView; ++page)
                if (!strip.HasPicture(page)) return false;
            return true;
        }, 120);
        std::printf("page strip on %s: first screen (%d pictures) %.0f ms\n", manual.filename().c_str(), inView,
                    ms(Clock::now() - stripStart));
        pane.SidePanels()->TogglePageStrip();

        pane.Continuous()->Toggle();
        explorer::TContinuousPages &view = *pane.Continuous()->Pages();
        if (!waitFor([&] { return pane.Continuous()->Shown(); }, 60)) return 1;
        view.SetZoom(0.6);
        const auto held = [&](int page) {
            const std::vector<int> h = view.Held();
            return std::find(h.begin(), h.end(), page) != h.end();
        };
        waitFor([&] { return view.Waiting() == 0 && held(1); }, 60);
        std::vector<double> shown;
        double memory = 0, ownAtMost = 0, serverAtMost = 0;
        QScrollBar &bar = *view.verticalScrollBar();
        const int pitch = (bar.maximum() + bar.pageStep()) / std::max(1, view.Pages());
        for (int step = 0; step < 100 && bar.value() < bar.maximum(); ++step) {
            const int bottomBefore = (bar.value() + view.viewport()->height() - 1) / pitch + 1;
            bar.setValue(bar.value() + pitch);
            const int bottom = (bar.value() + view.viewport()->height() - 1) / pitch + 1;
            const auto came = Clock::now();
            if (bottom == bottomBefore) continue;
            waitFor([&] { return held(bottom); }, 60);
            shown.push_back(ms(Clock::now() - came));
            const double own = residentMb(::getpid()), server = residentMb(static_cast<long>(pelmora.processId()));
            if (own + server > memory) {
                memory = own + server;
                ownAtMost = own;
                serverAtMost = server;
            }
        }
        std::printf("continuous pages on %s at 60 %%: %zu pages came into view, shown after median %.0f ms (p90 %.0f, max %.0f); "
                    "Orvik's pane and Pelmora resident at most %.0f MB (%.0f + %.0f)\n",
                    manual.filename().c_str(), shown.size(), median(shown), p90(shown),
                    shown.empty() ? 0.0 : *std::max_element(shown.begin(), shown.end()), memory, ownAtMost, serverAtMost);
    }
    if (argc == 5) {
        const fs::path invoice = fs::absolute(argv[4]);
        const auto rowOf = [](const fs::path &file) {
            return explorer::TPreviewRow{false, platform::toQString(file.parent_path().string()) + "/",
                                         platform::toQString(file.filename().string())};
        };
        explorer::TPreviewRow row = rowOf(manual);
        explorer::TPreviewPaneOptions options;
        options.CacheFolder = runtime / "FilePreview";
        explorer::TPreviewPane pane([&row] { return row; }, options);
        pane.resize(1000, 900);
        pane.show();
        explorer::TPreviewInvoiceView &view = *pane.InvoiceSwitch()->View();
        std::vector<double> readable;
        for (int i = 0; i < 7; ++i) {
            // The manual's page first, so that each invoice replaces a page as in a list.
            row = rowOf(manual);
            pane.TimerViewTimer();
            pane.Timer().stop();
            if (!waitFor([&] { return pane.PageView()->PageShown() && view.isHidden(); }, 60)) return 1;
            row = rowOf(invoice);
            const auto start = Clock::now();
            pane.TimerViewTimer();
            pane.Timer().stop();
            if (!waitFor([&] { return view.isVisible() && view.HasInvoice() && !view.Browser()->toPlainText().isEmpty(); }, 60)) {
                std::fprintf(stderr, "%s: no readable invoice shown\n", invoice.c_str());
                return 1;
            }
            readable.push_back(ms(Clock::now() - start));
        }
        std::printf("e-invoice %s: focus rested -> readable view median %.0f ms (p90 %.0f, max %.0f) over %zu showings\n",
                    invoice.filename().c_str(), median(readable), p90(readable),
                    *std::max_element(readable.begin(), readable.end()), readable.size());
    }
    pelmora.terminate();
    pelmora.waitForFinished(10000);

    std::vector<double> engine, opening, everyTarget;
    std::size_t entries = 0;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        pdf::TSmartPDFLink link(outlineFile.string(), "", true);
        opening.push_back(ms(Clock::now() - start));
        if (!link.OK() || !link.Document()) continue;
        const foundation::DocumentOutline outline = renderserver::ReadDocumentOutline(*link.Document());
        entries = outline.entries.size();
        engine.push_back(ms(Clock::now() - start));
        // Every branch opened: what reading every entry's target costs.
        for (std::size_t e = 0; e + 1 < outline.entries.size(); ++e)
            if (outline.entries[e].depth == 0 && outline.entries[e + 1].depth == 1 && outline.entries[e + 1].page < 0)
                renderserver::ReadDocumentOutline(*link.Document(), static_cast<int>(e) + 1);
        everyTarget.push_back(ms(Clock::now() - start));
    }
    std::printf("outline %s in this process: %zu entries; open median %.1f ms, open+read median %.1f ms, "
                "open+read+every branch opened median %.1f ms\n",
                outlineFile.filename().c_str(), entries, median(opening), median(engine), median(everyTarget));
    {
        const double cpuBefore = bench::cpuMs(RUSAGE_SELF);
        const auto start = Clock::now();
        pdf::TSmartPDFLink link(manual.string(), "", true);
        const double open = ms(Clock::now() - start);
        std::vector<double> perPage;
        std::size_t words = 0;
        if (link.OK() && link.Document()) {
            pdf::TSmartPDFDocument &document = *link.Document();
            for (int page = 1; page <= document.GetPageCount(); ++page) {
                const auto pageStart = Clock::now();
                std::string error;
                words += renderserver::ReadPageWords(document, page, error).words.size();
                perPage.push_back(ms(Clock::now() - pageStart));
            }
        }
        double total = 0;
        for (double t : perPage) total += t;
        std::printf("words of %s in this process: open %.0f ms, %zu pages %.0f ms (CPU %.0f ms; per page median %.1f ms, "
                    "p90 %.1f, max %.1f), %zu words\n",
                    manual.filename().c_str(), open, perPage.size(), total, bench::cpuMs(RUSAGE_SELF) - cpuBefore,
                    median(perPage), p90(perPage), perPage.empty() ? 0.0 : *std::max_element(perPage.begin(), perPage.end()),
                    words);
    }
    std::error_code ec;
    fs::remove_all(runtime, ec);
    return 0;
}
