#pragma once

#include "pdf/filters/decode_limit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// The LZW decoder of LZWDecode streams (and of TIFF-style least-significant-bit-first data).
class TPDFLZWDecompressor {
public:
    bool msbFirst = true;        // bit order: most significant bit first
    bool earlyChange = true;     // code size grows one code early, as PDF's default
    std::uint32_t initialCodeSize = 9;
    std::size_t limit = kMaxDecodedSize;

    // The decoded bytes; decoding ends at the end-of-information code or when the data runs out.
    // Empty when the output would pass limit.
    std::string Decompress(std::string_view data);

private:
    void Reset();
    std::uint32_t ReadCode();
    bool AppendOutput(std::uint32_t code);
    void SetCodeSize(std::uint32_t size);

    std::string_view input_;
    std::size_t bitPos_ = 0;  // bits consumed from input_
    std::uint32_t codeSize_ = 9, mask_ = 0, clearCode_ = 256, endCode_ = 257, nextCode_ = 258, changeCode_ = 510;
    std::string output_;
    // Entries above 257 are always a run of earlier output: where it starts and how long it is.
    struct Entry {
        std::size_t start = 0;
        std::size_t length = 0;
    };
    std::vector<Entry> table_;
};

}  // namespace pdf
