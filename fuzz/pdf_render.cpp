// A whole file through the facade and the document: opened, counted, every page rendered at 36 DPI
// to every target the renderer has: a canvas that draws nothing (the drawing back end has its own
// tests; this one is about the engine's reading), EPS, the text funnel (both modes), the image
// list and the do-nothing output, and written as GIF at 9 DPI.
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "pdf/canvas/null_canvas.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/render/pdf_renderer.h"
#include "platform/stream.h"

namespace {

// Pages of one input rendered at most: enough for every road, bounded for the fuzzer's time.
constexpr int kMaxPages = 16;
// The work of one render, and the time all renders of one input may take together: a hostile
// page ends its render early instead of spending the renderer's whole budget.
constexpr std::int64_t kMaxTokens = 300'000;
constexpr std::int64_t kRenderMs = 250;
constexpr auto kInputTime = std::chrono::milliseconds(1500);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto start = std::chrono::steady_clock::now();
    // The facade opens files by name.
    static const std::string path = "/tmp/fuzz_pdf_render_" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                   static_cast<std::streamsize>(size));
    pdf::TTarnwell0716 facade;
    const pdf::TPDFHandle file = facade.OpenFileHandle(path);
    pdf::TSmartPDFLink *link = file ? facade.ValidFileHandle(file) : nullptr;
    if (!link || !link->Document())
        return 0;
    pdf::TPDFRenderOutput nothing;
    const int targets[] = {pdf::TPDFRenderer::tgBitmap, pdf::TPDFRenderer::tgEPS, pdf::TPDFRenderer::tgFunnel,
                           pdf::TPDFRenderer::tgImageList, -1};
    const int pages = std::min(facade.GetPageCount(file), kMaxPages);
    for (int p = 1; p <= pages; ++p) {
        const pdf::TPDFHandle pageHandle = facade.FindPageByIndex(file, p);
        const pdf::TPDFIndRef *ref = facade.ValidPageRef(*link, pageHandle);
        if (!ref)
            continue;
        for (const int target : targets) {
            if (std::chrono::steady_clock::now() - start > kInputTime)
                return 0;
            pdf::TPDFRenderer renderer;
            pdf::TPDFImageList images;
            renderer.DPI = 36;
            renderer.TimeLimitMs = kRenderMs;
            renderer.Interpreter().MaxTokens = kMaxTokens;
            renderer.Target = target < 0 ? pdf::TPDFRenderer::tgBitmap : target;
            renderer.Output = target < 0 ? &nothing : nullptr;
            renderer.ImageList = &images;
            renderer.TextFunnel().SeparateRuns = p % 2 == 0;
            renderer.MakeCanvas = [](pdf::TPDFBitmap &, const pdf::TGDIPlusSettings &) {
                return std::unique_ptr<pdf::TPDFGenericCanvas>(std::make_unique<pdf::TPDFNullCanvas>(true));
            };
            std::string error;
            link->Document()->RenderPage(renderer, *ref, error);
        }
        if (std::chrono::steady_clock::now() - start > kInputTime)
            return 0;
        platform::TMemoryStream gif;
        facade.RenderPageImage(file, pageHandle, pdf::ooGIF, 9, gif);
    }
    return 0;
}
