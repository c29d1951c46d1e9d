/*
 * Reads ToUnicode CMaps into a list of code ranges and turns codes back into UTF-8.
 * ParseToUnicodeCMap appends the bfrange entries, then the bfchar entries, found after the
 * codespace range, and the list's order decides which mapping wins. UnicodeOfCode and
 * MapUnicodeRanges both build the text through rangeText.
 */
#include "pdf/fonts/to_unicode_cmap.h"

#include "pdf/fonts/cmap_scanner.h"
#include "platform/utf8.h"

namespace pdf {

namespace {

using Token = TCMapToken;
using Scanner = TCMapScanner;

bool codeOf(const Token &token, std::uint32_t &code) { return CMapCode(token, code); }

// A destination: UTF-16BE units.
bool targetOf(const Token &token, std::u16string &target) {
    std::string bytes;
    if (token.kind != Token::Hex || !CMapHexBytes(token.text, bytes))
        return false;
    target.clear();
    // One byte, such as <41>, is a single unit; otherwise bytes pair up big-endian and an odd last
    // byte is left out.
    if (bytes.size() == 1)
        target.push_back(static_cast<unsigned char>(bytes[0]));
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        target.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1])));
    return true;
}

// Each stored Target therefore holds at least one unit, which rangeText relies on when it takes
// the last one.
void add(std::vector<TUnicodeRange> &ranges, std::uint32_t first, std::uint32_t last, std::u16string target) {
    if (ranges.size() < kMaxUnicodeRanges && first <= last && !target.empty())
        ranges.push_back({first, last, std::move(target)});
}

}  // namespace

void ParseToUnicodeCMap(std::string_view text, std::vector<TUnicodeRange> &ranges) {
    const std::size_t spaceBegin = text.find("begincodespacerange");
    const std::size_t spaceEnd = text.find("endcodespacerange");
    if (spaceBegin == std::string_view::npos || spaceEnd == std::string_view::npos || spaceEnd < spaceBegin)
        return;
    // 19 and 17 are the lengths of the two keywords; only the first codespace range is checked.
    Scanner space(text.substr(spaceBegin + 19, spaceEnd - spaceBegin - 19));
    std::uint32_t low = 0, high = 0;
    if (!codeOf(space.Next(), low) || !codeOf(space.Next(), high))
        return;
    const std::string_view rest = text.substr(spaceEnd + 17);

    ReadCMapSections(rest, "beginbfrange", "endbfrange", [&](const Token &firstToken, Scanner &scanner) {
        std::uint32_t first = 0, last = 0;
        if (!codeOf(firstToken, first) || !codeOf(scanner.Next(), last))
            return false;
        const Token target = scanner.Next();
        std::u16string units;
        if (target.kind == Token::Open) {
            // One destination per code, counted from first.
            std::uint64_t code = first;
            // The 64-bit counter cannot wrap back into the range. Items past last are read and
            // ignored, and a missing ']' fails the entry.
            for (Token item = scanner.Next(); item.kind != Token::Close; item = scanner.Next()) {
                if (item.kind == Token::End || !targetOf(item, units))
                    return false;
                if (code <= last)
                    add(ranges, static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(code), units);
                ++code;
            }
            return true;
        }
        if (!targetOf(target, units))
            return false;
        add(ranges, first, last, std::move(units));
        return true;
    });
    ReadCMapSections(rest, "beginbfchar", "endbfchar", [&](const Token &codeToken, Scanner &scanner) {
        std::uint32_t code = 0;
        std::u16string units;
        if (!codeOf(codeToken, code) || !targetOf(scanner.Next(), units))
            return false;
        add(ranges, code, code, std::move(units));
        return true;
    });
}

namespace {

std::string rangeText(const TUnicodeRange &r, std::uint32_t code) {
    std::u16string units = r.Target;
    // Counts the last unit up by the code's distance from First: <20> <7E> <0041> gives code 0x22
    // the unit 0x43, "C".
    units.back() = static_cast<char16_t>(units.back() + (code - r.First));
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        // A surrogate pair joins into one code point (D83D DE00 gives 0x1F600); a lone surrogate
        // becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;
        platform::utf8::append(text, cp);
    }
    return text;
}

}  // namespace

std::string UnicodeOfCode(const std::vector<TUnicodeRange> &ranges, std::uint32_t code) {
    // Searched from the end, so the range added last wins, as bfchar entries do over bfrange ones.
    for (auto r = ranges.rbegin(); r != ranges.rend(); ++r)
        if (r->First <= code && code <= r->Last)
            return rangeText(*r, code);
    return {};
}

std::array<std::string, 256> MapUnicodeRanges(const std::vector<TUnicodeRange> &ranges) {
    std::array<std::string, 256> texts;
    // Later ranges overwrite earlier ones, matching UnicodeOfCode; the bound of 256 also keeps the
    // counter from wrapping at a Last of 0xFFFFFFFF.
    for (const TUnicodeRange &r : ranges)
        for (std::uint32_t code = r.First; code <= r.Last && code < 256; ++code)
            texts[code] = rangeText(r, code);
    return texts;
}

}  // namespace pdf
