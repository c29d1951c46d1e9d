/*
 * Byte-level string helpers that use 1-based positions and fall back to a caller's default when a
 * number will not parse. Case folding touches only a..z, through the local upper function that
 * UpperText, ReplaceText and CompareTextNoCase share, so upper-casing and case-free comparison
 * agree byte for byte. Integer parsing strips the sign and an optional '$' hex marker, then hands
 * the rest to std::from_chars. StrToIntDefault reuses StrToInt64Default for decimal text.
 * TextToFloat trims first and throws instead of returning a default.
 */
#include "pdf/base/text_helpers.h"

#include "platform/exceptions.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace pdf {

namespace {

// Subtracting 32 maps 'a' (97) to 'A' (65); every other byte, including those above 127, passes
// through, so the length never changes.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

int TextPos(std::string_view part, std::string_view text) {
    const auto at = text.find(part);
    // An empty part would be found at index 0 but still reports 0, as if absent. Example:
    // TextPos("lo", "hello") finds index 3 and returns 4.
    return at == std::string_view::npos || part.empty() ? 0 : static_cast<int>(at) + 1;
}

std::string TrimText(std::string_view text) {
    std::size_t b = 0, e = text.size();
    // The bytes are compared as unsigned so that 128..255 stay; as signed chars they would be
    // negative and would be stripped.
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ')
        --e;
    return std::string(text.substr(b, e - b));
}

std::string CopyText(std::string_view text, std::int64_t start, std::int64_t count) {
    // A start below 1 moves to 1 without shortening count: CopyText("abc", -5, 2) gives "ab". A
    // count past the end is clipped by substr.
    if (start < 1)
        start = 1;
    if (count <= 0 || start > static_cast<std::int64_t>(text.size()))
        return {};
    return std::string(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
}

std::int64_t StrToInt64Default(std::string_view text, std::int64_t def) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // The '$' must follow the sign, so "-$FF" parses; in "$-FF" the minus reaches from_chars,
    // which rejects it for an unsigned value, giving def.
    const bool hex = !text.empty() && text[0] == '$';
    if (hex)
        text.remove_prefix(1);
    if (text.empty())
        return def;
    std::uint64_t value = 0;
    // from_chars takes no blanks or '+', and the end check rejects trailing text, so " 5" and "5x"
    // both give def.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, hex ? 16 : 10);
    if (ec != std::errc() || end != text.data() + text.size())
        return def;
    // Hexadecimal text covers the whole 64-bit pattern, as the platform routine did.
    if (hex)
        return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Negative text may reach one past the maximum: "-9223372036854775808" gives 2^63, and 0 -
    // value wraps to the int64 minimum.
    if (value > max + (negative ? 1 : 0))
        return def;
    return negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
}

std::int32_t StrToIntDefault(std::string_view text, std::int32_t def) {
    bool negative = false;
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // Hex takes its own 32-bit path, so "$FFFFFFFF" gives -1 instead of failing the int32 range
    // check below; more than eight significant hex digits overflow from_chars and give def.
    if (!digits.empty() && digits[0] == '$') {
        digits.remove_prefix(1);
        std::uint32_t value = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
            return def;
        return static_cast<std::int32_t>(negative ? 0 - value : value);
    }
    // Decimal text is parsed again whole, sign included, at 64 bits and then range-checked:
    // "3000000000" gives def.
    const std::int64_t v = StrToInt64Default(text, def);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return def;
    return static_cast<std::int32_t>(v);
}

double TextToFloat(std::string_view text) {
    const std::string trimmed = TrimText(text);
    std::string_view t = trimmed;
    // Only '+' is stripped by hand, because from_chars accepts '-' but not '+'; it parses as in
    // the C locale, so '.' is the separator.
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        throw platform::EConvertError(platform::FormatMessage(platform::msg::SInvalidFloat, std::string(text)));
    return value;
}

std::string IntToText(std::int64_t value) {
    // 24 bytes hold the 20 characters of the int64 minimum, sign included.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string IntToHexText(std::uint64_t value, int digits) {
    // 20 bytes hold the at most 16 hex digits of a 64-bit value.
    char buf[20];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
    std::string s(buf, r.ptr);
    std::transform(s.begin(), s.end(), s.begin(), upper);
    // Padding only widens: IntToHexText(10, 4) gives "000A", while IntToHexText(0x1234, 2) keeps
    // all four digits as "1234".
    if (static_cast<int>(s.size()) < digits)
        s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
    return s;
}

std::string UpperText(std::string_view text) {
    std::string s(text);
    std::transform(s.begin(), s.end(), s.begin(), upper);
    return s;
}

std::string ReplaceText(std::string_view text, std::string_view oldPart, std::string_view newPart,
                        unsigned flags) {
    if (oldPart.empty())
        return std::string(text);
    const bool ignoreCase = flags & rfIgnoreCase;
    // The search runs in the upper-cased copies but text is copied from the original; this works
    // because upper keeps every offset in place.
    const std::string hay = ignoreCase ? UpperText(text) : std::string(text);
    const std::string needle = ignoreCase ? UpperText(oldPart) : std::string(oldPart);
    std::string out;
    std::size_t from = 0;
    while (true) {
        const auto at = hay.find(needle, from);
        if (at == std::string::npos)
            break;
        out.append(text.substr(from, at - from)).append(newPart);
        // Searching resumes after the match, so matches never overlap: replacing "aa" with "b" in
        // "aaa" under rfReplaceAll gives "ba".
        from = at + needle.size();
        if (!(flags & rfReplaceAll))
            break;
    }
    out.append(text.substr(from));
    return out;
}

// string_view comparison goes through char_traits<char>, which orders bytes as unsigned char, as
// CompareTextNoCase does.
int CompareTextCase(std::string_view a, std::string_view b) { return a.compare(b); }

int CompareTextNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(upper(a[i]));
        const auto y = static_cast<unsigned char>(upper(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // On an equal prefix the shorter text sorts first, as in CompareTextCase.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace pdf
