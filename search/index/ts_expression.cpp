#include "search/index/ts_expression.h"

#include "search/index/tokenizer.h"

#include <map>
#include <set>

namespace search {

namespace {

// Marks of the words beside a page's own: the tokenizer folds to letters and digits only.
constexpr char kExtraMark = '#';
constexpr char kInnerMark = '~';
// Two words one after the other ("^erste zweite"): a phrase asks the index for its pairs first, so
// that only the pages holding them are checked for the words' places.
constexpr char kPairMark = '^';
// Positions the server keeps; later words still match alone, not in a phrase.
constexpr std::size_t kLastPosition = 16383;
// The server's bounds on a tsvector: its distinct words and places (1 MB, less a margin here), the
// places of one word (later ones match alone, not in a phrase).
constexpr std::size_t kMaxLexemeBytes = 1040000;
constexpr std::size_t kMaxPlaces = 256;

std::string quoted(const std::string &word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'' || c == '\\')
            out += c;
        out += c;
    }
    return out + "'";
}

std::string termExpression(const TQueryTerm &term) {
    if (term.words.size() == 1) {
        const std::string &word = term.words.front();
        const bool prefix = !term.quoted || term.lastIsPrefix;
        const std::string tail = prefix ? ":*" : "";
        std::string out = "(" + quoted(word) + tail + " | " + quoted(kExtraMark + word) + tail;
        if (!term.quoted && CharCount(word) >= kInnerMatchChars)
            out += " | " + quoted(kInnerMark + word) + tail;
        return out + ")";
    }
    const std::string tail = term.lastIsPrefix ? ":*" : "";
    std::string phrase, pairs;
    for (std::size_t i = 0; i < term.words.size(); ++i) {
        phrase += (i ? " <-> " : "") + quoted(term.words[i]);
        if (i)
            pairs += " & " + quoted(kPairMark + term.words[i - 1] + ' ' + term.words[i]) +
                     (i + 1 == term.words.size() ? tail : "");
    }
    return "(" + phrase + tail + pairs + ")";
}

// Term expressions are each in parentheses already.
std::string anyOf(std::span<const TQueryTerm> terms) {
    std::string out;
    for (const TQueryTerm &term : terms)
        out += (out.empty() ? "" : " | ") + termExpression(term);
    return terms.size() > 1 ? "(" + out + ")" : out;
}

}  // namespace

std::string TsVectorLiteral(const std::string &text) {
    const TTokenized t = Tokenize(text);
    std::map<std::string, std::set<std::size_t>> words;
    std::set<std::string> extra, inner, pairs;
    for (std::size_t i = 0; i < t.words.size(); ++i) {
        const std::string &w = t.words[i].text;
        if (i)
            pairs.insert(kPairMark + t.words[i - 1].text + ' ' + w);
        words[w].insert(std::min(i + 1, kLastPosition));
        for (const std::string &s : InnerSuffixes(w))
            inner.insert(kInnerMark + s);
    }
    for (const TJoinedToken &j : t.joined)
        extra.insert(kExtraMark + j.text);
    for (const std::string &p : t.parts)
        extra.insert(kExtraMark + p);
    // The server holds at most a megabyte of distinct words and their places a page: a long text
    // file's own words go first, then their pairs, the extra ones, the tails, as long as there is room.
    std::size_t room = kMaxLexemeBytes;
    const auto fits = [&room](const std::string &lexeme, std::size_t places = 0) {
        const std::size_t bytes = lexeme.size() + lexeme.size() % 2 + (places ? 2 * (places + 1) : 0);
        if (bytes > room)
            return false;
        room -= bytes;
        return true;
    };
    std::string out;
    for (const auto &[word, positions] : words) {
        if (!fits(word, std::min(positions.size(), kMaxPlaces)))
            continue;
        out += quoted(word);
        char separator = ':';
        std::size_t places = 0;
        for (auto p = positions.begin(); p != positions.end() && places < kMaxPlaces; ++p, ++places) {
            (out += separator) += std::to_string(*p);
            separator = ',';
        }
        out += ' ';
    }
    for (const std::string &m : pairs)
        if (fits(m))
            (out += quoted(m)) += ' ';
    for (const std::string &m : extra)
        if (fits(m))
            (out += quoted(m)) += ' ';
    for (const std::string &m : inner)
        if (fits(m))
            (out += quoted(m)) += ' ';
    return out;
}

std::string TsQueryLiteral(const TSearchQuery &query) {
    std::string out;
    for (std::span<const TQueryTerm> choice : query.Choices())
        out += (out.empty() ? "" : " & ") + anyOf(choice);
    return out;
}

std::string TsExcludedLiteral(const TSearchQuery &query) { return anyOf(query.excluded); }

}  // namespace search
