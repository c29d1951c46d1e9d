#pragma once

#include "search/index/search_query.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace search {

// The FTS5 match expression of a query over the index's three columns: `words` (the words of a
// page in order), `extra` (joined IBANs, the digit groups of numbers) and `inner` (the tails of
// words, for matches inside them). Every word goes in as a quoted string, so nothing the user
// typed can act as FTS5 syntax; the expression is passed as a bound parameter.
std::string Fts5Expression(const TSearchQuery &query);
// The expression of a row that holds any of the terms the query leaves out; empty without any.
std::string Fts5ExcludedExpression(const TSearchQuery &query);

// A word of the index and the number of rows (pages, names) that hold it.
struct TIndexedWord {
    std::string word;
    std::int64_t rows = 0;
};

// What the index's list of its words answers.
struct TWordList {
    // The words that begin with a prefix, in byte order; nullopt when there are more than `most`.
    std::function<std::optional<std::vector<TIndexedWord>>(const std::string &prefix, std::size_t most)> withPrefix;
    // The rows that hold a word.
    std::function<std::int64_t(const std::string &word)> rowsOf;
};

// A prefix that begins more words than this is asked as a prefix.
inline constexpr std::size_t kMostExpandedWords = 40;

struct TExpandedExpression {
    std::string match;
    // For orvik_rank: the query's terms (each a phrase of the plain expression), the estimated
    // number of rows holding each; and for each phrase of `match` in order, the term it stands for.
    std::vector<std::int64_t> termRows;
    std::vector<int> termOfPhrase;
};

// The expression of Fts5Expression with each prefix written out as the words of the index that
// begin with it, joined by OR: FTS5 then reads the newest rows of each word, where a prefix makes
// it merge the rows of every such word in the whole index first. The same rows match.
TExpandedExpression Fts5ExpandedExpression(const TSearchQuery &query, const TWordList &words);

}  // namespace search
