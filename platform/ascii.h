#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

// Digits and numbers in ASCII text, the same for every locale: the one set of helpers for the PDF
// parser, filters and fonts, the RTF reader and the HTML colours.
namespace platform {

constexpr bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit (either case), -1 for any other character. Takes the code unit
// widened (char via unsigned char, char16_t), so bytes above 127 are no digits.
constexpr int HexDigitValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}
constexpr int HexDigitValue(char c) { return HexDigitValue(static_cast<char32_t>(static_cast<unsigned char>(c))); }

// The decimal integer that is the whole of text (an optional "-", then digits: no blanks, no "+",
// no other characters, no overflow); false leaves value unchanged.
template <class Int>
bool ParseDecimal(std::string_view text, Int &value) {
    Int parsed{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return false;
    value = parsed;
    return true;
}

// ParseDecimal's value, or fallback when text is no such integer.
template <class Int>
Int DecimalOr(std::string_view text, Int fallback) {
    ParseDecimal(text, fallback);
    return fallback;
}

}  // namespace platform
