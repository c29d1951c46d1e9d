// ASCII85 decoding of any text, and encoding that must decode back.
#include "pdf/filters/ascii85.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    pdf::ASCII85DecodeText(bytes);
    if (pdf::ASCII85DecodeText(pdf::ASCII85EncodeText(bytes)) != bytes)
        std::abort();
    return 0;
}
