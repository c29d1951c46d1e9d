#pragma once

#include <array>
#include <cstdint>

namespace foundation {

// The 10 bytes of an 80-bit x87 extended-precision number (little-endian: 64-bit mantissa with
// its explicit integer bit, then sign and 15-bit exponent). Portable: long double is not this
// format on every platform.
using TExtended80 = std::array<std::uint8_t, 10>;

TExtended80 DoubleToExtended(double value);
// Rounds to the nearest double; values beyond the double range become infinities or zeros.
double ExtendedToDouble(const TExtended80 &bytes);

}  // namespace foundation
