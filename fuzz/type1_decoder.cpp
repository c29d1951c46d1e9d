// Type 1 font programs from embedded FontFile streams: split, tokenize, decrypt, translate, draw.

#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/canvas/null_canvas.h"
#include "pdf/fonts/type1_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    pdf::TPDFType1Decoder decoder;
    // The font bytes are loaded first, then the program and then the private part are read from
    // them, before any glyph is drawn.
    decoder.LoadFontFile(bytes, 0, 0, 0);
    decoder.LoadType1Program();
    decoder.LoadPrivatePart();
    pdf::TPDFNullCanvas canvas;
    std::size_t drawn = 0;
    for (const auto &name : decoder.CharStringNames()) {
        // At most 64 glyphs are drawn, bounding the time per input.
        if (++drawn > 64)
            break;
        decoder.DrawGlyph(&canvas, pdf::TPDFMatrix{}, name, 0, 0);
    }
    return 0;
}
