#pragma once

#include "search/index/search_query.h"

#include <string>

// The server's text-search types filled with our tokenizer's words, so that the shared index finds
// exactly what the embedded one finds. A page's words keep their positions (for phrases); the extra
// words (joined IBANs, digit groups) and the tails of words (matches inside them) are marked by a
// leading character the tokenizer never makes, and carry no position.
namespace search {

// The tsvector literals of a page's text: all its words, and its places, the same but for the
// word pairs. The places are what phrase checks and ranks read: less than half the size, so the
// server need not fetch and unpack the whole vector of every page it ranks or checks.
struct TTsVectors {
    std::string words, places;
};
TTsVectors TsVectorLiterals(const std::string &text);
// The first of those alone.
std::string TsVectorLiteral(const std::string &text);

// The tsquery literal of a query: every word quoted, so nothing typed acts as tsquery syntax.
std::string TsQueryLiteral(const TSearchQuery &query);
// A query with phrases, asked in two parts that together find what TsQueryLiteral finds: the word
// pairs alone, from the index without looking at a page; then the phrases by their words' places.
// Only where each phrase is a term of its own (not one of an OR run): there the two parts together
// are the query. Empty strings otherwise, and for a query without phrases.
struct TTsPhraseParts {
    std::string pairs, places;
};
TTsPhraseParts TsPhraseParts(const TSearchQuery &query);
// The tsquery literal of a page that holds any of the terms the query leaves out; empty without any.
std::string TsExcludedLiteral(const TSearchQuery &query);

}  // namespace search
