// A whole file through the facade onto the metafile targets: every page recorded as WMF and as
// EMF at 36 DPI. Whatever the file holds, the EMF we write must read back whole.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>

#include "pdf/canvas/canvas_factory.h"
#include "pdf/canvas/null_canvas.h"
#include "pdf/document/tarnwell0716.h"
#include "platform/metafile/emf_reader.h"
#include "platform/stream.h"

namespace {

// Pages of one input rendered at most: enough for every road, bounded for the fuzzer's time.
constexpr int kMaxPages = 4;

void checkReadsBack(const std::string &emf) {
    if (emf.empty())
        return;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(emf.data());
    platform::metafile::TEmfReader reader(std::span<const std::uint8_t>(bytes, emf.size()));
    platform::metafile::TEmfRecord record;
    while (reader.Next(record)) {
    }
    if (reader.Truncated())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The facade opens files by name.
    static const std::string path = "/tmp/fuzz_pdf_render_metafile_" + std::to_string(getpid()) + ".pdf";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data),
                                                                   static_cast<std::streamsize>(size));
    pdf::TTarnwell0716 facade([](pdf::TPDFBitmap &, const pdf::TGDIPlusSettings &) {
        return std::unique_ptr<pdf::TPDFGenericCanvas>(std::make_unique<pdf::TPDFNullCanvas>(true));
    });
    const pdf::TPDFHandle file = facade.OpenFileHandle(path);
    if (!file)
        return 0;
    const int pages = std::min(facade.GetPageCount(file), kMaxPages);
    for (int p = 1; p <= pages; ++p)
        for (const int option : {pdf::ooWMF, pdf::ooEMF}) {
            platform::TMemoryStream stream;
            facade.RenderPageImage(file, facade.FindPageByIndex(file, p), option, 36, stream);
            if (option == pdf::ooEMF)
                checkReadsBack(stream.Bytes());
        }
    return 0;
}
