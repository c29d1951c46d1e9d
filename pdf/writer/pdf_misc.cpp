#include "pdf/writer/pdf_misc.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/cp1252.h"

namespace pdfwriter {

std::string FormatPDFFloat(double x)
{
    if (!std::isfinite(x)) return "0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 4);
    std::string text(buffer, result.ptr);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

std::string ByteToHex(std::uint8_t b)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 15]};
}

std::string WordToHex(std::uint16_t w)
{
    return ByteToHex(static_cast<std::uint8_t>(w >> 8)) + ByteToHex(static_cast<std::uint8_t>(w));
}

int PosFrom(std::string_view sub, std::string_view s, int start)
{
    if (sub.empty() || s.empty() || start < 1) return 0;
    if (static_cast<std::size_t>(start - 1) + sub.size() > s.size()) return 0;
    const std::size_t at = s.find(sub, static_cast<std::size_t>(start - 1));
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

void SortWords(std::uint16_t *values, int count) { std::sort(values, values + std::max(count, 0)); }

bool IsWinAnsiChar(std::uint32_t u) { return u == 0 ? true : UnicodeToWinAnsi(u) != 0; }

std::uint8_t UnicodeToWinAnsi(std::uint32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFE)) return static_cast<std::uint8_t>(u);
    for (unsigned b = 0x80; b < 0xA0; ++b)
        if (platform::cp1252::toCodePoint(static_cast<unsigned char>(b)) == u) return static_cast<std::uint8_t>(b);
    return 0;
}

std::uint32_t WinAnsiToUnicode(std::uint8_t b) { return platform::cp1252::toCodePoint(b); }

}  // namespace pdfwriter
