#include "search/index/fts5_expression.h"

#include "search/index/tokenizer.h"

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

std::string termExpression(const TQueryTerm &term) {
    if (term.words.size() == 1) {
        const std::string &word = term.words.front();
        if (term.quoted)
            return "{words extra} : " + quoted(word) + (term.lastIsPrefix ? "*" : "");
        // All three columns go without a column filter: the same rows, and FTS5 need not sort
        // each row's places by column.
        return (CharCount(word) >= kInnerMatchChars ? "" : "{words extra} : ") + quoted(word) + "*";
    }
    std::string phrase;
    for (const std::string &word : term.words)
        phrase += (phrase.empty() ? "" : " + ") + quoted(word);
    return "words : " + phrase + (term.lastIsPrefix ? "*" : "");
}

std::string anyOf(std::span<const TQueryTerm> terms) {
    std::string out;
    for (const TQueryTerm &term : terms)
        out += (out.empty() ? "" : " OR ") + termExpression(term);
    return terms.size() > 1 ? "(" + out + ")" : out;
}

}  // namespace

std::string Fts5Expression(const TSearchQuery &query) {
    std::string out;
    for (std::span<const TQueryTerm> choice : query.Choices())
        out += (out.empty() ? "" : " AND ") + anyOf(choice);
    return out;
}

std::string Fts5ExcludedExpression(const TSearchQuery &query) { return anyOf(query.excluded); }

}  // namespace search
