/*
 * Splits a content stream into tokens one call at a time. Each call skips white space and "%"
 * comments, reads the token that starts at pos and moves pos behind it, so a caller loops until it
 * gets an empty view. The tokens are views into the text, so the text must outlive them.
 */
#include "pdf/render/interpret/content_tokenizer.h"

namespace pdf {

namespace {

constexpr bool endsWord(unsigned char c) {
    return IsContentWhite(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']' || c == '%';
}

}  // namespace

std::string_view NextContentToken(std::string_view text, std::size_t &pos) {
    const std::size_t n = text.size();
    for (;;) {
        while (pos < n && IsContentWhite(static_cast<unsigned char>(text[pos])))
            ++pos;
        if (pos >= n)
            return {};
        if (text[pos] != '%')
            break;
        while (pos < n && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
    }
    const std::size_t start = pos;
    const char c = text[pos++];
    switch (c) {
    case '(': {
        int depth = 1;
        while (pos < n && depth > 0) {
            const char b = text[pos++];
            // A backslash skips the byte after it, so "\)" leaves the depth unchanged. A backslash
            // at the very end can push pos past n.
            if (b == '\\')
                ++pos;
            else if (b == '(')
                ++depth;
            else if (b == ')')
                --depth;
        }
        // Keeps pos within the text after an escape at its end; an unclosed string runs to the
        // end.
        if (pos > n)
            pos = n;
        break;
    }
    // "<48>" yields "<48>" with its closing ">"; without a ">" the token runs to the end of the
    // text.
    case '<':
        while (pos < n && text[pos] != '>')
            ++pos;
        if (pos < n)
            ++pos;
        break;
    case '\'':
    case '[':
    case ']':
        break;
    // The first byte is taken before the loop, so "/F1/F2" yields "/F1". The bytes ")" and ">" do
    // not end a word.
    default:
        while (pos < n && !endsWord(static_cast<unsigned char>(text[pos])))
            ++pos;
        break;
    }
    return text.substr(start, pos - start);
}

}  // namespace pdf
