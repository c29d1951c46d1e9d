#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pdf {

// The token at position (0-based) of a content text, as inline-image parameters are read:
// white space (0, 9, 10, 12, 13, 32) skipped; "(...)" a literal string with nesting and escapes;
// "[", "]" and "'" single bytes; "<" up to the next ">" and any further ">" (a hexadecimal
// string or a dictionary without nesting); anything else up to white space or ( / < [ ].
// The position moves behind the token; at the end the token is empty.
std::string ReadInlineToken(std::string_view content, std::size_t &position);

// The full name of a short colour-space name ("G" gives "DeviceGray"; also RGB, CMYK, I); any
// other name unchanged. Short filter names: FullFilterName (objects/stream_decode.h).
std::string_view FullColorSpaceName(std::string_view name);
// The full name of an inline abbreviation ("/G" → "/DeviceGray", "/Fl" → "/FlateDecode", ...);
// any other token unchanged.
std::string ExpandInlineImageKey(const std::string &token);

bool IsInlineWhiteSpace(unsigned char c);

// Where the bytes of an inline image end, by how they are encoded. start is the first image
// byte; the result is the position of the end marker EI (or content.size() when there is none).
struct TInlineDataLayout {
    std::string FirstFilter;    // full name of the first filter, empty when none
    std::size_t ExpectedSize = 0;  // decoded size without a filter (rows × row bytes)
};
std::size_t FindInlineImageEnd(std::string_view content, std::size_t start, const TInlineDataLayout &layout);

}  // namespace pdf
