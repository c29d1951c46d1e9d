// An embedded JBIG2 stream through the codec alone, with or without a globals stream: the first
// two bytes (big-endian) are the length of the globals that follow, 0 for none; the rest is the
// image's own data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/images/jbig2_codec.h"

namespace {

// Far above what a seed needs, far below the fuzzer's memory limit.
constexpr std::size_t kMemoryLimit = std::size_t{256} << 20;

// A work budget, as a render grants one, but of a size the fuzzer can afford: under the sanitizers
// a million decoded pixels (refined ones the slowest) take half a second, so an input slower than that has work the budget
// does not count, where a render's budget would hide it behind counted work for many seconds.
struct Budget : pdf::TPDFDecodeProgress {
    std::int64_t left = 1'000'000;
    bool Advance(std::int64_t work) override {
        left -= work;
        return left >= 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const std::size_t globalsLength = std::size_t{data[0]} << 8 | data[1];
    if (globalsLength > size - 2)
        return 0;
    const std::string globals(reinterpret_cast<const char *>(data) + 2, globalsLength);
    const std::string page(reinterpret_cast<const char *>(data) + 2 + globalsLength, size - 2 - globalsLength);
    pdf::TJBIG2Page out;
    std::string error;
    Budget budget;
    if (!pdf::DecodeJBIG2Page(page, globals, out, error, kMemoryLimit, &budget)) {
        if (error.empty())
            __builtin_trap();  // a refusal always says why
        return 0;
    }
    if (out.width <= 0 || out.height <= 0 || out.stride < static_cast<std::size_t>(out.width + 7) / 8 ||
        out.rows.size() != out.stride * static_cast<std::size_t>(out.height))
        __builtin_trap();
    return 0;
}
