#pragma once

#include <string>
#include <string_view>

namespace foundation::utf16 {

// UTF-8 <-> UTF-16 for values that travel as UTF-16 (named values). Linux file names are bytes,
// not always valid UTF-8: a byte that is not part of a valid sequence becomes the lone surrogate
// U+DC80..U+DCFF and comes back as the same byte, so every path survives the round trip.
std::u16string FromUtf8(std::string_view text);
// Other unpaired surrogates read as U+FFFD.
std::string ToUtf8(std::u16string_view text);

}  // namespace foundation::utf16
