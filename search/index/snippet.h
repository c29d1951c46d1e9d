#pragma once

#include "search/index/search_query.h"

#include <string>
#include <string_view>

namespace search {

// A short piece of text around the first place where a term of the query matches, the matching
// words between « and », line breaks and runs of blanks as one blank. Without a match, the
// text's beginning.
std::string MakeSnippet(std::string_view text, const TSearchQuery &query);

}  // namespace search
