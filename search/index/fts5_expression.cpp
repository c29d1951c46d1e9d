#include "search/index/fts5_expression.h"

#include "text/tokenizer.h"

#include <algorithm>

namespace search {

namespace {

std::string quoted(const std::string &word) {
    std::string out = "\"";
    for (char c : word) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// The columns a term is looked for in, as the prefix of its expression: a phrase in a page's
// words; a quoted or short word in the words and extra words; a longer one everywhere (without a
// column filter: the same rows, and FTS5 need not sort each row's places by column).
std::string columnsOf(const TQueryTerm &term) {
    if (term.words.size() > 1)
        return "words : ";
    return term.quoted || text::CharCount(term.words.front()) < text::kInnerMatchChars ? "{words extra} : " : "";
}

bool endsInPrefix(const TQueryTerm &term) { return term.words.size() > 1 || term.quoted ? term.lastIsPrefix : true; }

// Words one after the other.
std::string phraseOf(std::span<const std::string> words) {
    std::string phrase;
    for (const std::string &word : words)
        phrase += (phrase.empty() ? "" : " + ") + quoted(word);
    return phrase;
}

std::string ftsTerm(const TQueryTerm &term) { return columnsOf(term) + phraseOf(term.words) + (endsInPrefix(term) ? "*" : ""); }

// Terms joined by OR, in parentheses when more than one.
template <typename Part>
std::string anyOf(std::span<const TQueryTerm> terms, Part &&part) {
    std::string out;
    for (const TQueryTerm &term : terms)
        out += (out.empty() ? "" : " OR ") + part(term);
    return terms.size() > 1 ? "(" + out + ")" : out;
}

// One token to FTS5's ascii tokenizer: no ASCII character but letters and digits.
bool oneToken(const std::string &word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z');
    });
}

// A term with its prefix written out, and what the rank needs of it.
struct TExpandedTerm {
    std::string expression;
    std::int64_t rows = 0;
    int phrases = 1;
};

TExpandedTerm expandedTerm(const TQueryTerm &term, const TWordList &list) {
    const std::size_t n = term.words.size();
    // A phrase holds at most as many rows as its rarest word.
    std::int64_t rows = INT64_MAX;
    for (std::size_t i = 0; i + 1 < n; ++i)
        rows = std::min(rows, list.rowsOf(term.words[i]));
    const std::string &last = term.words.back();
    if (!endsInPrefix(term))
        return {ftsTerm(term), std::min(rows, list.rowsOf(last))};
    const std::optional<std::vector<TIndexedWord>> words =
        oneToken(last) ? list.withPrefix(last, kMostExpandedWords) : std::nullopt;
    // Many words: as a prefix, on about every row. None: the prefix finds nothing, at no cost.
    if (!words || words->empty())
        return {ftsTerm(term), words ? 0 : rows};
    std::vector<std::string> phrase = term.words;
    std::string alternatives;
    std::int64_t lastRows = 0;
    for (const TIndexedWord &w : *words) {
        phrase.back() = w.word;
        alternatives += (alternatives.empty() ? "" : " OR ") + phraseOf(phrase);
        lastRows += w.rows;
    }
    if (words->size() > 1)
        alternatives = "(" + alternatives + ")";
    return {columnsOf(term) + alternatives, std::min(rows, lastRows), static_cast<int>(words->size())};
}

}  // namespace

std::string Fts5Expression(const TSearchQuery &query) {
    std::string out;
    for (std::span<const TQueryTerm> choice : query.Choices())
        out += (out.empty() ? "" : " AND ") + anyOf(choice, ftsTerm);
    return out;
}

std::string Fts5ExcludedExpression(const TSearchQuery &query) { return anyOf(query.excluded, ftsTerm); }

TExpandedExpression Fts5ExpandedExpression(const TSearchQuery &query, const TWordList &words) {
    TExpandedExpression out;
    for (std::span<const TQueryTerm> choice : query.Choices()) {
        const auto part = [&](const TQueryTerm &term) {
            const TExpandedTerm t = expandedTerm(term, words);
            out.termOfPhrase.insert(out.termOfPhrase.end(), static_cast<std::size_t>(t.phrases),
                                    static_cast<int>(out.termRows.size()));
            out.termRows.push_back(t.rows);
            return t.expression;
        };
        out.match += (out.match.empty() ? "" : " AND ") + anyOf(choice, part);
    }
    return out;
}

}  // namespace search
