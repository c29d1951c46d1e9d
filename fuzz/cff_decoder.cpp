// CFF font programs (bare or in an OpenType wrapper): tables, charsets, Type 2 charstrings.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/canvas/null_canvas.h"
#include "pdf/fonts/cff_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    pdf::TPDFCFFDecoder decoder;
    decoder.LoadCFF(bytes);
    pdf::TPDFNullCanvas canvas;
    std::size_t drawn = 0;
    for (const auto &name : decoder.CharStringNames()) {
        if (++drawn > 64)
            break;
        decoder.DrawGlyph(&canvas, pdf::TPDFMatrix{}, name, 0, 0);
    }
    return 0;
}
