// Content text through the inline-image reader and every image it finds through the decoder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf/canvas/null_canvas.h"
#include "pdf/images/image_decoder.h"
#include "pdf/images/inline_image.h"
#include "pdf/objects/structure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view content(reinterpret_cast<const char *>(data), size);
    pdf::TPDFStructure structure;
    auto *resources = pdf::pdf_cast<pdf::TPDFDictionary>(
        structure.ParseObject("<< /ColorSpace << /CS0 [/Indexed /DeviceRGB 1 <ff000000ff00>] "
                              "/CS1 [/ICCBased 9 0 R] /CS2 /DeviceCMYK >> >>"));
    std::size_t position = 0;
    for (int images = 0; images < 8; ++images) {
        const std::size_t bi = content.find("BI", position);
        if (bi == std::string_view::npos)
            break;
        position = bi;
        pdf::TPDFInlineImage image;
        if (!pdf::ReadInlineImage(content, position, image, nullptr, resources)) {
            position = bi + 2;
            continue;
        }
        pdf::TPDFImageDecoder decoder;
        decoder.LoadInlineImage(image);
        pdf::TPDFNullCanvas canvas;
        decoder.Draw(canvas, {10, 0, 0, 10, 0, 0});
    }
    return 0;
}
