#include "pdf/text/line_end_hyphens.h"

#include <algorithm>
#include <array>

#include "platform/case_fold.h"
#include "platform/utf8.h"

namespace pdf {

namespace {

// What a line may end in to break a word: the hyphen-minus, the soft hyphen some producers draw,
// the Unicode hyphen.
constexpr std::array<char32_t, 3> kHyphens = {U'-', 0x00AD, 0x2010};

// Words that follow a hyphen standing for a part left out ("Ein- und Ausgang", "Vor- bzw.
// Nachname"): the hyphen ends its word.
constexpr std::array<std::string_view, 8> kPartJoiners = {"und", "oder", "bzw", "sowie", "bis", "noch", "and", "or"};

bool isLower(char32_t c) { return c == 0xDF || platform::UpperCodePoint(c) != c; }
bool isUpper(char32_t c) { return platform::LowerCodePoint(c) != c; }
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isWordChar(char32_t c) { return isLower(c) || isUpper(c) || isDigit(c); }

// The start of the last character of text (not empty).
std::size_t lastCharStart(std::string_view text) {
    std::size_t at = text.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

char32_t charAt(std::string_view text, std::size_t at) {
    const platform::utf8::Decoded d = platform::utf8::decode(text, at);
    return d.valid ? d.cp : 0;
}

}  // namespace

TLineEndJoin LineEndJoin(std::string_view lineEnd, std::string_view nextLineStart) {
    if (lineEnd.empty() || nextLineStart.empty())
        return TLineEndJoin::None;
    const std::size_t hyphenAt = lastCharStart(lineEnd);
    const char32_t hyphen = charAt(lineEnd, hyphenAt);
    if (hyphenAt == 0 || std::find(kHyphens.begin(), kHyphens.end(), hyphen) == kHyphens.end())
        return TLineEndJoin::None;
    const std::string_view stem = lineEnd.substr(0, hyphenAt);
    const char32_t before = charAt(stem, lastCharStart(stem));
    const char32_t first = charAt(nextLineStart, 0);
    if (!isWordChar(before) || !isWordChar(first))
        return TLineEndJoin::None;
    std::string_view next = nextLineStart;
    while (!next.empty() && (next.back() == '.' || next.back() == ','))
        next.remove_suffix(1);
    if (std::find(kPartJoiners.begin(), kPartJoiners.end(), next) != kPartJoiners.end())
        return TLineEndJoin::None;
    return isLower(before) && isLower(first) ? TLineEndJoin::DropHyphen : TLineEndJoin::KeepHyphen;
}

void JoinLineEndHyphens(std::vector<TPDFTextWord> &words) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        TPDFTextWord &word = words[i];
        if (word.line == words[i + 1].line || word.annotation != words[i + 1].annotation)
            continue;
        const TLineEndJoin join = LineEndJoin(word.text, words[i + 1].text);
        if (join == TLineEndJoin::DropHyphen)
            word.text.resize(lastCharStart(word.text));
        word.joinsNext = join != TLineEndJoin::None;
    }
}

}  // namespace pdf
