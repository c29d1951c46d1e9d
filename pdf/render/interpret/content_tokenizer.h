#pragma once

#include <cstddef>
#include <string_view>

namespace pdf {

// The next token of a content stream from pos (0-based), and pos moved behind it; empty at the end.
// A literal string with its parentheses (nested pairs counted, backslash escapes), "<" up to the
// next ">", the one-byte tokens ' [ ], and words ending before white space or ( / < [ ] %.
// "%" outside a string starts a comment that runs to the end of the line.
std::string_view NextContentToken(std::string_view text, std::size_t &pos);

// The white space of content streams: NUL, tab, LF, FF, CR and space.
constexpr bool IsContentWhite(unsigned char c) {
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

}  // namespace pdf
