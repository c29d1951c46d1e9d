#include "ocr/searchable_pdf.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <set>

#include "ocr/page_forms.h"
#include "ocr/pdf_page_pictures.h"
#include "ocr/upright_words.h"

#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/bitmap_target.h"
#include "pdf/render/targets/funnel_target.h"
#include "pdf/render/targets/render_limit_text.h"
#include "pdf/writer/incremental_update.h"
#include "platform/clock.h"
#include "platform/safe_write.h"

namespace ocr {

namespace {

// A time limit of the renderer's: at least a millisecond, as 0 would mean none.
std::int64_t LimitMs(std::chrono::nanoseconds time)
{
    return std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(time).count(), 1);
}

double Distance(const pdf::TPDFPoint &a, const pdf::TPDFPoint &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The picture a scanned page is made of: an image XObject covering at least half of the page, the
// first whose pixels are as dense across as down when there are several.
struct TScanPicture {
    int Number = 0, Generation = 0;  // 0: none
    int Dpi = 0;  // its pixels' resolution when as dense across as down, else 0
};

TScanPicture ScanPicture(pdf::TSmartPDFDocument &document, pdf::TPDFFunnelTarget &target)
{
    TScanPicture scan;
    const pdf::TPageBox &box = target.VisibleBox();
    for (const pdf::TPDFFunnelImage &image : target.TextFunnel().Images()) {
        // The corners are those of (0, 1), (1, 1), (1, 0), (0, 0): across, then down.
        const double across = Distance(image.corners[0], image.corners[1]);
        const double down = Distance(image.corners[1], image.corners[2]);
        if (across * down < 0.5 * box.w * box.h) continue;
        int number = 0, generation = 0;
        if (std::sscanf(image.imageName.c_str(), "%d.%d.R", &number, &generation) != 2) continue;
        const pdf::TPDFObjectHold object = document.Fetch(number, generation);
        const auto *stream = pdf::pdf_cast<pdf::TPDFStream>(object.get());
        if (stream == nullptr) continue;
        const double dpiAcross = stream->Dictionary().GetInteger("Width", 0) * 72.0 / across;
        const double dpiDown = stream->Dictionary().GetInteger("Height", 0) * 72.0 / down;
        if (dpiAcross > 0 && std::fabs(dpiAcross - dpiDown) <= 0.02 * dpiAcross)
            return {number, generation, static_cast<int>(std::lround(dpiAcross))};
        if (scan.Number == 0) scan = {number, generation, 0};
    }
    return scan;
}

struct TPageLook {
    bool HasText = false;
    int Dpi = kRecognitionDpi;  // the resolution the page is drawn at for recognition
    TScanPicture Scan;
};

// Whether the page shows text, its scan's picture, and the resolution it is best recognised at: a
// scan's own, so that its pixels reach recognition as they are (drawn larger or smaller, letters
// blur: a 200 dpi scan drawn at 300 dpi reads "0" as "O"); kRecognitionDpi for anything else.
TPageLook LookAtPage(pdf::TSmartPDFDocument &document, const pdf::TPDFIndRef &page, std::int64_t limitMs)
{
    pdf::TPDFRenderer renderer;
    renderer.Options.TimeLimitMs = limitMs;
    pdf::TPDFFunnelTarget target;
    std::string error;
    document.RenderPage(renderer, target, page, error);
    TPageLook look;
    for (const pdf::TPDFFunnelRun &run : target.TextFunnel().Runs())
        if (run.text.find_first_not_of(" \t\r\n") != std::string::npos) look.HasText = true;
    look.Scan = ScanPicture(document, target);
    if (look.Scan.Dpi >= kLeastScanDpi && look.Scan.Dpi <= kMostScanDpi) look.Dpi = look.Scan.Dpi;
    return look;
}

// The page at dpi within limitMs of CPU time, in grey when it shows no colour (a scan's usual
// page: a third of the bytes through recognition); empty when it could not be drawn (the
// document's LastRenderStatus says why). The drawn bitmap is gone before recognition starts.
platform::Dib Draw(pdf::TSmartPDFDocument &document, const pdf::TPDFIndRef &page,
                   const pdf::TPDFCanvasFactory &makeCanvas, int dpi, std::int64_t limitMs, std::string &error)
{
    pdf::TPDFBitmapTarget target(makeCanvas, {});
    {
        // The renderer's decoded pictures go with it, before the page is copied.
        pdf::TPDFRenderer renderer;
        renderer.Options.DPI = dpi;
        renderer.Options.TimeLimitMs = limitMs;
        document.RenderPage(renderer, target, page, error);
    }
    const pdf::TPDFBitmap &bitmap = target.Bitmap();
    platform::Dib dib;
    if (bitmap.Empty()) return dib;
    bool grey = true;
    for (int y = 0; y < bitmap.Height() && grey; ++y) {
        const std::uint8_t *in = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width() && grey; ++x, in += 4) grey = in[0] == in[1] && in[1] == in[2];
    }
    dib.NewImage(bitmap.Width(), bitmap.Height(), grey ? platform::dfGray8 : platform::dfTrueColor, nullptr, dpi, dpi);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t *in = bitmap.Row(y);
        std::uint8_t *out = dib.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, in += 4) {
            if (grey) {
                out[x] = in[0];
            } else {
                out[3 * x] = in[0];
                out[3 * x + 1] = in[1];
                out[3 * x + 2] = in[2];
            }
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
    // A signature covers the file's bytes as they are: its pictures stay.
    const bool smaller = options.SmallerPictures && !result.Signed;
    bool anew = false;  // worth writing anew: a picture stored smaller, pages left out
    std::set<int> stored;  // pictures queued anew: one several pages show is stored once
    const auto storeSmaller = [&](const TScanPicture &scan) {
        if (smaller && scan.Number > 0 && stored.insert(scan.Number).second &&
            StoreSmaller(*update, document, scan.Number, scan.Generation))
            anew = true;
    };
    for (int page = 1; page <= result.Pages; ++page) {
        // The page before's objects are not kept for this one: a scan's picture alone is megabytes,
        // and the cache would keep a hundred pages' of them.
        link.Reader()->Cache().Clear();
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
        const TPageLook look = LookAtPage(document, *ref, LimitMs(pageTime));
        const bool hasText = look.HasText;
        const int dpi = look.Dpi;
        if (hasText && !options.RedoText) {
            result.PagesWithText.push_back(page);
            continue;
        }
        std::string error;
        const std::chrono::nanoseconds drawTime = pageTime - (platform::clock().threadCpuTime() - checkStart);
        platform::Dib drawn = Draw(document, *ref, makeCanvas, dpi, LimitMs(drawTime), error);
        if (drawn.Empty()) {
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
            std::async(std::launch::async, [&] { return recognition.Process(std::move(drawn)); }).get();
        if (recognised.Blank) {
            result.BlankPages.push_back(page);
            if (!options.DropBlank) storeSmaller(look.Scan);
            continue;
        }
        if (!recognised.Recognised || recognised.Words.empty()) {
            storeSmaller(look.Scan);
            result.PagesWithoutText.push_back(page);
            result.Problems.push_back(recognised.Problem.empty() ? "kein Text erkannt" : recognised.Problem);
            continue;
        }
        if (options.Straighten && !hasText && (recognised.Turned != 0 || recognised.Skew != 0)) {
            bool grey = true;
            const platform::Dib &image = recognised.Image;
            std::string jpeg = JpegOf(image, kPictureJpegQuality, &grey);
            const double points = 72.0 / dpi;
            update->ReplacePagePicture(page - 1, std::move(jpeg), image.Width(), image.Height(), grey,
                                       image.Width() * points, image.Height() * points);
            update->AddTextLayer(page - 1, PageWords(recognised.Words, dpi, dpi));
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
            straightened ? PageWords(recognised.Words, dpi, dpi)
            : turned     ? WordsOnTurnedPage(recognised, dpi)
                         : WordsOnPageAsItStands(recognised, dpi);
        if (hasText)
            update->ReplaceTextLayer(page - 1, words);
        else
            update->AddTextLayer(page - 1, words);
        storeSmaller(look.Scan);
        layered = true;
    }
    if (options.DropBlank && !options.InPlace && !result.BlankPages.empty()) {
        std::set<int> dropped;
        for (const int page : result.BlankPages) dropped.insert(page - 1);
        try {
            update->DropPages(dropped);
            layered = true;
            // Written anew, the file sheds the pages' pictures too.
            anew = anew || smaller;
        } catch (const std::exception &error) {
            throw platform::Exception(path + ": leere Seiten können nicht weggelassen werden: " + error.what());
        }
    }
    if (anew) {
        // The file written anew drops the pictures' old bytes; where its copied objects come to
        // more than the original with a tail (a file packed in object streams), the tail serves.
        std::string whole;
        try {
            whole = update->FinishWhole([&clock] { return clock.TimeLeft(); });
        } catch (const std::exception &) {
            // A file that cannot be written anew (its catalog written into the trailer) keeps its
            // bytes and gets the tail.
        }
        if (whole.empty() && !clock.TimeLeft()) throw platform::Exception(path + ": " + OutOfReadingTime(budget));
        if (layered) result.Tail = update->Finish();
        if (!whole.empty() && whole.size() < result.OriginalSize + result.Tail.size()) {
            result.Whole = std::move(whole);
            result.Tail.clear();
        }
        return result;
    }
    if (layered) result.Tail = update->Finish();
    return result;
}

}  // namespace ocr
