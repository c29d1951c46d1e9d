#pragma once

#include <algorithm>
#include <cmath>
#include <utility>

namespace pdf {

// How close to a pixel boundary an image edge counts as on it.
constexpr double kPixelEdgeSnap = 1.0 / 64;

// The whole-pixel span [first, last) that covers lo..hi, at least one pixel: images are
// grid-fitted so that an edge between pixels does not show as a half-covered seam, and a
// page-filling scan fills the page. Decoders size pictures by it, so that no rescale follows.
inline std::pair<int, int> CoveringSpan(double lo, double hi) {
    const int first = static_cast<int>(std::floor(lo + kPixelEdgeSnap));
    const int last = static_cast<int>(std::ceil(hi - kPixelEdgeSnap));
    return {first, std::max(last, first + 1)};
}

}  // namespace pdf
