/*
 * Sends files to a printer on a pool thread. PrintFiles asks the dialog, then queues a
 * TFileInQueuedJob. The job calls the spooler once per copy of each file, pauses after each call,
 * and posts progress texts to the reply window. It ends with an empty result storage. SpoolWithLp
 * is the default spooler.
 */
#include "explorer/files/pdf_print.h"

#include "platform/clock.h"
#include "platform/process.h"

#include <utility>

namespace explorer {

bool SpoolWithLp(const std::string &printer, const std::string &file)
{
    int exitCode = -1;
    // "--" ends the options: a file name that begins with "-" stays a file name.
    std::int64_t pid = platform::StartProgram("lp", {"-d", printer, "-n", "1", "--", file}, true, &exitCode);
    // Success needs both a started program (nonzero pid) and exit status 0; exitCode keeps -1 when
    // nothing sets it.
    return pid != 0 && exitCode == 0;
}

TFileInQueuedJob::TFileInQueuedJob(platform::HWND replyWindow, TPrintChoice choice, std::vector<std::string> files,
                                   TPrintSpooler spooler, int pauseMs, TPrintFailureReport failed)
    : TWorkerThreadJob(replyWindow),
      choice_(std::move(choice)),
      files_(std::move(files)),
      spooler_(std::move(spooler)),
      pauseMs_(pauseMs),
      failed_(std::move(failed))
{
}

void TFileInQueuedJob::PostProgress(const std::string &text)
{
    foundation::TStreamStorage progress;
    progress.WriteString("filename", text);
    PostStorage(Wnd, progress, 0);
}

void TFileInQueuedJob::Run(foundation::TWorkerThread &thread)
{
    // A copy count of zero or less still prints once.
    const int copies = std::max(choice_.copies, 1);
    // Example: 3 files with 2 copies give total 6, shown as "Drucken von 1 von 6" through "6 von
    // 6".
    const auto total = static_cast<long long>(files_.size()) * copies;
    PostProgress("Drucken von " + std::to_string(total));
    long long k = 1;
    std::vector<std::string> refused;
    for (const std::string &file : files_) {
        for (int copy = 0; copy < copies; ++copy) {
            // Checked before each copy; returning here skips both the failure report and the final
            // empty result.
            if (thread.Terminated()) return;
            PostProgress("Drucken von " + std::to_string(k) + " von " + std::to_string(total));
            ++k;
            // A failed copy does not stop the job; the files refused are reported at its end.
            if (!spooler_(choice_.printer, file) && (refused.empty() || refused.back() != file)) refused.push_back(file);
            platform::Sleep(static_cast<std::uint32_t>(std::max(pauseMs_, 0)));
        }
    }
    if (!refused.empty() && failed_) failed_(refused);
    PostProgress("Programm schliessen, das kann dauern..");
    // The empty Results, posted after the last progress text, tells the window that the job has
    // finished.
    Results.Clear();
    PostStorage(Wnd, Results, 0);
}

void PrintFiles(const std::vector<std::string> &files, platform::HWND replyWindow, const TPrintDialog &dialog,
                foundation::TWorkerThreadPool &pool, TPrintSpooler spooler, int pauseMs, TPrintFailureReport failed)
{
    if (files.empty()) return;
    std::optional<TPrintChoice> choice = dialog();
    if (!choice) return;
    pool.AddJob(std::make_unique<TFileInQueuedJob>(replyWindow, std::move(*choice), files, std::move(spooler), pauseMs,
                                                   std::move(failed)));
}

}  // namespace explorer
