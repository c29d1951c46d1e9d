// Inflate, both contracts, and the predictors behind it with parameters from the first bytes.
#include "pdf/filters/flate.h"
#include "pdf/filters/predictor.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4)
        return 0;
    constexpr std::size_t kLimit = 8 << 20;
    const std::string_view z(reinterpret_cast<const char *>(data + 4), size - 4);
    const std::string strict = pdf::FlateDecode(z, kLimit);
    const std::string prefix = pdf::FlateDecodeKeepPrefix(z, kLimit);
    // A stream that inflates whole gives the same bytes both ways.
    if (!strict.empty() && strict != prefix)
        std::abort();
    pdf::TPDFPredictorParams p;
    p.Predictor = data[0] % 2 ? 2 : 10 + data[0] % 6;
    p.Colors = data[1] % 5;
    p.BitsPerComponent = 1 << (data[2] % 5);
    p.Columns = data[3] * 3 - 5;
    std::string out;
    pdf::UndoPredictor(z, p, out, kLimit);
    if (!pdf::FlateEncode(prefix).empty() && pdf::FlateDecode(pdf::FlateEncode(prefix)) != prefix)
        std::abort();
    return 0;
}
