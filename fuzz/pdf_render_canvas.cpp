// A whole file rendered on a real canvas: each page (up to a few) drawn by the QPainter canvas on
// a small bitmap, so that the painting of shadings, patterns, transparency groups, soft masks,
// images and annotations runs under the fuzzer, not only the engine's reading (pdf_render draws
// on a null canvas). The smooth and the plain canvas take turns by page.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/fuzz_document.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/picasso/picasso.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/bitmap_target.h"

namespace {

constexpr int kMaxPages = 4;
// The longer side of a page in pixels at most: every page is drawn, only small.
constexpr double kMaxSide = 160;
// The work of one render and the time all renders of one input may take together, far above what
// a seed needs.
constexpr std::int64_t kMaxTokens = 300'000;
constexpr std::int64_t kRenderMs = 400;
constexpr auto kInputTime = std::chrono::milliseconds(2000);

// The bitmap target at a resolution lowered until the page fits kMaxSide.
class SmallBitmapTarget : public pdf::TPDFBitmapTarget {
public:
    using TPDFBitmapTarget::TPDFBitmapTarget;
    bool Prepare(const pdf::TPDFPageSetup &page, pdf::TPDFPageFrame &frame, pdf::TRenderProblem &error) override {
        pdf::TPDFPageSetup small = page;
        const double side = std::max(std::abs(page.box.w), std::abs(page.box.h)) * page.dpi / 72;
        if (side > kMaxSide)
            small.dpi = page.dpi * kMaxSide / side;
        return TPDFBitmapTarget::Prepare(small, frame, error);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto start = std::chrono::steady_clock::now();
    TFuzzDocument doc;
    if (!doc.Open("pdf_render_canvas", data, size))
        return 0;
    const int pages = doc.Pages(kMaxPages);
    for (int p = 1; p <= pages; ++p) {
        if (std::chrono::steady_clock::now() - start > kInputTime)
            return 0;
        const pdf::TPDFIndRef *ref = doc.PageRef(p);
        if (!ref)
            continue;
        pdf::TGDIPlusSettings settings;
        settings.UseGDIPlus = p % 2 == 1;
        settings.AntiAlias = p % 4 != 2;
        pdf::TPDFRenderer renderer;
        renderer.Options.DPI = 72;
        renderer.Options.TimeLimitMs = kRenderMs;
        renderer.Context().Budget.MaxTokens = kMaxTokens;
        SmallBitmapTarget target(pdf::PicassoCanvasFactory(), settings);
        std::string error;
        doc.link->Document()->RenderPage(renderer, target, *ref, error);
    }
    return 0;
}
