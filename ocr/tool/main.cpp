// orvik-ocr: makes scanned pages searchable (see ocr/ocr_command.h).
#include <unistd.h>

#include <iostream>

#include <allheaders.h>

#include "ocr/ocr_command.h"
#include "ocr/recognizer.h"
#include "pdf/picasso/picasso.h"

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
        return ocr::RunOcrCommand(command, pdf::PicassoCanvasFactory(), std::cerr, isatty(STDERR_FILENO) != 0);
    } catch (const std::exception &error) {
        std::cerr << "orvik-ocr: " << error.what() << "\n\n" << ocr::kOcrUsage;
        return ocr::kExitError;
    }
}
