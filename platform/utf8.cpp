/*
 * Decodes and encodes UTF-8 one code point at a time, rejecting malformed input. decode is the
 * single step that isValid, length and offsetOf loop over; they advance by its length. An invalid
 * byte always advances by one, so every loop ends and a position never passes the end. append
 * encodes a code point by its range, from one to four bytes.
 */
#include "platform/utf8.h"

namespace platform::utf8 {

// pos must be below s.size(), because the lead byte is read without a bound check.
Decoded decode(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1, true};
    // Sequence length and the smallest code point it may encode (larger forms are overlong).
    struct Form { unsigned char mask; std::size_t length; char32_t minimum; };
    // Example: C3 A9 matches the two-byte form, since C3 & E0 is C0. cp starts as C3 & 1F = 3,
    // then (3 << 6) | 29 gives U+00E9. C0 80 gives 0, which is below 0x80, so it is rejected as
    // overlong.
    static constexpr Form forms[] = {{0xE0, 2, 0x80}, {0xF0, 3, 0x800}, {0xF8, 4, 0x10000}};
    static constexpr unsigned char leads[] = {0xC0, 0xE0, 0xF0};
    for (std::size_t f = 0; f < 3; ++f) {
        if ((lead & forms[f].mask) != leads[f])
            continue;
        const std::size_t n = forms[f].length;
        if (pos + n > s.size())
            return {lead, 1, false};
        // 0x7F >> n keeps the lead's payload bits: 5 for two bytes, 4 for three and 3 for four.
        char32_t cp = lead & (0x7F >> n);
        for (std::size_t i = 1; i < n; ++i) {
            if ((byte(pos + i) & 0xC0) != 0x80)
                return {lead, 1, false};
            cp = (cp << 6) | (byte(pos + i) & 0x3F);
        }
        if (cp < forms[f].minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return {lead, 1, false};
        return {cp, n, true};
    }
    // Reached by a stray continuation byte (80–BF) or a lead of F8 and above, which match no form.
    return {lead, 1, false};
}

// Example: U+20AC becomes E2 82 AC, from 2, then (0x20AC >> 6) & 3F = 02, then 0x2C, each with its
// marker bits.
void append(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isValid(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        const Decoded d = decode(s, pos);
        if (!d.valid)
            return false;
        pos += d.length;
    }
    return true;
}

std::size_t length(std::string_view s) {
    std::size_t count = 0;
    // Each step adds at least one byte, so the count never exceeds the byte size.
    for (std::size_t pos = 0; pos < s.size(); ++count)
        pos += decode(s, pos).length;
    return count;
}

std::size_t offsetOf(std::string_view s, std::size_t n) {
    std::size_t pos = 0;
    for (; pos < s.size() && n > 0; --n)
        pos += decode(s, pos).length;
    return pos;
}

}  // namespace platform::utf8
