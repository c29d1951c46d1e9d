// ToUnicode CMaps and CID width arrays from the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/to_unicode_cmap.h"
#include "pdf/objects/objects.h"
#include "pdf/objects/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::vector<pdf::TUnicodeRange> ranges;
    pdf::ParseToUnicodeCMap(text, ranges);
    pdf::MapUnicodeRanges(ranges);
    for (std::uint32_t code : {0u, 0x41u, 0x100u, 0xFFFFu, 0xFFFFFFFFu})
        pdf::UnicodeOfCode(ranges, code);
    pdf::TPDFStructure structure;
    if (const auto *w = pdf::pdf_cast<pdf::TPDFArray>(structure.ParseObject(text))) {
        const auto widths = pdf::ParseCIDWidths(*w, 1000);
        for (std::uint32_t cid = 0; cid < 70000; cid += 331)
            widths->Width(cid);
    }
    return 0;
}
