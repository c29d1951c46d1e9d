#include "ocr/searchable_pdf.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <set>

#include "ocr/page_forms.h"
#include "ocr/upright_words.h"

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/bitmap_target.h"
#include "pdf/render/targets/funnel_target.h"
#include "pdf/render/targets/render_limit_text.h"
#include "pdf/writer/incremental_update.h"
#include "platform/clock.h"
#include "platform/pixel_pool.h"
#include "platform/safe_write.h"

namespace ocr {

namespace {

// A time limit of the renderer's: at least a millisecond, as 0 would mean none.
std::int64_t LimitMs(std::chrono::nanoseconds time)
{
    return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(time).count(), 1);
}

bool HasText(pdf::TSmartPDFDocument &document, const pdf::TPDFIndRef &page, std::int64_t limitMs)
{
    pdf::TPDFRenderer renderer;
    renderer.Options.TimeLimitMs = limitMs;
    pdf::TPDFFunnelTarget target;
    std::string error;
    document.RenderPage(renderer, target, page, error);
    for (const pdf::TPDFFunnelRun &run : target.TextFunnel().Runs())
        if (run.text.find_first_not_of(" \t\r\n") != std::string::npos) return true;
    return false;
}

// The page at kRecognitionDpi within limitMs of CPU time; empty when it could not be drawn (the
// document's LastRenderStatus says why).
pdf::TPDFBitmap Draw(pdf::TSmartPDFDocument &document, const pdf::TPDFIndRef &page,
                     const pdf::TPDFCanvasFactory &makeCanvas, const std::shared_ptr<platform::TPixelPool> &pixels,
                     std::int64_t limitMs, std::string &error)
{
    pdf::TPDFBitmapTarget target(makeCanvas, {});
    target.UsePixelPool(pixels);
    pdf::TPDFRenderer renderer;
    renderer.Options.DPI = kRecognitionDpi;
    renderer.Options.TimeLimitMs = limitMs;
    document.RenderPage(renderer, target, page, error);
    return std::move(target.Bitmap());
}

platform::Dib ToDib(const pdf::TPDFBitmap &bitmap, int dpi)
{
    platform::Dib dib;
    dib.NewImage(bitmap.Width(), bitmap.Height(), platform::dfTrueColor, nullptr, dpi, dpi);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t *in = bitmap.Row(y);
        std::uint8_t *out = dib.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            out[3 * x] = in[4 * x];
            out[3 * x + 1] = in[4 * x + 1];
            out[3 * x + 2] = in[4 * x + 2];
        }
    }
    return dib;
}

}  // namespace

std::string TooManyPages(const pdf::TFileBudget &budget)
{
    return "zu aufwendig: mehr als " + std::to_string(budget.pages) + " Seiten; nichts geschrieben";
}

std::string OutOfReadingTime(const pdf::TFileBudget &budget)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(budget.cpu).count();
    return "zu aufwendig: das Lesen braucht mehr als " + std::to_string(seconds) + " s Rechenzeit; nichts geschrieben";
}

TPdfLayerResult AddTextLayers(const std::string &path, TPageRecognition &recognition,
                              const pdf::TPDFCanvasFactory &makeCanvas, const TPageProgress &progress,
                              const TPdfLayerOptions &options)
{
    const pdf::TFileBudget &budget = options.Budget;
    const std::chrono::nanoseconds start = platform::clock().threadCpuTime();
    const pdf::TFileClock clock(budget);
    // One pool for the run's pages: each page's pixels reuse the block the page before had.
    const auto pixels = std::make_shared<platform::TPixelPool>();
    TPdfLayerResult result;
    std::unique_ptr<pdfwriter::TPDFIncrementalUpdate> update;
    try {
        update = std::make_unique<pdfwriter::TPDFIncrementalUpdate>(path);
    } catch (const std::exception &error) {
        throw platform::Exception(path + ": " + error.what());
    }
    if (const std::string refusal = options.InPlace ? update->InPlaceRefusal() : std::string(); !refusal.empty())
        throw platform::TWriteRefused(path + ": " + refusal + " Bitte „Speichern unter“ wählen.");
    pdf::TSmartPDFLink link(path, "", true, &clock);
    if (link.Failure() == pdf::TOpenFailure::OverBudget) throw platform::Exception(path + ": " + OutOfReadingTime(budget));
    if (!link.OK() || link.Document() == nullptr) throw platform::Exception(path + ": Datei kann nicht gelesen werden");
    pdf::TSmartPDFDocument &document = *link.Document();
    result.Pages = update->PageCount();
    result.Signed = update->Signed();
    result.OriginalSize = update->OriginalSize();
    if (!clock.PagesFit(result.Pages)) throw platform::Exception(path + ": " + TooManyPages(budget));
    bool layered = false;
    for (int page = 1; page <= result.Pages; ++page) {
        if (!clock.TimeLeft()) throw platform::Exception(path + ": " + OutOfReadingTime(budget));
        if (progress) progress(page, result.Pages);
        const pdf::TPDFIndRef *ref = document.GetPageRef(page);
        if (ref == nullptr) {
            result.PagesWithoutText.push_back(page);
            result.Problems.push_back("Seite fehlt im Seitenbaum");
            continue;
        }
        // The text check and the drawing share the page's time, never more than the file has left.
        const std::chrono::nanoseconds checkStart = platform::clock().threadCpuTime();
        const std::chrono::nanoseconds pageTime =
            std::min<std::chrono::nanoseconds>(kPageRenderTime, budget.cpu - (checkStart - start));
        const bool hasText = HasText(document, *ref, LimitMs(pageTime));
        if (hasText && !options.RedoText) {
            result.PagesWithText.push_back(page);
            continue;
        }
        std::string error;
        const std::chrono::nanoseconds drawTime = pageTime - (platform::clock().threadCpuTime() - checkStart);
        const pdf::TPDFBitmap bitmap = Draw(document, *ref, makeCanvas, pixels, LimitMs(drawTime), error);
        if (bitmap.Empty()) {
            // A page over the render's limits is told in the words every program uses; the
            // engine's own text is for the log.
            const char *limit = pdf::RenderLimitText(document.LastRenderStatus());
            result.PagesWithoutText.push_back(page);
            result.Problems.push_back(limit ? limit : error.empty() ? "Seite kann nicht gezeichnet werden" : error);
            continue;
        }
        // Recognised on a thread of its own: the budget is the reading's, and a page's recognition
        // takes seconds however harmless the file is.
        const TOcrPage recognised =
            std::async(std::launch::async, [&] { return recognition.Process(ToDib(bitmap, kRecognitionDpi)); }).get();
        if (recognised.Blank) {
            result.BlankPages.push_back(page);
            continue;
        }
        if (!recognised.Recognised || recognised.Words.empty()) {
            result.PagesWithoutText.push_back(page);
            result.Problems.push_back(recognised.Problem.empty() ? "kein Text erkannt" : recognised.Problem);
            continue;
        }
        if (options.Straighten && !hasText && (recognised.Turned != 0 || recognised.Skew != 0)) {
            bool grey = true;
            const platform::Dib &image = recognised.Image;
            std::string jpeg = JpegOf(image, kPictureJpegQuality, &grey);
            const double points = 72.0 / kRecognitionDpi;
            update->ReplacePagePicture(page - 1, std::move(jpeg), image.Width(), image.Height(), grey,
                                       image.Width() * points, image.Height() * points);
            update->AddTextLayer(page - 1, PageWords(recognised.Words, kRecognitionDpi, kRecognitionDpi));
            layered = true;
            continue;
        }
        // A page scanned sideways, upside down or askew is shown upright and straight from now on
        // (its pixels kept): its text then reads in lines, as on any upright page.
        const bool turned = recognised.Turned % 360 != 0;
        const bool straightened = std::fabs(recognised.Skew) >= kShownStraightFrom;
        if (turned) update->TurnPage(page - 1, recognised.Turned);
        if (straightened) update->StraightenPage(page - 1, recognised.Skew);
        const std::vector<pdfwriter::TOcrWord> words =
            straightened ? PageWords(recognised.Words, kRecognitionDpi, kRecognitionDpi)
            : turned     ? WordsOnTurnedPage(recognised, kRecognitionDpi)
                         : WordsOnPageAsItStands(recognised, kRecognitionDpi);
        if (hasText)
            update->ReplaceTextLayer(page - 1, words);
        else
            update->AddTextLayer(page - 1, words);
        layered = true;
    }
    if (options.DropBlank && !options.InPlace && !result.BlankPages.empty()) {
        std::set<int> dropped;
        for (const int page : result.BlankPages) dropped.insert(page - 1);
        try {
            update->DropPages(dropped);
            layered = true;
        } catch (const std::exception &error) {
            throw platform::Exception(path + ": leere Seiten können nicht weggelassen werden: " + error.what());
        }
    }
    if (layered) result.Tail = update->Finish();
    return result;
}

}  // namespace ocr
