#include "foundation/dataset/extended_float.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace foundation {

namespace {

constexpr int kDoubleBias = 1023;
constexpr int kExtendedBias = 16383;
constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;

TExtended80 pack(bool negative, std::uint16_t exponent, std::uint64_t mantissa) {
    TExtended80 out{};
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
    const std::uint16_t top = static_cast<std::uint16_t>(exponent | (negative ? 0x8000 : 0));
    out[8] = static_cast<std::uint8_t>(top & 0xFF);
    out[9] = static_cast<std::uint8_t>(top >> 8);
    return out;
}

}  // namespace

TExtended80 DoubleToExtended(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF)  // infinity or NaN (quiet bit kept with the payload)
        return pack(negative, 0x7FFF, kIntegerBit | (fraction << 11));
    if (exponent == 0) {
        if (fraction == 0)
            return pack(negative, 0, 0);
        // A subnormal double is a normal extended number.
        const int msb = 63 - std::countl_zero(fraction);
        return pack(negative, static_cast<std::uint16_t>(msb - 1074 + kExtendedBias), fraction << (63 - msb));
    }
    return pack(negative, static_cast<std::uint16_t>(exponent - kDoubleBias + kExtendedBias),
                kIntegerBit | (fraction << 11));
}

// Rounds once, to nearest even, as the x87 stores a double: the mantissa keeps 53 bits for a
// normal result and only the bits above 2^-1074 for a subnormal one.
double ExtendedToDouble(const TExtended80 &bytes) {
    std::uint64_t mantissa = 0;
    for (int i = 7; i >= 0; --i)
        mantissa = (mantissa << 8) | bytes[static_cast<std::size_t>(i)];
    const int top = bytes[8] | (bytes[9] << 8);
    const bool negative = (top & 0x8000) != 0;
    const int exponent = top & 0x7FFF;
    double result = 0.0;
    if (exponent == 0x7FFF) {
        result = (mantissa << 1) == 0 ? INFINITY : NAN;
    } else if (mantissa != 0) {
        // value = mantissa * 2^scale; its leading bit stands at 2^(msb + scale).
        const int scale = std::max(exponent, 1) - kExtendedBias - 63;
        const int msb = 63 - std::countl_zero(mantissa);
        const int keep = std::min(53, msb + scale + 1075);
        const int drop = msb + 1 - keep;
        if (drop <= 0) {
            result = std::ldexp(static_cast<double>(mantissa), scale);
        } else if (drop > 64) {
            result = 0.0;  // below half the smallest subnormal
        } else {
            const std::uint64_t kept = drop == 64 ? 0 : mantissa >> drop;
            const std::uint64_t rest = drop == 64 ? mantissa : mantissa & ((std::uint64_t{1} << drop) - 1);
            const std::uint64_t half = std::uint64_t{1} << (drop - 1);
            const bool up = rest > half || (rest == half && (kept & 1) != 0);
            result = std::ldexp(static_cast<double>(kept + (up ? 1 : 0)), scale + drop);
        }
    }
    return negative ? -result : result;
}

}  // namespace foundation
