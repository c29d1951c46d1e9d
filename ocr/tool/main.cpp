// orvik-ocr: makes scanned pages searchable (see ocr/ocr_command.h).
#include <csignal>
#include <unistd.h>

#include <iostream>

#include <allheaders.h>

#include "ocr/ocr_command.h"
#include "ocr/recognizer.h"
#include "pdf/picasso/picasso.h"

namespace {

// Set by SIGTERM or SIGINT: the run stops before the next page and writes nothing (the caller's
// "Abbrechen"). A signal handler can only reach a flag of the program's own.
volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char **argv)
{
    ocr::RestartWithOneOpenMPThread(argv);
    // Our own messages say what went wrong; Leptonica's would repeat it in its words.
    setMsgSeverity(L_SEVERITY_NONE);
    try {
        const ocr::TOcrCommand command = ocr::ParseOcrCommand(std::vector<std::string>(argv + 1, argv + argc));
        if (command.Help) {
            std::cout << ocr::kOcrUsage;
            return 0;
        }
        std::signal(SIGTERM, RequestStop);
        std::signal(SIGINT, RequestStop);
        return ocr::RunOcrCommand(command, pdf::PicassoCanvasFactory(), std::cerr, isatty(STDERR_FILENO) != 0,
                                  [] { return stopRequested != 0; });
    } catch (const std::exception &error) {
        std::cerr << "orvik-ocr: " << error.what() << "\n\n" << ocr::kOcrUsage;
        return ocr::kExitError;
    }
}
