#pragma once

#include "search/index/search_query.h"

#include <string>

// The server's text-search types filled with our tokenizer's words, so that the shared index finds
// exactly what the embedded one finds. A page's words keep their positions (for phrases); the extra
// words (joined IBANs, digit groups) and the tails of words (matches inside them) are marked by a
// leading character the tokenizer never makes, and carry no position.
namespace search {

// The tsvector literal of a page's text.
std::string TsVectorLiteral(const std::string &text);

// The tsquery literal of a query: every word quoted, so nothing typed acts as tsquery syntax.
std::string TsQueryLiteral(const TSearchQuery &query);
// The tsquery literal of a page that holds any of the terms the query leaves out; empty without any.
std::string TsExcludedLiteral(const TSearchQuery &query);

}  // namespace search
