// Whole files through the direct-access reader: open (with and without a password), count pages,
// look the first ones up (in order and backwards) and load every object the cross-reference table
// names, with its stream data.
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/reader/smart_pdf_reader.h"
#include "platform/stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    platform::TMemoryStream stream(std::string(reinterpret_cast<const char *>(data), size));
    for (const char *password : {"", "usr"}) {
        pdf::TSmartPDFLink link(stream, password);
        if (!link.OK())
            continue;
        pdf::TSmartPDFDocument &document = *link.Document();
        const int pages = std::min(document.GetPageCount(), 64);
        for (int page = 1; page <= pages; ++page)
            document.IsPageRef(document.GetPageRef(page));
        for (int page = pages; page >= 1; --page)
            document.GetPageRef(page);
        for (const std::int32_t n : link.Reader()->ObjectNumbers(2000)) {
            // A large stream's data stay in the file until asked for: ask.
            if (auto *stream = pdf::pdf_cast<pdf::TPDFStream>(link.Reader()->GetObject(n)))
                stream->GetRawData();
            link.Document()->GetObject(n);
            link.Document()->Resolve(n, 0);
        }
    }
    return 0;
}
