#pragma once

#include "platform/stream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace explorer {

// Inflated data larger than this are not an order list but a bomb: read the bytes as they are.
inline constexpr std::int64_t kMaxInflatedSize = std::int64_t(128) << 20;

// Target := Source inflated (a zlib header is tried first, then a gzip header) and true; when
// Source is not one whole compressed stream (or inflates past the cap), Target := a plain copy of
// Source and false. Both positions end at 0.
bool DecompressOrCopy(platform::TMemoryStream &source, platform::TMemoryStream &target,
                      std::int64_t maxInflated = kMaxInflatedSize);

// Limits of ReadLines: what one line and the whole inflated text may grow to.
struct TLineLimits {
    std::size_t MaxLine = std::size_t(64) << 10;  // far beyond any path
    std::int64_t MaxInflated = kMaxInflatedSize;
};

// What ReadLines saw.
enum class TLinesRead { Whole, Stopped, CutAtLimit };

// The lines of a file by the rule of DecompressOrCopy (one whole zlib or gzip stream is inflated,
// anything else is read as it is), handed to onLine one at a time without their breaks (CR LF, CR
// or LF); nothing but the line at hand is held, so the memory does not grow with the file. A
// compressed reading that turns out broken calls restart, and the next rule reads the file again.
// onLine returns false to stop. A line longer than MaxLine is skipped whole; inflating stops after
// MaxInflated bytes (CutAtLimit). A missing file has no lines; one that cannot be opened raises.
TLinesRead ReadLines(const std::string &fileName, const std::function<bool(std::string_view)> &onLine,
                     const std::function<void()> &restart, const TLineLimits &limits = {});

}  // namespace explorer
