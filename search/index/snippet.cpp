#include "search/index/snippet.h"

#include "search/index/term_matches.h"

#include "platform/utf8.h"

#include <optional>

namespace search {

namespace {

constexpr std::size_t kBefore = 50;  // bytes of context before the hit
constexpr std::size_t kAfter = 90;   // and after it

struct TSpan {
    std::size_t begin, end;
};

std::optional<TSpan> findTerm(const text::TTokenized &t, const TQueryTerm &term) {
    const std::vector<TWordRange> matches = TermMatches(t, term);
    if (matches.empty())
        return std::nullopt;
    return TSpan{t.words[matches.front().first].begin, t.words[matches.front().last].end};
}

// Moves back to the start of a UTF-8 character.
std::size_t charStart(std::string_view text, std::size_t pos) {
    while (pos > 0 && pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        --pos;
    return pos;
}

void appendFlat(std::string &out, std::string_view piece) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
        // The mark of a joined break is the program's own: the word reads whole.
        if (piece.substr(i).starts_with(platform::utf8::kJoinedBreakText)) {
            i += platform::utf8::kJoinedBreakText.size() - 1;
            continue;
        }
        const char c = piece[i];
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v';
        if (blank && (out.empty() || out.back() == ' '))
            continue;
        out += blank ? ' ' : c;
    }
}

}  // namespace

std::string MakeSnippet(std::string_view text, const TSearchQuery &query) {
    const text::TTokenized t = text::Tokenize(text);
    std::optional<TSpan> hit;
    for (const TQueryTerm &term : query.terms)
        if ((hit = findTerm(t, term)))
            break;
    std::string out;
    if (!hit) {
        appendFlat(out, text.substr(0, charStart(text, std::min(text.size(), kBefore + kAfter))));
        if (out.ends_with(' '))
            out.pop_back();
        return out;
    }
    std::size_t from = hit->begin > kBefore ? charStart(text, hit->begin - kBefore) : 0;
    // Start at a word's beginning, not inside one.
    while (from > 0 && from < hit->begin && text[from - 1] != ' ' && text[from - 1] != '\n')
        ++from;
    from = charStart(text, from);
    const std::size_t to = charStart(text, std::min(text.size(), hit->end + kAfter));
    if (from > 0)
        out += "… ";
    appendFlat(out, text.substr(from, hit->begin - from));
    out += "«";
    appendFlat(out, text.substr(hit->begin, hit->end - hit->begin));
    out += "»";
    appendFlat(out, text.substr(hit->end, to - hit->end));
    if (out.ends_with(' '))
        out.pop_back();
    if (to < text.size())
        out += " …";
    return out;
}

}  // namespace search
