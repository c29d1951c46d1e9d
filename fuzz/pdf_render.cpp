// A whole file through the facade and the document: opened, counted, every page rendered at 36 DPI
// to every target the renderer has: a canvas that draws nothing (the drawing back end has its own
// tests; this one is about the engine's reading), EPS, the text funnel (both modes), the image
// list and the do-nothing output, and written as GIF at 9 DPI.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "pdf/canvas/null_canvas.h"
#include "fuzz/fuzz_document.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/bitmap_target.h"
#include "pdf/render/targets/eps_target.h"
#include "pdf/render/targets/funnel_target.h"
#include "pdf/render/targets/output_target.h"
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
    TFuzzDocument doc;
    if (!doc.Open("pdf_render", data, size))
        return 0;
    pdf::TPDFRenderOutput nothing;
    const auto canvas = [](pdf::TPDFBitmap &, const pdf::TGDIPlusSettings &) {
        return std::unique_ptr<pdf::TPDFGenericCanvas>(std::make_unique<pdf::TPDFNullCanvas>(true, true));
    };
    // Every target, and an output that takes everything without drawing.
    using TMake = std::function<std::unique_ptr<pdf::TPDFRenderTarget>(int page)>;
    const TMake targets[] = {
        [&](int) { return std::make_unique<pdf::TPDFBitmapTarget>(canvas, pdf::TGDIPlusSettings{}); },
        [](int) { return std::make_unique<pdf::TPDFEPSTarget>(); },
        [](int page) {
            auto funnel = std::make_unique<pdf::TPDFFunnelTarget>();
            funnel->TextFunnel().SeparateRuns = page % 2 == 0;
            return funnel;
        },
        [](int) { return std::make_unique<pdf::TPDFImageListTarget>(); },
        [&](int) { return std::make_unique<pdf::TPDFOutputTarget>(nothing); },
    };
    const int pages = doc.Pages(kMaxPages);
    for (int p = 1; p <= pages; ++p) {
        const pdf::TPDFIndRef *ref = doc.PageRef(p);
        if (!ref)
            continue;
        for (const TMake &make : targets) {
            if (std::chrono::steady_clock::now() - start > kInputTime)
                return 0;
            pdf::TPDFRenderer renderer;
            renderer.Options.DPI = 36;
            renderer.Options.TimeLimitMs = kRenderMs;
            renderer.Context().Budget.MaxTokens = kMaxTokens;
            const std::unique_ptr<pdf::TPDFRenderTarget> target = make(p);
            std::string error;
            doc.link->Document()->RenderPage(renderer, *target, *ref, error);
        }
        if (std::chrono::steady_clock::now() - start > kInputTime)
            return 0;
        platform::TMemoryStream gif;
        doc.facade.RenderPageImage(doc.file, doc.facade.FindPageByIndex(doc.file, p), pdf::ooGIF, 9, gif);
    }
    return 0;
}
