// A whole file through the facade and the document: opened, counted, every page rendered at 36 DPI
// to every output the renderer has: a canvas that draws nothing (the drawing back end has its own
// tests; this one is about the engine's reading), the EPS writer's output over an emitter that
// keeps nothing, and the do-nothing output.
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
#include "pdf/render/eps_output.h"
#include "pdf/render/pdf_renderer.h"

namespace {

// Pages of one input rendered at most: enough for every road, bounded for the fuzzer's time.
constexpr int kMaxPages = 16;
// The work of one render, and the time all renders of one input may take together: a hostile
// page ends its render early instead of spending the renderer's whole budget.
constexpr std::int64_t kMaxTokens = 300'000;
constexpr std::int64_t kRenderMs = 250;
constexpr auto kInputTime = std::chrono::milliseconds(1500);

class NoEPS : public pdf::TPDFEPSEmitter {
public:
    void EmitSave() override {}
    void EmitRestore() override {}
    void EmitConcat(const pdf::TPDFMatrix &) override {}
    void EmitLineWidth(double) override {}
    void EmitLineCap(int) override {}
    void EmitLineJoin(int) override {}
    void EmitNewPath() override {}
    void EmitMoveTo(double, double) override {}
    void EmitLineTo(double, double) override {}
    void EmitCurveTo(double, double, double, double, double, double) override {}
    void EmitCurveFromCurrent(double, double, double, double) override {}
    void EmitCurveToEnd(double, double, double, double) override {}
    void EmitClosePath() override {}
    void EmitColor(std::string_view) override {}
    void EmitFill(bool) override {}
    void EmitStroke() override {}
    void EmitClip(bool) override {}
    void EmitImage(const pdf::TPDFBitmap &, const std::string &) override {}
};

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
    NoEPS emitter;
    pdf::TPDFEPSOutput eps(emitter);
    pdf::TPDFRenderOutput nothing;
    pdf::TPDFRenderOutput *const outputs[] = {nullptr, &eps, &nothing};
    const int pages = std::min(facade.GetPageCount(file), kMaxPages);
    for (int p = 1; p <= pages; ++p) {
        const pdf::TPDFIndRef *ref = link ? facade.ValidPageRef(*link, facade.FindPageByIndex(file, p)) : nullptr;
        if (!ref)
            continue;
        for (pdf::TPDFRenderOutput *output : outputs) {
            if (std::chrono::steady_clock::now() - start > kInputTime)
                return 0;
            pdf::TPDFRenderer renderer;
            renderer.DPI = 36;
            renderer.TimeLimitMs = kRenderMs;
            renderer.Interpreter().MaxTokens = kMaxTokens;
            renderer.Output = output;
            renderer.MakeCanvas = [](pdf::TPDFBitmap &, const pdf::TGDIPlusSettings &) {
                return std::unique_ptr<pdf::TPDFGenericCanvas>(std::make_unique<pdf::TPDFNullCanvas>(true));
            };
            link->Document()->RenderPage(*ref, renderer);
        }
    }
    return 0;
}
