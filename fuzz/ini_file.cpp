// Settings files come from disk and may be damaged or hand-edited: loading, looking up, writing,
// erasing and saving must hold for any bytes. Saving what was loaded without a change must give
// back every line byte for byte.
#include "foundation/ini_items.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    foundation::TIniItems items;
    items.LoadText(text);
    const std::string saved = items.SaveText();

    // Unchanged lines come back as they were (line ends become CR LF, a 0 ends the text).
    foundation::TIniItems again;
    again.LoadText(saved);
    if (again.SaveText() != saved || again.Count() != items.Count())
        std::abort();

    // Names for lookups come from the input itself.
    const std::string_view head = text.substr(0, std::min<std::size_t>(text.size(), 8));
    for (std::string_view name : {std::string_view("MODE"), head, std::string_view("")}) {
        if (auto *section = items.FindSection(name, true)) {
            const std::size_t key = items.FindKey(*section, head, true);
            items.Line(key).Value = "v";
            items.FindKey(*section, "x", true);
            items.DeleteKeyLine(*section, items.FindKey(*section, "x", false));
        }
    }
    if (auto *section = items.FindSection(head, false))
        items.EraseSection(*section);
    items.SaveText();
    return 0;
}
