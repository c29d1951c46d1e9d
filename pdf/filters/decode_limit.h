#pragma once

#include <cstddef>

namespace pdf {

// No decoder hands back more than this many bytes by default: a stream that would decode to more
// is taken as a decompression bomb and gives each decoder's failure result (empty data). The
// render server lives long and renders hostile files; one such stream must not exhaust memory.
constexpr std::size_t kMaxDecodedSize = std::size_t{256} << 20;

}  // namespace pdf
