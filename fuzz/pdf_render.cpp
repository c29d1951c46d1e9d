// A whole file through the facade: opened, counted, every page rendered at 36 DPI to a canvas that
// draws nothing (the drawing back end has its own tests; this one is about the engine's reading).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/canvas/null_canvas.h"
#include "pdf/document/tarnwell0716.h"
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
            platform::TMemoryStream stream;
            facade.RenderPageImage(file, facade.FindPageByIndex(file, p), pdf::ooBMP, 36, stream);
        }
    }
    return 0;
}
