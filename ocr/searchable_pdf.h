#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ocr/page_recognition.h"
#include "pdf/canvas/canvas_factory.h"
#include "pdf/document/file_budget.h"

// A text layer for the image-only pages of a PDF file already on disk, as an incremental update:
// the file's bytes stay as they are, the update is appended; or, with smaller pictures, the whole
// file written anew.
namespace ocr {

// Pages are recognised at kRecognitionDpi, a scanned page at its picture's own resolution when that
// lies between kLeastScanDpi and kMostScanDpi (finer ones cost time and memory for no better text,
// coarser ones read better drawn larger).
inline constexpr int kRecognitionDpi = 300;
inline constexpr int kLeastScanDpi = 150;
inline constexpr int kMostScanDpi = 400;
// A page measured askew by at least this many degrees is shown straightened. Below it the words,
// laid level over the picture, stay within a line: across a 16 cm line 0.3 degrees drift by 2.4
// points, a fifth of a line's height.
inline constexpr double kShownStraightFrom = 0.3;

// The CPU time a page's text check and drawing take at most together, short of the renderer's
// 20 s: a run also starts, opens the file, sets up recognition and writes, and a run whose page
// uses up its whole time is still to end within 21 s of CPU.
inline constexpr std::chrono::milliseconds kPageRenderTime{18000};

struct TPdfLayerResult {
    std::string Tail;                   // the bytes to append; empty when no page got a layer
    std::string Whole;                  // or the whole file written anew, in place of file and tail
    std::size_t OriginalSize = 0;       // the bytes of the file the tail belongs after
    int Pages = 0;
    std::vector<int> PagesWithText;     // 1-based pages left alone: they have text
    std::vector<int> BlankPages;        // 1-based pages found blank: no layer (left out when asked)
    std::vector<int> PagesWithoutText;  // 1-based pages recognition could not give any text
    std::vector<std::string> Problems;  // why, one per page of PagesWithoutText
    bool Signed = false;                // the update follows a signature
};

struct TPdfLayerOptions {
    bool InPlace = false;    // the file itself is to get the layer
    bool RedoText = false;   // pages with text are recognised too; a layer of ours is replaced
    bool DropBlank = false;  // blank pages leave the page tree (never in place)
    bool Straighten = false; // a page recognition turned or straightened gets that picture instead
    // The pictures of the pages recognised (or found blank) are stored again in a smaller form that
    // keeps what they show (pdf_page_pictures.h), in a file written anew (Whole) when that is
    // smaller than the original with the tail; never for a signed file.
    bool SmallerPictures = false;
    pdf::TFileBudget Budget;
};

// page (1-based) of pages is being recognised.
using TPageProgress = std::function<void(int page, int pages)>;

// Renders every page without text (at the resolution above) with makeCanvas, recognises it (turned
// upright and straightened as recognition sees fit) and queues its words as the page's layer,
// placed on the page as it stands: the page's own content is never changed, only shown turned
// upright (/Rotate) and straightened (a turn before it) as recognition saw it. Raises
// platform::Exception with the reason when the file cannot be read or is encrypted, and
// (options.InPlace) platform::TWriteRefused before any page is recognised when it carries a
// signature or an e-invoice; also when the file has more pages than the budget allows, or its
// reading passes the budget's CPU time (on this thread, from opening on).
TPdfLayerResult AddTextLayers(const std::string &path, TPageRecognition &recognition,
                              const pdf::TPDFCanvasFactory &makeCanvas, const TPageProgress &progress = {},
                              const TPdfLayerOptions &options = {});

// The reasons a run ends at its budget.
std::string TooManyPages(const pdf::TFileBudget &budget);
std::string OutOfReadingTime(const pdf::TFileBudget &budget);

}  // namespace ocr
