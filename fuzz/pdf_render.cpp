// A whole file through the facade: opened, counted, every page rendered at 36 DPI to a canvas that
// draws nothing (the drawing back end has its own tests; this one is about the engine's reading),
// written as EPS and as GIF (at 9 DPI), and read into the text funnel and the image list.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <utility>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/canvas/null_canvas.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/render/pdf_renderer.h"
#include "platform/stream.h"

namespace {

// Pages of one input rendered at most: enough for every road, bounded for the fuzzer's time.
constexpr int kMaxPages = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The facade opens files by name.
    static const std::string path = "/tmp/fuzz_pdf_render_" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                   static_cast<std::streamsize>(size));
    pdf::TTarnwell0716 facade([](pdf::TPDFBitmap &, const pdf::TGDIPlusSettings &) {
        return std::unique_ptr<pdf::TPDFGenericCanvas>(std::make_unique<pdf::TPDFNullCanvas>(true));
    });
    const pdf::TPDFHandle file = facade.OpenFileHandle(path);
    if (file) {
        const int pages = std::min(facade.GetPageCount(file), kMaxPages);
        for (int p = 1; p <= pages; ++p) {
            const pdf::TPDFHandle page = facade.FindPageByIndex(file, p);
            for (const auto &[option, dpi] : {std::pair{pdf::ooBMP, 36}, {pdf::ooEPS, 72}, {pdf::ooGIF, 9}}) {
                platform::TMemoryStream stream;
                facade.RenderPageImage(file, page, option, dpi, stream);
            }
        }
    }
    pdf::TSmartPDFLink link(path, "", true);
    if (link.OK()) {
        const int pages = std::min(link.Document()->GetPageCount(), kMaxPages);
        for (int p = 1; p <= pages; ++p) {
            const pdf::TPDFIndRef *page = link.Document()->GetPageRef(p);
            if (!page)
                continue;
            for (const int target : {pdf::TPDFRenderer::tgFunnel, pdf::TPDFRenderer::tgImageList}) {
                pdf::TPDFRenderer renderer;
                pdf::TPDFImageList images;
                renderer.Target = target;
                renderer.ImageList = &images;
                renderer.TextFunnel().SeparateRuns = p % 2 == 0;
                std::string error;
                link.Document()->RenderPage(renderer, *page, error);
            }
        }
    }
    return 0;
}
