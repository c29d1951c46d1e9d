// A run of page texts as a damaged or hostile embedded index could hold it: refused, or read
// within its bytes; what is read packs back to the same pages, and the reader a query uses gives
// the same.
#include "search/index/page_runs.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string packed(reinterpret_cast<const char *>(data), size);
    const std::optional<std::vector<search::TPageText>> pages = search::UnpackPageRun(packed);
    search::TPageRunReader reader([&](std::int64_t) { return std::optional(packed); });
    const std::optional<std::vector<search::TPageText>> read = reader.Pages(1);
    if (!pages) {
        if (read)
            __builtin_trap();  // the reader took what the run's own check refused
        return 0;
    }
    if (read != pages)
        __builtin_trap();
    if (search::UnpackPageRun(search::PackPageRun(*pages)) != pages)
        __builtin_trap();  // a page's text or number changed on the way back
    return 0;
}
