// A whole file through the facade: opened, counted, every page rendered at 36 DPI to a canvas that
// draws nothing (the drawing back end has its own tests; this one is about the engine's reading).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/document/tarnwell0716.h"
#include "platform/stream.h"

namespace {

class NullCanvas final : public pdf::TPDFGenericCanvas {
public:
    void BeginPath() override {}
    void MoveTo(double, double) override {}
    void LineTo(double, double) override {}
    void CurveTo(double, double, double, double, double, double) override {}
    void QuadCurveTo(double, double, double, double) override {}
    void ClosePath() override {}
    void StrokePath() override {}
    void FillPath() override {}
    void FillStrokePath() override {}
    void DrawImage(const pdf::TPDFBitmap &, double, double, double, double, double, double) override {}
    void SetFillColor(platform::TColor) override {}
    void SetStrokeColor(platform::TColor) override {}
    void SetLineWidth(double) override {}
    void SetLineCap(int) override {}
    void SetLineJoin(int) override {}
    void SetDash(const std::vector<float> &, double) override {}
    void SetStrokeAlpha(double) override {}
    void SetFillAlpha(double) override {}
    void SetFillMode(int) override {}
    void Clip(int) override {}
    void FlushPath() override {}
    int SaveClip() override { return 0; }
    void RestoreClip(int) override {}
    int SaveState() override { return 0; }
    void RestoreState(int) override {}
    void DrawBitmapRect(const pdf::TPDFBitmap &, double, double, double, double) override {}
    // Says it keeps glyphs, so text takes the glyph-by-glyph road (outlines and Type 3 drawings
    // still run, through the defaults).
    bool CachesGlyphs() const override { return true; }
};

// Pages of one input rendered at most: enough for every road, bounded for the fuzzer's time.
constexpr int kMaxPages = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool installed = [] {
        pdf::InstallCanvasFactory([](pdf::TPDFBitmap &, const pdf::TGDIPlusSettings &) {
            return std::unique_ptr<pdf::TPDFGenericCanvas>(std::make_unique<NullCanvas>());
        });
        return true;
    }();
    (void)installed;
    // The facade opens files by name.
    static const std::string path = "/tmp/fuzz_pdf_render_" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                   static_cast<std::streamsize>(size));
    pdf::TTarnwell0716 facade;
    const pdf::TPDFHandle file = facade.OpenFileHandle(path);
    if (file) {
        const int pages = std::min(facade.GetPageCount(file), kMaxPages);
        for (int p = 1; p <= pages; ++p) {
            platform::TMemoryStream stream;
            facade.RenderPageImage(file, facade.FindPageByIndex(file, p), pdf::ooBMP, 36, stream);
        }
    }
    return 0;
}
