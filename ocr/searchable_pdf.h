#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ocr/page_recognition.h"
#include "pdf/canvas/canvas_factory.h"
#include "pdf/document/file_budget.h"

// A text layer for the image-only pages of a PDF file already on disk, as an incremental update:
// the file's bytes stay as they are, the update is appended.
namespace ocr {

inline constexpr int kRecognitionDpi = 300;

struct TPdfLayerResult {
    std::string Tail;                   // the bytes to append; empty when no page got a layer
    std::size_t OriginalSize = 0;       // the bytes of the file the tail belongs after
    int Pages = 0;
    std::vector<int> PagesWithText;     // 1-based pages left alone: they have text
    std::vector<int> PagesWithoutText;  // 1-based pages recognition could not give any text
    std::vector<std::string> Problems;  // why, one per page of PagesWithoutText
    bool Signed = false;                // the update follows a signature
};

// page (1-based) of pages is being recognised.
using TPageProgress = std::function<void(int page, int pages)>;

// Renders every page without text at kRecognitionDpi with makeCanvas, recognises it and queues its
// words as the page's layer (pages are never turned or straightened here: the words must lie on
// the page as it stands). Raises platform::Exception with the reason when the file cannot be read
// or is encrypted, and (inPlace: the file itself is to get the layer) before any page is
// recognised when it carries a signature or an e-invoice; also when the file has more pages than
// the budget allows, or its reading passes the budget's CPU time (on this thread, from opening on).
TPdfLayerResult AddTextLayers(const std::string &path, TPageRecognition &recognition,
                              const pdf::TPDFCanvasFactory &makeCanvas, const TPageProgress &progress = {},
                              bool inPlace = false, const pdf::TFileBudget &budget = {});

// The reasons a run ends at its budget.
std::string TooManyPages(const pdf::TFileBudget &budget);
std::string OutOfReadingTime(const pdf::TFileBudget &budget);

}  // namespace ocr
