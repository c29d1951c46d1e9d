// The indexer's reading of a file's text, from the bytes it read: as a PDF page by page, or as a
// text, UTF-16 or RTF file (the first byte picks the file's name), within a small budget per file.
#include "platform/stream.h"
#include "search/indexer/text_extractor.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    static constexpr const char *kNames[] = {"a.pdf", "a.txt", "a.rtf", "a.dat"};
    platform::TMemoryStream stream(std::string(reinterpret_cast<const char *>(data) + 1, size - 1));
    search::TFileBudget budget;
    budget.pages = 16;
    budget.textBytes = std::size_t{1} << 20;
    const search::TExtractedText text = search::ExtractText(stream, kNames[data[0] % 4], budget);
    std::size_t total = 0;
    for (const search::TPageText &page : text.pages)
        total += page.text.size();
    if (total > budget.textBytes || text.pages.size() > static_cast<std::size_t>(budget.pages))
        __builtin_trap();  // past the budget
    return 0;
}
