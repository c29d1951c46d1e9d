#pragma once

#include "foundation/worker_thread_pool.h"
#include "platform/qt/messages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Printing files: the print dialog chooses the printer and the copy count, a pool job sends each
// file to the printer copy by copy and reports progress to the window as WM_JOBRESULT.
namespace explorer {

struct TPrintChoice {
    std::string printer;  // the CUPS queue name
    int copies = 1;
};

// The print dialog, replaceable in tests: nothing when the user cancels.
using TPrintDialog = std::function<std::optional<TPrintChoice>()>;

// Sends one copy of a file to a printer; true when the spooler took it.
using TPrintSpooler = std::function<bool(const std::string &printer, const std::string &file)>;

// Told, on the pool thread, of the files the spooler refused (each once, in order) after the job.
using TPrintFailureReport = std::function<void(const std::vector<std::string> &files)>;
// The program's spooler: `lp -d PRINTER -n 1 -- FILE`, started without a shell.
bool SpoolWithLp(const std::string &printer, const std::string &file);

// The pause after each copy, which gives the spooler time to take the file.
inline constexpr int kPrintPauseMs = 5000;

class TFileInQueuedJob : public foundation::TWorkerThreadJob {
public:
    TFileInQueuedJob(platform::HWND replyWindow, TPrintChoice choice, std::vector<std::string> files,
                     TPrintSpooler spooler, int pauseMs, TPrintFailureReport failed = {});

    void Run(foundation::TWorkerThread &thread) override;
    // One progress text to the reply window as the named value "filename".
    void PostProgress(const std::string &text);

private:
    TPrintChoice choice_;
    std::vector<std::string> files_;
    TPrintSpooler spooler_;
    int pauseMs_;
    TPrintFailureReport failed_;
};

// Asks the dialog and, when confirmed, hands the files to a print job on the pool. Nothing for an
// empty list or a cancelled dialog.
void PrintFiles(const std::vector<std::string> &files, platform::HWND replyWindow, const TPrintDialog &dialog,
                foundation::TWorkerThreadPool &pool, TPrintSpooler spooler = SpoolWithLp,
                int pauseMs = kPrintPauseMs, TPrintFailureReport failed = {});

}  // namespace explorer
