#pragma once

#include <algorithm>
#include <cstddef>

namespace pdf {

// No decoder hands back more than this many bytes by default: a stream that would decode to more
// is taken as a decompression bomb and gives each decoder's failure result (empty data). The
// render server lives long and renders hostile files; one such stream must not exhaust memory.
constexpr std::size_t kMaxDecodedSize = std::size_t{256} << 20;

// A whole filter chain produces at most this many bytes per byte of its input (all steps together,
// and never more than kMaxDecodedSize). No single filter expands further: Flate at most about
// 1032 to 1, LZW with its 12-bit table about 2730 to 1, RunLength 64 to 1; and real chains do not
// compound expansions (compressed data does not compress again). A chain of expanding filters (LZW
// on LZW on ...) is a bomb, and this keeps its work proportional to its size.
constexpr std::size_t kMaxChainExpansion = 4096;
// The budget of very short streams.
constexpr std::size_t kMinChainBudget = std::size_t{64} << 10;

// The budget of a chain over input bytes.
constexpr std::size_t ChainBudget(std::size_t input, std::size_t cap = kMaxDecodedSize) {
    const std::size_t scaled = input > cap / kMaxChainExpansion ? cap : input * kMaxChainExpansion;
    return std::min(cap, std::max(kMinChainBudget, scaled));
}

}  // namespace pdf
