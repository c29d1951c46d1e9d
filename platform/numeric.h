#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace platform {

// Rounds half to even, as the original Round did (2.5 -> 2, 3.5 -> 4); std::round would not.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Converts a double to an integer type without undefined behaviour: NaN gives 0, values outside
// the range saturate. Fractions are cut towards zero (Trunc).
template <typename Int = std::int32_t>
Int SaturatingCast(double v) {
    static_assert(std::is_integral_v<Int>);
    if (std::isnan(v))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo)
        return std::numeric_limits<Int>::min();
    if (v >= hi)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

// Round (half to even) then saturate: the usual double -> int step.
template <typename Int = std::int32_t>
Int RoundToInt(double v) { return SaturatingCast<Int>(RoundHalfEven(v)); }

// (a * b) / c with a 64-bit intermediate, rounded half away from zero as MulDiv does; -1 when c is 0.
inline std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0)
        return -1;
    const std::int64_t p = static_cast<std::int64_t>(a) * b;
    std::int64_t q = p / c;
    const std::int64_t r = p % c;
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<std::int64_t>(c) : c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<std::int32_t>::max() || q < std::numeric_limits<std::int32_t>::min())
        return -1;
    return static_cast<std::int32_t>(q);
}

}  // namespace platform
