// A whole file through the facade and the document onto the metafile targets: every page recorded
// as WMF and as EMF at 36 DPI. Whatever the file holds, the EMF we write must read back whole.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/fuzz_document.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/document/tarnwell0716.h"
#include "pdf/render/pdf_renderer.h"
#include "pdf/render/targets/metafile_target.h"
#include "platform/metafile/emf_reader.h"

namespace {

// Pages of one input rendered at most: enough for every road, bounded for the fuzzer's time.
constexpr int kMaxPages = 4;
// The work, time and output of one render, and the time all renders of one input may take: a
// hostile page ends its render early instead of spending the renderer's whole budget.
constexpr std::int64_t kMaxTokens = 300'000;
constexpr std::int64_t kRenderMs = 250;
constexpr std::int64_t kMaxBytes = std::int64_t{4} << 20;
constexpr auto kInputTime = std::chrono::milliseconds(1500);

void checkReadsBack(const std::vector<std::uint8_t> &emf) {
    if (emf.empty())
        return;
    platform::metafile::TEmfReader reader(std::span<const std::uint8_t>(emf.data(), emf.size()));
    platform::metafile::TEmfRecord record;
    while (reader.Next(record)) {
    }
    if (reader.Truncated())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto start = std::chrono::steady_clock::now();
    TFuzzDocument doc;
    if (!doc.Open("pdf_render_metafile", data, size))
        return 0;
    const int pages = doc.Pages(kMaxPages);
    for (int p = 1; p <= pages; ++p) {
        const pdf::TPDFIndRef *ref = doc.PageRef(p);
        if (!ref)
            continue;
        for (const auto kind : {pdf::TPDFMetafileTarget::kWMF, pdf::TPDFMetafileTarget::kEMF}) {
            if (std::chrono::steady_clock::now() - start > kInputTime)
                return 0;
            pdf::TPDFRenderer renderer;
            renderer.Options.DPI = 36;
            renderer.Options.TimeLimitMs = kRenderMs;
            renderer.Options.MaxVectorBytes = kMaxBytes;
            renderer.Context().Budget.MaxTokens = kMaxTokens;
            pdf::TPDFMetafileTarget target(kind);
            std::string error;
            doc.link->Document()->RenderPage(renderer, target, *ref, error);
            if (kind == pdf::TPDFMetafileTarget::kEMF)
                checkReadsBack(target.Metafile());
        }
    }
    return 0;
}
