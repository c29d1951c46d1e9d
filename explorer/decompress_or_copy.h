#pragma once

#include "platform/stream.h"

#include <cstdint>

namespace explorer {

// Inflated data larger than this are not an order list but a bomb: read the bytes as they are.
inline constexpr std::int64_t kMaxInflatedSize = std::int64_t(128) << 20;

// Target := Source inflated (a zlib header is tried first, then a gzip header) and true; when
// Source is not one whole compressed stream (or inflates past the cap), Target := a plain copy of
// Source and false. Both positions end at 0.
bool DecompressOrCopy(platform::TMemoryStream &source, platform::TMemoryStream &target,
                      std::int64_t maxInflated = kMaxInflatedSize);

}  // namespace explorer
