// Fax data of every coding through the CCITT decoder; the first two bytes choose the parameters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/images/ccitt_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    pdf::TCCITTParams p;
    p.K = static_cast<int>(data[0] % 3) - 1;
    p.EncodedByteAlign = (data[0] & 4) != 0;
    p.BlackIs1 = (data[0] & 8) != 0;
    p.Columns = (data[1] + 1) * 8;
    p.Rows = 1 + (data[0] >> 4) * 16;
    std::vector<std::uint8_t> rows;
    pdf::DecodeCCITTFax(std::string(reinterpret_cast<const char *>(data + 2), size - 2), p, rows);
    return 0;
}
