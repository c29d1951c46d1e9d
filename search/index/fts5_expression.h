#pragma once

#include "search/index/search_query.h"

#include <string>

namespace search {

// The FTS5 match expression of a query over the index's three columns: `words` (the words of a
// page in order), `extra` (joined IBANs, the digit groups of numbers) and `inner` (the tails of
// words, for matches inside them). Every word goes in as a quoted string, so nothing the user
// typed can act as FTS5 syntax; the expression is passed as a bound parameter.
std::string Fts5Expression(const TSearchQuery &query);
// The expression of a row that holds any of the terms the query leaves out; empty without any.
std::string Fts5ExcludedExpression(const TSearchQuery &query);

}  // namespace search
