#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/document/file_budget.h"

// The program `orvik-ocr`: picture files into a searchable PDF, or a text layer for the image-only
// pages of a PDF file.
namespace ocr {

// Exit codes.
inline constexpr int kExitRecognised = 0;    // every page got its text
inline constexpr int kExitError = 2;         // nothing written
inline constexpr int kExitPagesWithoutText = 3;  // written; some pages kept no text
inline constexpr int kExitRefused = 4;       // nothing written: AUS may not be written; another file may

// The most pages of one run. The recognition threads' time grows with the pages and is not
// budgeted, so the page count bounds it: a TIFF of ten thousand tiny pages costs a few bytes each
// and would keep the machine busy for minutes. A larger scan is recognised in parts.
inline constexpr int kMaxRunPages = 2000;

struct TOcrCommand {
    std::string Languages = "deu+eng";
    bool PdfA = false;
    bool DropBlank = false;
    bool InPlace = false;
    bool Force = false;
    bool RedoText = false;   // PDF: pages with text are recognised again
    bool Straighten = false; // PDF: recognised pages get their picture anew, upright and straight
    bool Compact = false;    // pictures: grey and colour pages as a text mask over a smaller background
    bool KeepPictures = false;  // PDF: its pictures stay byte for byte, the layer appended
    bool Help = false;
    bool Progress = false;  // a progress line per page even when standard error is no terminal
    std::vector<std::string> Inputs;
    std::string Output;
    // The pages of a run and the reading thread's CPU time (opening, page trees, text checks,
    // drawing and decoding pages; not the recognition threads, whose work grows with the pages).
    pdf::TFileBudget Budget{kMaxRunPages};
};

extern const char *const kOcrUsage;

// Raises platform::EArgumentError with the reason for a command line that makes no sense.
TOcrCommand ParseOcrCommand(const std::vector<std::string> &arguments);

// What the caller learns of a run and how it stops one; each may be empty.
struct TOcrHooks {
    // Asked before each page and while a page is recognised: true ends the run with exit 2,
    // nothing written.
    std::function<bool()> Cancelled;
    // true before the result is written, false after: a stop waits for the file meanwhile.
    std::function<void(bool writing)> Writing;
    // The decoded pictures held at once, each time a page is decoded.
    std::function<void(int held)> PagesHeld;
};

// Runs the command; messages and (when terminal or asked) a progress line per page, "Seite N von M",
// go to err. Pictures are measured before they are decoded and decoded a page at a time, never
// more held at once than one beyond the recognition threads.
int RunOcrCommand(const TOcrCommand &command, const pdf::TPDFCanvasFactory &makeCanvas, std::ostream &err,
                  bool terminal, const TOcrHooks &hooks = {});

}  // namespace ocr
