#include "text/fold.h"

#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace text {

namespace {

struct TRange {
    char32_t first, last;
};

// Punctuation and symbol blocks: everything above Latin-1 that is no letter of a script people
// write words in.
constexpr std::array<TRange, 13> kSeparatorRanges = {{
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x2000, 0x200A}, {0x2010, 0x2BFF},
    {0x2E00, 0x2E7F}, {0x3000, 0x3003}, {0x3008, 0x3020}, {0xE000, 0xF8FF}, {0xFE10, 0xFE6F},
    {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFFF0, 0xFFFF}, {0x1F000, 0x1FAFF},
}};

// Accents standing alone (a PDF may draw "č" as "c" and "ˇ") belong to their word but add nothing.
constexpr std::array<TRange, 9> kIgnoredRanges = {{
    {0x00A8, 0x00A8}, {0x00AD, 0x00AD}, {0x00AF, 0x00AF}, {0x00B4, 0x00B4}, {0x00B8, 0x00B8},
    {0x02B9, 0x036F}, {0x200B, 0x200D}, {0x2060, 0x2060}, {0xFEFF, 0xFEFF},
}};

bool inRanges(char32_t cp, const auto &ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [cp](const TRange &r) { return cp >= r.first && cp <= r.last; });
}

// U+00C0..U+00FF without accents, lower case; NUL for × and ÷ (separators) and the expanded letters.
constexpr std::string_view kLatin1{"aaaaaa\0ceeeeiiii" "dnooooo\0ouuuuy\0\0"   // C0..DF
                                   "aaaaaa\0ceeeeiiii" "dnooooo\0ouuuuy\0y",  // E0..FF
                                   64};

// U+0100..U+017F (Latin Extended-A) without accents; the ligatures Ĳ and Œ are expanded apart.
constexpr std::string_view kLatinExtA{"aaaaaaccccccccddddeeeeeeeeeegggg"
                                      "gggghhhhiiiiiiiiii\0\0jjkkklllllll"
                                      "lllnnnnnnnnnoooooo\0\0rrrrrrssssss"
                                      "ssttttttuuuuuuuuuuuuwwyyyzzzzzzs",
                                      128};

struct TExpansion {
    char32_t cp;
    std::string_view text;
};

constexpr std::array<TExpansion, 16> kExpansions = {{
    {0x00C6, "ae"}, {0x00E6, "ae"}, {0x00DE, "th"}, {0x00FE, "th"}, {0x00DF, "ss"}, {0x1E9E, "ss"},
    {0x0132, "ij"}, {0x0133, "ij"}, {0x0152, "oe"}, {0x0153, "oe"},
    {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"}, {0xFB06, "st"},
}};

char32_t lowerOther(char32_t cp) {
    if (cp >= 0x0391 && cp <= 0x03AB && cp != 0x03A2)
        return cp + 0x20;  // Greek capitals
    if (cp >= 0x0410 && cp <= 0x042F)
        return cp + 0x20;  // Cyrillic capitals
    if (cp >= 0x0400 && cp <= 0x040F)
        return cp + 0x50;
    if (cp >= 0xFF21 && cp <= 0xFF3A)
        return cp - 0xFF21 + 'a';  // full-width Latin
    if (cp >= 0xFF41 && cp <= 0xFF5A)
        return cp - 0xFF41 + 'a';
    if (cp >= 0xFF10 && cp <= 0xFF19)
        return cp - 0xFF10 + '0';
    return cp;
}

}  // namespace

TCharKind CharKind(char32_t cp) {
    if (cp < 0x80) {
        const bool alnum = (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
        return alnum ? TCharKind::Word : TCharKind::Separator;
    }
    if (inRanges(cp, kIgnoredRanges))
        return TCharKind::Ignored;
    if (cp < 0xC0)
        return (cp == 0xAA || cp == 0xB5 || cp == 0xBA) ? TCharKind::Word : TCharKind::Separator;
    return inRanges(cp, kSeparatorRanges) ? TCharKind::Separator : TCharKind::Word;
}

void AppendFolded(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 0x20 : cp);
        return;
    }
    for (const TExpansion &e : kExpansions)
        if (e.cp == cp) {
            out += e.text;
            return;
        }
    if (cp >= 0xC0 && cp <= 0xFF && kLatin1[cp - 0xC0] != '\0') {
        out += kLatin1[cp - 0xC0];
        return;
    }
    if (cp >= 0x100 && cp <= 0x17F && kLatinExtA[cp - 0x100] != '\0') {
        out += kLatinExtA[cp - 0x100];
        return;
    }
    platform::utf8::append(out, lowerOther(cp));
}

}  // namespace text
