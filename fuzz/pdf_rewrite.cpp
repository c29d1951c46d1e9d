// A file written anew from a damaged or hostile one: text layers queued on its first pages, its
// pictures stored again smaller where they can be, a page left out, the whole file written and
// opened again. Pictures of more than a million pixels are left out here: the program's reading
// budget bounds those, and they would only make every run slow.
#include "ocr/pdf_page_pictures.h"
#include "pdf/document/smart_pdf_document.h"
#include "pdf/document/smart_pdf_link.h"
#include "pdf/objects/objects.h"
#include "pdf/writer/incremental_update.h"
#include "platform/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

constexpr int kObjects = 200;        // the object numbers tried as pictures
constexpr int kWrittenObjects = 5000;  // the objects the whole file may take
constexpr std::int64_t kPicturePixels = 1 << 20;

bool SmallPicture(pdf::TSmartPDFDocument &document, int number)
{
    const pdf::TPDFObjectHold held = document.Fetch(number, 0);
    const auto *stream = pdf::pdf_cast<pdf::TPDFStream>(held.get());
    if (stream == nullptr) return false;
    const std::int64_t width = stream->Dictionary().GetInteger("Width", 0);
    const std::int64_t height = stream->Dictionary().GetInteger("Height", 0);
    return width > 0 && height > 0 && width <= kPicturePixels / height;
}

void Rewrite(const std::string &path)
{
    pdfwriter::TPDFIncrementalUpdate update(path);
    const int pages = std::min(update.PageCount(), 4);
    for (int page = 0; page < pages; ++page) update.AddTextLayer(page, {{"Straße", 10, 10, 60, 22, 20, 0}});
    for (int number = 1; number <= kObjects; ++number)
        if (SmallPicture(update.Document(), number)) ocr::StoreSmaller(update, update.Document(), number, 0);
    if (pages > 1) {
        try {
            update.DropPages({1});
        } catch (const std::exception &) {
            // A tree the pages cannot be left out of: the rest is still written.
        }
    }
    int written = 0;
    const std::string whole = update.FinishWhole([&written] { return ++written <= kWrittenObjects; });
    if (whole.empty()) return;
    platform::TMemoryStream stream(whole);
    pdf::TSmartPDFLink link(stream, "");
    if (link.OK())
        for (int page = 1; page <= std::min(link.Document()->GetPageCount(), 4); ++page) link.Document()->GetPageRef(page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = "/tmp/fuzz_pdf_rewrite." + std::to_string(getpid()) + ".pdf";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    try {
        Rewrite(path);
    } catch (const std::exception &) {
        // Refused or unreadable: a reason, never a crash.
    }
    return 0;
}
