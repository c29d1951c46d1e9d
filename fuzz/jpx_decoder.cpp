// A JPEG 2000 file (JP2 or a bare codestream) through the codec alone. The input's length picks
// the options, so the reduced decode of an image shown small and the raw indices of a palette run
// as often as the whole decode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/images/jpx_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    pdf::TJPXOptions options;
    if (size % 2 == 1) {
        options.minWidth = 1 + static_cast<int>(size % 61);
        options.minHeight = 1 + static_cast<int>(size % 37);
    }
    options.rawIndices = size % 3 == 0;
    pdf::TJPXPixels pixels;
    std::string error;
    if (!pdf::DecodeJPXSamples(bytes, options, pixels, error)) {
        if (error.empty())
            __builtin_trap();  // a refusal always says why
        return 0;
    }
    const auto pixelCount = static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height);
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.samples.size() != pixelCount * static_cast<std::size_t>(pixels.components) ||
        (!pixels.alpha.empty() && pixels.alpha.size() != pixelCount))
        __builtin_trap();
    return 0;
}
