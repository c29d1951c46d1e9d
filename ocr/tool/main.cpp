// orvik-ocr: makes scanned pages searchable (see ocr/ocr_command.h).
#include <malloc.h>
#include <unistd.h>

#include <iostream>

#include <allheaders.h>

#include "ocr/ocr_command.h"
#include "ocr/recognizer.h"
#include "ocr/stop_on_signal.h"
#include "pdf/picasso/picasso.h"

namespace {

// A page being decoded or recognised cannot be interrupted; past this the program ends all the same.
constexpr std::chrono::milliseconds kStopGrace{800};

[[noreturn]] void EndStopped()
{
    constexpr char kMessage[] = "orvik-ocr: abgebrochen; nichts geschrieben\n";
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    _exit(ocr::kExitError);
}

}  // namespace

int main(int argc, char **argv)
{
    ocr::RestartWithOneOpenMPThread(argv);
    // A page's pictures (megabytes each: drawn, read, stored) go back to the system when they are
    // freed. With the allocator's own rule a freed large block raises the size it maps apart, and the
    // next page's pictures then stay in the heap of whichever thread freed them: the recognition
    // thread's and the reading thread's heaps each grew to a page's worth.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Before any thread starts, so that every one leaves the two signals to the stop's watcher.
    ocr::TStopOnSignal stop(kStopGrace, EndStopped);
    // Our own messages say what went wrong; Leptonica's would repeat it in its words.
    setMsgSeverity(L_SEVERITY_NONE);
    try {
        const ocr::TOcrCommand command = ocr::ParseOcrCommand(std::vector<std::string>(argv + 1, argv + argc));
        if (command.Help) {
            std::cout << ocr::kOcrUsage;
            return 0;
        }
        ocr::TOcrHooks hooks;
        hooks.Cancelled = [&stop] { return stop.Requested(); };
        hooks.Writing = [&stop](bool writing) { stop.Writing(writing); };
        return ocr::RunOcrCommand(command, pdf::PicassoCanvasFactory(), std::cerr, isatty(STDERR_FILENO) != 0, hooks);
    } catch (const std::exception &error) {
        std::cerr << "orvik-ocr: " << error.what() << "\n\n" << ocr::kOcrUsage;
        return ocr::kExitError;
    }
}
