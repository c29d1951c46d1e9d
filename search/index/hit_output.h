#pragma once

#include "search/index/search_index.h"

#include <string>

namespace search {

// One hit as `orvik-search query` prints it: path, page and snippet separated by tabs. Escaped:
// a line ending in "\n", with tabs, newlines and backslashes inside written as \t, \n and \\, and
// other control characters and bytes that are no UTF-8 as \xHH (terminal-safe).
// Raw (-0): the fields as they are, less any NUL in them, the record ending in NUL.
std::string FormatHit(const TSearchHit &hit, bool nulRecords);

// "1 234": thousands apart, as the status line shows counts.
std::string GroupedNumber(std::size_t n);

}  // namespace search
