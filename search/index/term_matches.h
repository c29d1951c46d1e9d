#pragma once

#include "search/index/search_query.h"
#include "text/tokenizer.h"

#include <cstddef>
#include <vector>

// Where a query's term stands in a text, matched as the index matches it, so that what a search
// finds is what a snippet and a page's marks show.
namespace search {

// The words of a match, first to last (indexes into TTokenized::words).
struct TWordRange {
    std::size_t first = 0, last = 0;
    bool operator==(const TWordRange &) const = default;
};

// Every place term matches in t: joined words (IBANs in groups) first, then the words in order,
// then the digit groups of numbers and the halves of words broken at a line's end (a match of
// one covers its whole word). A word alone matches a word's beginning, and from
// kInnerMatchChars characters on anywhere inside it; quoted, a whole word (or its beginning when
// a "*" followed); a phrase matches its words one after the other, the last one by its beginning
// unless quoted without "*".
std::vector<TWordRange> TermMatches(const text::TTokenized &t, const TQueryTerm &term);

}  // namespace search
