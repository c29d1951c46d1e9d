// ToUnicode CMaps, the CMaps that encode composite fonts (and strings read through them) and CID
// width and vertical metric arrays from the same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/fonts/cid_widths.h"
#include "pdf/fonts/encoding_cmap.h"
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
    // A CMap that uses itself as often as the chain allows.
    pdf::TCMapFinder self;
    self = [&](std::string_view, int depth) { return pdf::TPDFCMap::Parse(text, "", "", self, depth); };
    const auto cmap = pdf::TPDFCMap::Parse(text, "", "", self, 0);
    for (std::size_t pos = 0, codes = 0; pos < text.size() && codes < 4096; ++codes)
        cmap->Next(text, pos);
    pdf::TPDFStructure structure;
    if (const auto *w = pdf::pdf_cast<pdf::TPDFArray>(structure.ParseObject(text))) {
        const auto widths = pdf::ParseCIDWidths(*w, 1000);
        const auto vertical = pdf::ParseCIDVerticalMetrics(w, w);
        for (std::uint32_t cid = 0; cid < 70000; cid += 331) {
            widths->Width(cid);
            vertical->Find(cid, 1000);
        }
    }
    return 0;
}
