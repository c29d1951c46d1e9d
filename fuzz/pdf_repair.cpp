// The reader's repair road: damaged files opened as given and again cut before their end (no
// "%%EOF", so the table is always rebuilt from a scan), then every object the table names loaded.
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void openAndWalk(const std::string &bytes) {
    platform::TMemoryStream stream(bytes);
    pdf::TSmartPDFLink link(stream, "");
    if (!link.OK())
        return;
    const std::int32_t pages = std::clamp(link.Document()->GetPageCount(), 0, 50);
    for (std::int32_t p = 1; p <= pages; ++p)
        link.Document()->GetPageRef(p);
    for (const std::int32_t n : link.Reader()->ObjectNumbers(2000))
        if (auto *stream = pdf::pdf_cast<pdf::TPDFStream>(link.Reader()->GetObject(n)))
            stream->GetRawData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    openAndWalk(bytes);
    openAndWalk(bytes.substr(0, bytes.size() - std::min<std::size_t>(bytes.size(), 8)));
    return 0;
}
