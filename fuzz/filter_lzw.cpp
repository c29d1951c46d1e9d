// LZW decoding of any bytes in every bit order and code-size variant (chosen by the first byte).
#include "pdf/filters/lzw.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    pdf::TPDFLZWDecompressor lzw;
    lzw.msbFirst = !(data[0] & 1);
    lzw.earlyChange = !(data[0] & 2);
    lzw.initialCodeSize = data[0] & 4 ? 9 : (data[0] >> 3) % 14;
    lzw.limit = 16 << 20;
    lzw.Decompress(std::string_view(reinterpret_cast<const char *>(data + 1), size - 1));
    return 0;
}
