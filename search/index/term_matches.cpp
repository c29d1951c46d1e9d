/*
 * Finds each range of words in a tokenized text that a query term matches, using the index's rules
 * for prefixes, whole words and inner matches. Joined tokens and digit-group parts match only
 * one-word terms, and each part's match covers its whole word.
 */
#include "search/index/term_matches.h"

namespace search {

namespace {

// A token that starts with the word matches unless exact is set without prefix and the token is
// longer. Otherwise, an inexact word of at least kInnerMatchChars characters may match anywhere
// inside.
bool wordMatches(const std::string &token, const std::string &word, bool exact, bool prefix) {
    if (token.starts_with(word))
        return !exact || prefix || token.size() == word.size();
    return !exact && text::CharCount(word) >= text::kInnerMatchChars && token.find(word) != std::string::npos;
}

}  // namespace

std::vector<TWordRange> TermMatches(const text::TTokenized &t, const TQueryTerm &term) {
    std::vector<TWordRange> out;
    const std::size_t n = term.words.size();
    if (n == 0)
        return out;
    // Joined words and digit groups are matched as the index's extra words: whole, or by their
    // beginning.
    const bool extraPrefix = !term.quoted || term.lastIsPrefix;
    const auto extraMatches = [&](const std::string &extra) {
        return n == 1 && (extraPrefix ? extra.starts_with(term.words[0]) : extra == term.words[0]);
    };
    for (const text::TJoinedToken &j : t.joined)
        if (extraMatches(j.text))
            out.push_back({j.firstWord, j.lastWord});
    for (std::size_t i = 0; i + n <= t.words.size(); ++i) {
        bool all = true;
        for (std::size_t k = 0; k < n && all; ++k) {
            const bool last = k + 1 == n;
            // In a phrase, every word must match whole, even unquoted. Only the last word may
            // still match by its beginning.
            const bool exact = term.quoted || n > 1;
            all = wordMatches(t.words[i + k].text, term.words[k], exact, last && term.lastIsPrefix);
        }
        if (all)
            out.push_back({i, i + n - 1});
    }
    for (std::size_t p = 0; p < t.parts.size() && p < t.partWords.size(); ++p)
        if (extraMatches(t.parts[p]))
            out.push_back({t.partWords[p], t.partWords[p]});
    return out;
}

}  // namespace search
