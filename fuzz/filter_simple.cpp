// RunLengthDecode and ASCIIHexDecode on any bytes.
#include "pdf/filters/simple_filters.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    pdf::RunLengthDecode(bytes, 16 << 20);
    pdf::ASCIIHexDecode(bytes);
    return 0;
}
