// An image XObject through the decoder: the input is the image dictionary's text, a line
// "stream", and the raw data. Every reference resolves to the image itself, so masks and lookups
// that point back at it are exercised too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/canvas/null_canvas.h"
#include "pdf/images/image_decoder.h"
#include "pdf/objects/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t split = input.find("\nstream\n");
    if (split == std::string_view::npos)
        return 0;
    pdf::TPDFStructure structure;
    auto *dict = pdf::pdf_cast<pdf::TPDFDictionary>(structure.ParseObject(input.substr(0, split)));
    if (!dict)
        return 0;
    pdf::TPDFStream *stream = structure.NewStream(std::string(input.substr(split + 8)));
    stream->SetDictionary(*dict);
    // A budget as a render's, of a size the fuzzer can afford (see the JBIG2 decoder's target).
    struct Budget : pdf::TPDFDecodeProgress {
        std::int64_t left = 1'000'000;
        bool Advance(std::int64_t work) override {
            left -= work;
            return left >= 0;
        }
    } budget;
    pdf::TPDFImageDecoder decoder;
    decoder.Progress = &budget;
    pdf::TPDFLookupResolver toStream([stream](std::int32_t, std::int32_t) -> pdf::TPDFObject * { return stream; });
    decoder.OnResolve = &toStream;
    decoder.SetMaskColor(0x336699);
    // Inputs of odd length are shown a few pixels small: their rows are reduced while decoded.
    if (size % 2 == 1) {
        decoder.ShownWidth = 1 + static_cast<int>(size % 7);
        decoder.ShownHeight = 1 + static_cast<int>(size % 5);
    }
    decoder.SetImage(stream);
    pdf::TPDFNullCanvas canvas;
    decoder.Draw(canvas, {100, 0, 0, -100, 0, 100});
    decoder.GetBitmapBytes();
    return 0;
}
