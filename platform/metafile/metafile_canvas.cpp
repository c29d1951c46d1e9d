/*
 * Helpers the two metafile writers share: a byte-limit check that stays tripped once hit,
 * little-endian float writes and in-place patches of the sink, rounding into the 32-bit range, and
 * cutting cubic curves into line pieces.
 */
#include "platform/metafile/metafile_canvas.h"

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "platform/exceptions.h"

namespace platform::metafile {

void TMetafileCanvas::CheckSize(std::size_t size) {
    // Once set, the flag stays, so every later check throws even for a smaller size.
    if (size > byteLimit_)
        limitReached_ = true;
    if (limitReached_)
        throw Exception("The metafile would pass its limit of " + std::to_string(byteLimit_) + " bytes");
}

void TByteSink::F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }

void TByteSink::Patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t RoundCoord(double v) {
    // Infinities saturate to the matching end; NaN compares false both ways and gives 0.
    if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<std::int32_t>::max()
                                        : (v < 0 ? std::numeric_limits<std::int32_t>::min() : 0);
    const double r = std::round(v);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

// Appends Segments points for t = 1/Segments up to 1 but not P0 itself, so the caller's current
// point opens the run; at t = 1 the weights leave exactly P3.
void FlattenBezier(PointD p0, PointD p1, PointD p2, PointD p3, int segments, std::vector<PointD> &out) {
    for (int i = 1; i <= segments; ++i) {
        const double t = static_cast<double>(i) / segments, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
}

}  // namespace platform::metafile
