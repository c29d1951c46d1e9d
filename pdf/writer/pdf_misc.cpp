/*
 * Formats numbers and hex for PDF syntax, maps Unicode to and from Windows-1252, and converts
 * Windows code-page text to UTF-16 through iconv. Each code-page converter opens its own
 * descriptor to UTF-16LE and closes it on every return path through a scope guard. The input is
 * copied into a std::string first because iconv takes non-const input pointers. StrToUnicodeHex
 * chains CodePageToUtf16 and WordToHex into a marked hex string, while Utf8CodePoints decodes
 * UTF-8 without iconv. The remaining routines are small string and rectangle helpers.
 */
#include "pdf/writer/pdf_misc.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>

#include "pdf/base/pdf_number.h"
#include "platform/cp1252.h"
#include "platform/scope_exit.h"

namespace pdfwriter {

std::string FormatPDFFloat(double x)
{
    // PDF integers stop at 2^31 - 1; beyond that readers refuse the number.
    constexpr double kMax = 2147483647;
    // Only finite values are clamped, so an infinity or NaN reaches the formatter unchanged; 3e9
    // is written as 2147483647.
    return pdf::FormatTrimmedNumber(std::isfinite(x) ? std::clamp(x, -kMax, kMax) : x, 4);
}

std::string ByteToHex(std::uint8_t b)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // High nibble first: 0xA5 gives "A5".
    return {kDigits[b >> 4], kDigits[b & 15]};
}

std::string WordToHex(std::uint16_t w)
{
    return ByteToHex(static_cast<std::uint8_t>(w >> 8)) + ByteToHex(static_cast<std::uint8_t>(w));
}

int PosFrom(std::string_view sub, std::string_view s, int start)
{
    if (sub.empty() || s.empty() || start < 1) return 0;
    // Start is 1-based, so Sub must fit in the part from Start - 1 to the end: PosFrom("bc",
    // "abc", 3) is 0 here, while PosFrom("bc", "abc", 2) finds offset 1 and returns 2.
    if (static_cast<std::size_t>(start - 1) + sub.size() > s.size()) return 0;
    const std::size_t at = s.find(sub, static_cast<std::size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// U+0000 is treated as encodable even though UnicodeToWinAnsi returns 0 for it, because 0 is also
// that function's "not encodable" value.
bool IsWinAnsiChar(std::uint32_t u) { return u == 0 ? true : UnicodeToWinAnsi(u) != 0; }

std::uint8_t UnicodeToWinAnsi(std::uint32_t u)
{
    // ASCII and U+00A0..U+00FE are the same byte in Windows-1252; U+00FF falls through and ends up
    // as 0.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFE)) return static_cast<std::uint8_t>(u);
    // Only the 0x80..0x9F block differs from Latin-1, so a reverse search of those 32 bytes finds
    // the byte for the code point; 0 means none.
    for (unsigned b = 0x80; b < 0xA0; ++b)
        if (platform::cp1252::toCodePoint(static_cast<unsigned char>(b)) == u) return static_cast<std::uint8_t>(b);
    return 0;
}

std::uint32_t WinAnsiToUnicode(std::uint8_t b) { return platform::cp1252::toCodePoint(b); }

int CharsetToCodePage(int charset)
{
    static constexpr std::pair<int, int> kTable[] = {
        {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
        {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {255, 437}};
    // DEFAULT_CHARSET stands for the screen font's charset, which is ANSI here.
    if (charset == 1) charset = 0;
    for (const auto &[set, page] : kTable)
        if (set == charset) return page;
    // Any charset not listed falls back to 1252.
    return 1252;
}

namespace {

iconv_t OpenCodePage(int codePage)
{
    // Two code pages use iconv names of their own; the others are written as "CP" followed by the
    // number.
    const std::string name = codePage == 10000 ? "MACINTOSH" : codePage == 1361 ? "JOHAB" : "CP" + std::to_string(codePage);
    return ::iconv_open("UTF-16LE", name.c_str());
}

void AppendUtf16(std::u16string &units, const char *bytes, std::size_t size)
{
    // UTF-16LE pairs are low byte first; an odd trailing byte is ignored.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
}

}  // namespace

std::u16string CodePageCharsToUtf16(std::string_view text, int codePage, std::vector<std::size_t> &firstByte)
{
    // FirstByte is emptied even when the descriptor cannot be opened and an empty result is
    // returned.
    firstByte.clear();
    iconv_t cd = OpenCodePage(codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    const platform::ScopeExit close([&] { ::iconv_close(cd); });
    std::u16string units;
    std::string in(text);
    for (std::size_t pos = 0; pos < in.size();) {
        // The shortest run of bytes from here that makes a character (four at most).
        std::size_t used = 0;
        char out[16];
        std::size_t made = 0;
        for (std::size_t len = 1; len <= 4 && pos + len <= in.size(); ++len) {
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
            char *src = in.data() + pos, *dst = out;
            std::size_t inLeft = len, outLeft = sizeof out;
            // A try counts only if the whole run was consumed; EINVAL means the run is an
            // incomplete multibyte sequence, so one byte more is tried.
            if (::iconv(cd, &src, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0) {
                used = len;
                made = sizeof out - outLeft;
                break;
            }
            if (errno != EINVAL) break;  // not the start of a longer character
        }
        if (used == 0) {
            ++pos;  // a byte the code page does not hold
            continue;
        }
        // One entry per UTF-16 unit, so a character that becomes a surrogate pair records its
        // first byte twice.
        for (std::size_t i = 0; i < made / 2; ++i) firstByte.push_back(pos);
        AppendUtf16(units, out, made);
        pos += used;
    }
    return units;
}

std::u16string CodePageToUtf16(std::string_view text, int codePage)
{
    iconv_t cd = OpenCodePage(codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    const platform::ScopeExit close([&] { ::iconv_close(cd); });
    std::string in(text);
    // Four output bytes per input byte plus four leaves room for any character a single byte or
    // byte sequence can yield.
    std::string out(in.size() * 4 + 4, '\0');
    char *src = in.data();
    char *dst = out.data();
    std::size_t inLeft = in.size(), outLeft = out.size();
    while (inLeft > 0) {
        // On a conversion error the offending byte is stepped over and conversion resumes with the
        // byte after it.
        if (::iconv(cd, &src, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
            // A byte the code page does not hold is skipped, as the system conversion drops it.
            ++src;
            --inLeft;
        }
    }
    out.resize(out.size() - outLeft);
    std::u16string units;
    // The byte count is trimmed to what iconv wrote before it is paired into units.
    AppendUtf16(units, out.data(), out.size());
    return units;
}

std::string StrToUnicodeHex(std::string_view text, int charset)
{
    // A smaller table than CharsetToCodePage's; any other charset is converted as code page 1252.
    static constexpr std::pair<int, int> kTable[] = {
        {128, 932}, {129, 949}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254}, {186, 1257}, {204, 1251}, {238, 1250}};
    int codePage = 1252;
    for (const auto &[set, page] : kTable)
        if (set == charset) codePage = page;
    const std::u16string units = CodePageToUtf16(text, codePage);
    // Empty or unconvertible text gives an empty string, without the FEFF mark.
    if (units.empty()) return {};
    std::string hex = "FEFF";
    // "A" in charset 0 gives "FEFF0041".
    for (const char16_t u : units) hex += WordToHex(u);
    return hex;
}

std::u32string Utf8CodePoints(std::string_view text)
{
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; a stray continuation byte or a 0xF8+ byte gives
        // length 0 and is invalid.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            // Six payload bits per continuation byte: C3 A9 gives (0x03 << 6) | 0x29 = U+00E9.
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        points += valid ? code : U'\uFFFD';
        // On failure only the lead byte is consumed, so the following bytes are decoded again on
        // their own.
        i += valid ? static_cast<std::size_t>(length) : 1;
    }
    return points;
}

std::string EscapePDFString(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '(': out += "\\("; break;
        case ')': out += "\\)"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string IntToStrZeroPad(std::int64_t value, int width)
{
    // Padding applies to the magnitude and the sign goes before the zeros: (-5, 3) gives "-005",
    // and (1234, 2) stays "1234".
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

void NormalizeRect(int &x1, int &y1, int &x2, int &y2)
{
    // After the swaps x1 <= x2 and y1 <= y2, whichever corners were passed.
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

void NormalizeRect(double &x1, double &y1, double &x2, double &y2)
{
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
}

}  // namespace pdfwriter
