#include "search/index/ts_expression.h"

#include "text/tokenizer.h"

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

// Which parts of a phrase an expression holds: its words one after the other, their pairs, or both.
enum class TPhrase { Both, Pairs, Places };

std::string termExpression(const TQueryTerm &term, TPhrase part = TPhrase::Both) {
    if (term.words.size() == 1) {
        const std::string &word = term.words.front();
        const bool prefix = !term.quoted || term.lastIsPrefix;
        const std::string tail = prefix ? ":*" : "";
        std::string out = "(" + quoted(word) + tail + " | " + quoted(kExtraMark + word) + tail;
        if (!term.quoted && text::CharCount(word) >= text::kInnerMatchChars)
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
    if (part == TPhrase::Pairs)
        return "(" + pairs.substr(3) + ")";
    return "(" + phrase + tail + (part == TPhrase::Both ? pairs : "") + ")";
}

// Term expressions are each in parentheses already.
std::string anyOf(std::span<const TQueryTerm> terms, TPhrase part = TPhrase::Both) {
    std::string out;
    for (const TQueryTerm &term : terms)
        out += (out.empty() ? "" : " | ") + termExpression(term, part);
    return terms.size() > 1 ? "(" + out + ")" : out;
}

std::string allOf(const TSearchQuery &query, TPhrase part) {
    std::string out;
    for (std::span<const TQueryTerm> choice : query.Choices())
        out += (out.empty() ? "" : " & ") + anyOf(choice, part);
    return out;
}

}  // namespace

TTsVectors TsVectorLiterals(const std::string &text) {
    const text::TTokenized t = text::Tokenize(text);
    std::map<std::string, std::set<std::size_t>> words;
    std::set<std::string> extra, inner, pairs;
    for (std::size_t i = 0; i < t.words.size(); ++i) {
        const std::string &w = t.words[i].text;
        if (i)
            pairs.insert(kPairMark + t.words[i - 1].text + ' ' + w);
        words[w].insert(std::min(i + 1, kLastPosition));
        for (const std::string &s : text::InnerSuffixes(w))
            inner.insert(kInnerMark + s);
    }
    for (const text::TJoinedToken &j : t.joined)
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
    // The places hold what the words hold but the pairs: the same room decides for both.
    TTsVectors out;
    for (const auto &[word, positions] : words) {
        if (!fits(word, std::min(positions.size(), kMaxPlaces)))
            continue;
        std::string entry = quoted(word);
        char separator = ':';
        std::size_t places = 0;
        for (auto p = positions.begin(); p != positions.end() && places < kMaxPlaces; ++p, ++places) {
            (entry += separator) += std::to_string(*p);
            separator = ',';
        }
        entry += ' ';
        out.words += entry;
        out.places += entry;
    }
    for (const std::string &m : pairs)
        if (fits(m))
            (out.words += quoted(m)) += ' ';
    for (const auto *marked : {&extra, &inner})
        for (const std::string &m : *marked)
            if (fits(m)) {
                const std::string entry = quoted(m) + ' ';
                out.words += entry;
                out.places += entry;
            }
    return out;
}

std::string TsVectorLiteral(const std::string &text) { return TsVectorLiterals(text).words; }

std::string TsQueryLiteral(const TSearchQuery &query) { return allOf(query, TPhrase::Both); }

TTsPhraseParts TsPhraseParts(const TSearchQuery &query) {
    bool phrases = false;
    for (std::span<const TQueryTerm> choice : query.Choices())
        for (const TQueryTerm &term : choice) {
            if (term.words.size() > 1 && choice.size() > 1)
                return {};
            phrases = phrases || term.words.size() > 1;
        }
    if (!phrases)
        return {};
    return {allOf(query, TPhrase::Pairs), allOf(query, TPhrase::Places)};
}

std::string TsExcludedLiteral(const TSearchQuery &query) { return anyOf(query.excluded); }

}  // namespace search
